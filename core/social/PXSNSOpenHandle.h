#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/social/PXSNSShareDelegate.h"
#include "core/social/PXSNSUserInfo.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Image.h"

// Sign-in, profile and sharing through WeChat, QQ and Weibo. The base
// instance (sharedInstance() of this class) carries the state of the whole
// process: the platform of the sign-in or share under way (shareType) and
// whether a callback URL has come back (isFromUrlSchema). Each platform handle
// is a subclass with a shared instance of its own. All handles live as long as
// the app context. Main thread only.
//
// A caller makes itself the platform handle's delegate, sets the base
// instance's shareType, then starts the operation:
//   auto& wechat = PXWechatOpenHandle::sharedInstance();
//   wechat.delegate = weakFactory_.weakPtr();
//   PXSNSOpenHandle::sharedInstance().setShareType(PXSNSOpenHandle::kShareTypeWechat);
//   wechat.sendAuthRequest();
class PXSNSOpenHandle {
 public:
  static constexpr uint64_t kShareTypeWechat = 1;
  static constexpr uint64_t kShareTypeQQ = 2;
  static constexpr uint64_t kShareTypeWeibo = 3;
  static constexpr uint64_t kShareTypeNone = 4;

  // The base instance; use sharedInstance().
  PXSNSOpenHandle();
  virtual ~PXSNSOpenHandle();
  PXSNSOpenHandle(const PXSNSOpenHandle&) = delete;
  PXSNSOpenHandle& operator=(const PXSNSOpenHandle&) = delete;

  static PXSNSOpenHandle& sharedInstance();
  // 1 the WeChat handle, 2 the QQ handle, 3 the Weibo handle; null otherwise.
  static PXSNSOpenHandle* getSNSShareHandleWithSNSTyep(uint64_t type);

  // Receives this handle's outcomes; a caller sets itself before it starts an operation.
  kit::WeakPtr<PXSNSShareDelegate> delegate;
  void setDelegate(kit::WeakPtr<PXSNSShareDelegate> receiver) { delegate = std::move(receiver); }

  // Read and written on the base instance: 1 WeChat, 2 QQ, 3 Weibo, 4 none; 0 until first set.
  uint64_t shareType() const { return shareType_; }
  void setShareType(uint64_t type) { shareType_ = type; }
  // Read and written on the base instance: a callback URL reached the app
  // since the last activation.
  bool isFromUrlSchema() const { return isFromUrlSchema_; }
  void setIsFromUrlSchema(bool fromUrl) { isFromUrlSchema_ = fromUrl; }

  PXSNSUserInfo& userInfo() { return userInfo_; }
  const PXSNSUserInfo& userInfo() const { return userInfo_; }
  // 1 WeChat, 2 QQ, 3 Weibo; 0 on the base instance.
  int32_t sourceType() const { return sourceType_; }

  // Asks the platform for the signed-in person's profile; nothing on the base instance.
  virtual void requestUserInfo() {}

  // What happens when the app becomes active: while a sign-in or share is
  // under way and no callback URL came back, the platform's delegate hears
  // loginCancel(). Runs once per activation.
  void appDidBecomeActive();

 protected:
  explicit PXSNSOpenHandle(int32_t sourceType);

  // Tells the delegate, when there is one.
  void report(const std::function<void(PXSNSShareDelegate&)>& call);
  // The platform answered and this handle is still fetching what the answer
  // leads to (a token, a profile): an activation meanwhile is no cancel.
  virtual bool isCompletingAnswer() const { return false; }
  // An operation that leaves for the platform's application starts: only a
  // callback URL that comes back after it counts.
  static void beginOutsideOperation();
  // The picture as JPEG of quality 0.6, or PNG when JPEG gives nothing; empty for no picture.
  static std::vector<uint8_t> encodedImageData(const kit::Image& image);

 private:
  uint64_t shareType_ = 0;
  bool isFromUrlSchema_ = false;
  int32_t sourceType_ = 0;
  PXSNSUserInfo userInfo_;
  kit::ObserverToken activation_;  // the base instance's only
};
