#pragma once

#include "kit/base/Value.h"

class PXSNSOpenHandle;

// The outcomes of a social-platform handle. Every operation is optional (the
// defaults do nothing) and receives the handle that reports. The error
// arguments are always null: the handles keep no error codes of their own.
class PXSNSShareDelegate {
 public:
  virtual void loginSuccess(PXSNSOpenHandle& /*handle*/) {}
  virtual void loginFail(PXSNSOpenHandle& /*handle*/, const kit::Value& /*error*/) {}
  // The app became active again while a sign-in or share was under way and
  // no callback URL had come back.
  virtual void loginCancel(PXSNSOpenHandle& /*handle*/) {}
  virtual void logoutSuccess(PXSNSOpenHandle& /*handle*/) {}
  virtual void logoutFail(PXSNSOpenHandle& /*handle*/, const kit::Value& /*error*/) {}
  // `userJson` is the platform's profile answer; the handle's userInfo() is filled before the call.
  virtual void getUserInfoSuccess(PXSNSOpenHandle& /*handle*/, const kit::Value& /*userJson*/) {}
  virtual void getUserInfoFailed(PXSNSOpenHandle& /*handle*/, const kit::Value& /*error*/) {}
  // WeChat shares only.
  virtual void shareSuccess(PXSNSOpenHandle& /*handle*/) {}
  virtual void shareFail(PXSNSOpenHandle& /*handle*/, const kit::Value& /*error*/) {}
  virtual void shareDidCancel(PXSNSOpenHandle& /*handle*/) {}

 protected:
  ~PXSNSShareDelegate() = default;
};
