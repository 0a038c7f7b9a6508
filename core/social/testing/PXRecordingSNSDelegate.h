#pragma once

#include <string>
#include <vector>

#include "core/social/PXSNSOpenHandle.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"

// Records the outcomes a social handle reports, as "name:source" texts
// ("loginSuccess:1"), and the last profile answer.
class PXRecordingSNSDelegate : public PXSNSShareDelegate {
 public:
  std::vector<std::string> events;
  kit::Value lastUserJson;

  kit::WeakPtr<PXSNSShareDelegate> weakPtr() { return weakFactory_.weakPtr(); }
  // Makes this the handle's delegate and returns the handle.
  template <typename Handle>
  Handle& listen(Handle& handle) {
    handle.delegate = weakPtr();
    return handle;
  }

  void loginSuccess(PXSNSOpenHandle& h) override { add("loginSuccess", h); }
  void loginFail(PXSNSOpenHandle& h, const kit::Value&) override { add("loginFail", h); }
  void loginCancel(PXSNSOpenHandle& h) override { add("loginCancel", h); }
  void getUserInfoSuccess(PXSNSOpenHandle& h, const kit::Value& json) override {
    lastUserJson = json;
    add("getUserInfoSuccess", h);
  }
  void getUserInfoFailed(PXSNSOpenHandle& h, const kit::Value&) override { add("getUserInfoFailed", h); }
  void shareSuccess(PXSNSOpenHandle& h) override { add("shareSuccess", h); }
  void shareFail(PXSNSOpenHandle& h, const kit::Value&) override { add("shareFail", h); }
  void shareDidCancel(PXSNSOpenHandle& h) override { add("shareDidCancel", h); }

 private:
  void add(const std::string& name, const PXSNSOpenHandle& h) {
    events.push_back(name + ":" + std::to_string(h.sourceType()));
  }

  kit::WeakPtrFactory<PXRecordingSNSDelegate> weakFactory_{this};  // Last member.
};
