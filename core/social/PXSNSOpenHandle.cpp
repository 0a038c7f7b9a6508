#include "core/social/PXSNSOpenHandle.h"

#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "kit/base/AppContext.h"

PXSNSOpenHandle::PXSNSOpenHandle() {
  // One observer for the process, not one per handle: the rule reads only the
  // base instance, so a second run would report a cancel after the first had
  // consumed the callback flag.
  activation_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::ApplicationNotification::kDidBecomeActive,
      // Safe: the token is a member and removes the observer with this object.
      [this](const kit::Notification&) { appDidBecomeActive(); });
}

PXSNSOpenHandle::PXSNSOpenHandle(int32_t sourceType) : sourceType_(sourceType) {
  sharedInstance();  // the base instance holds the activation rule
}

PXSNSOpenHandle::~PXSNSOpenHandle() = default;

PXSNSOpenHandle& PXSNSOpenHandle::sharedInstance() { return kit::AppContext::current().singleton<PXSNSOpenHandle>(); }

PXSNSOpenHandle* PXSNSOpenHandle::getSNSShareHandleWithSNSTyep(uint64_t type) {
  switch (type) {
    case kShareTypeWechat:
      return &PXWechatOpenHandle::sharedInstance();
    case kShareTypeQQ:
      return &PXTencentOpenHandle::sharedInstance();
    case kShareTypeWeibo:
      return &PXWeiboOpenHandle::sharedInstance();
    default:
      return nullptr;
  }
}

void PXSNSOpenHandle::appDidBecomeActive() {
  PXSNSOpenHandle& base = sharedInstance();
  const bool fromUrl = base.isFromUrlSchema_;
  // The flag speaks only for the activation its URL caused; left set, every
  // later sign-in abandoned without a callback would never end.
  base.isFromUrlSchema_ = false;
  if (base.shareType_ == kShareTypeNone || fromUrl) return;
  PXSNSOpenHandle* handle = getSNSShareHandleWithSNSTyep(base.shareType_);
  if (!handle || handle->isCompletingAnswer()) return;
  handle->report([handle](PXSNSShareDelegate& d) { d.loginCancel(*handle); });
}

void PXSNSOpenHandle::report(const std::function<void(PXSNSShareDelegate&)>& call) {
  if (PXSNSShareDelegate* target = delegate.get()) call(*target);
}

void PXSNSOpenHandle::beginOutsideOperation() { sharedInstance().isFromUrlSchema_ = false; }

std::vector<uint8_t> PXSNSOpenHandle::encodedImageData(const kit::Image& image) {
  if (image.isNull()) return {};
  std::vector<uint8_t> data = image.jpegData(0.6);
  if (data.empty()) data = image.pngData();
  return data;
}
