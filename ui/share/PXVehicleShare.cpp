#include "ui/share/PXVehicleShare.h"

#include <utility>

#include "core/PXBuildConstants.h"
#include "core/kit/KFExtension.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Image.h"
#include "ui/alerts/PXFastServiceAlertView.h"

std::string PXVehicleShare::appWeiboText() {
  return std::string(kPXPublisherName) +
         "Tollan，不留电话也能挪车哦！更有身份验证、违章查询、安全出行、驾照查分等功能，非常好用！下载地址：" + kPXDownloadURL;
}

void PXVehicleShare::registerClients() {
  PXTencentOpenHandle& qq = PXTencentOpenHandle::sharedInstance();
  if (!qq.isQQAuth()) qq.tencentOauth();
  PXWeiboOpenHandle& weibo = PXWeiboOpenHandle::sharedInstance();
  if (!weibo.isWeiboAuth()) weibo.weiboAuth();
}

PXVehicleShare::PXVehicleShare(Texts texts) : texts_(std::move(texts)) {
  // The QQ and Weibo clients are set up once, before their first use.
  registerClients();
}

PXVehicleShare::~PXVehicleShare() = default;

void PXVehicleShare::showSharePanel() {
  // The old sheet may still be finishing the touch that chose from it.
  kit::MainQueue::deleteSoon(std::move(shareAlertView_));
  shareAlertView_ = std::make_unique<PXSettingShareAlertView>();
  shareAlertView_->setDelegate(weakFactory_.weakPtr());
  shareAlertView_->show();
}

void PXVehicleShare::shareWithType(unsigned type) {
  PXSNSOpenHandle& base = PXSNSOpenHandle::sharedInstance();
  const kit::Image thumbnail = kit::Image::named(texts_.thumbnailImage);
  switch (type) {
    case 1:
    case 2:
      base.setShareType(PXSNSOpenHandle::kShareTypeWechat);
      PXWechatOpenHandle::sharedInstance().shareWebPageStart(texts_.link, texts_.title, texts_.description, thumbnail,
                                                             /*isCircle=*/type == 2);
      break;
    case 3:
      base.setShareType(PXSNSOpenHandle::kShareTypeQQ);
      PXTencentOpenHandle::sharedInstance().shareNewsMessageWithNetworkImage(texts_.description, texts_.title,
                                                                             texts_.link, thumbnail);
      break;
    case 4: {
      base.setShareType(PXSNSOpenHandle::kShareTypeWeibo);
      PXWeiboOpenHandle& weibo = PXWeiboOpenHandle::sharedInstance();
      weibo.setDelegate(weakFactory_.weakPtr());
      if (stringIsNullOrEmpty(kit::Value(weibo.userInfo().accessToken))) {
        weibo.ssoAuthLogin();  // the post follows the sign-in
      } else {
        postWeibo();
      }
      break;
    }
    default:
      break;
  }
}

void PXVehicleShare::loginSuccess(PXSNSOpenHandle& /*handle*/) {
  if (PXSNSOpenHandle::sharedInstance().shareType() != PXSNSOpenHandle::kShareTypeWeibo) return;
  postWeibo();
}

void PXVehicleShare::postWeibo() {
  // The toast does not need this object: it shows even after the screen has gone.
  PXWeiboOpenHandle::sharedInstance().shareWeiboText(
      texts_.weiboText, "", kit::Image::named(texts_.weiboImage), kit::Value(),
      [](const kit::WeiboWebRequest&, const kit::WeiboWebResult&, const kit::WeiboWebError* error) {
        PXFastServiceAlertView::show(error ? kShareFailed : kShareSucceeded);
      });
}
