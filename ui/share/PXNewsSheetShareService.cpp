#include "ui/share/PXNewsSheetShareService.h"

#include "core/kit/KFExtension.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "kit/base/MainQueue.h"

namespace {

constexpr char kShareSucceeded[] = "分享成功";
constexpr char kShareFailed[] = "分享失败";

}  // namespace

PXNewsSheetShareService::PXNewsSheetShareService() = default;
PXNewsSheetShareService::~PXNewsSheetShareService() = default;

void PXNewsSheetShareService::prepare() {
  PXTencentOpenHandle& qq = PXTencentOpenHandle::sharedInstance();
  if (!qq.isQQAuth()) qq.tencentOauth();
  PXWeiboOpenHandle& weibo = PXWeiboOpenHandle::sharedInstance();
  if (!weibo.isWeiboAuth()) weibo.weiboAuth();
}

void PXNewsSheetShareService::showSharePanel(std::function<void(int type)> choose) {
  // The old sheet may still be finishing the touch that chose from it.
  kit::MainQueue::deleteSoon(std::move(shareAlertView_));
  choose_ = std::move(choose);
  shareAlertView_ = std::make_unique<PXSettingShareAlertView>();
  shareAlertView_->delegate = weakFactory_.weakPtr();
  shareAlertView_->show();
}

void PXNewsSheetShareService::shareWithType(unsigned type) {
  if (choose_) choose_(static_cast<int>(type));
}

void PXNewsSheetShareService::share(int type, const Item& item, std::function<void(const std::string&)> done) {
  PXSNSOpenHandle& base = PXSNSOpenHandle::sharedInstance();
  switch (type) {
    case 1:
    case 2:
      base.setShareType(PXSNSOpenHandle::kShareTypeWechat);
      PXWechatOpenHandle::sharedInstance().shareWebPageStart(item.url, item.title, item.digest, item.image,
                                                             /*isCircle=*/type == 2);
      break;
    case 3:
      base.setShareType(PXSNSOpenHandle::kShareTypeQQ);
      PXTencentOpenHandle::sharedInstance().shareNewsMessageWithNetworkImage(item.digest, item.title, item.url,
                                                                             item.image);
      break;
    case 4: {
      base.setShareType(PXSNSOpenHandle::kShareTypeWeibo);
      PXWeiboOpenHandle& weibo = PXWeiboOpenHandle::sharedInstance();
      weibo.delegate = weakFactory_.weakPtr();
      WeiboShare share{item, std::move(done)};
      if (stringIsNullOrEmpty(weibo.userInfo().accessToken)) {
        pendingWeibo_ = std::move(share);
        weibo.ssoAuthLogin();
      } else {
        postWeibo(share);
      }
      break;
    }
    default:
      break;
  }
}

void PXNewsSheetShareService::loginSuccess(PXSNSOpenHandle& /*handle*/) {
  if (PXSNSOpenHandle::sharedInstance().shareType() != PXSNSOpenHandle::kShareTypeWeibo || !pendingWeibo_) return;
  WeiboShare share = std::move(*pendingWeibo_);
  pendingWeibo_.reset();
  postWeibo(share);
}

void PXNewsSheetShareService::postWeibo(const WeiboShare& share) {
  PXWeiboOpenHandle::sharedInstance().shareWeiboText(
      share.item.title + " " + share.item.url, share.item.imageURL, kit::Image(), kit::Value(),
      [done = share.done](const kit::WeiboWebRequest&, const kit::WeiboWebResult&, const kit::WeiboWebError* error) {
        if (done) done(error ? kShareFailed : kShareSucceeded);
      });
}
