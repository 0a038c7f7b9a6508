#include "ui/share/PXAppShare.h"

#include "core/PXBuildConstants.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Image.h"
#include "ui/alerts/PXFastServiceAlertView.h"

void PXAppShare::shareWithType(unsigned type, const Texts& texts,
                               kit::WeakPtr<PXSNSShareDelegate> delegate) {
  PXSNSOpenHandle& base = PXSNSOpenHandle::sharedInstance();
  switch (type) {
    case 1:
    case 2:
      base.setShareType(PXSNSOpenHandle::kShareTypeWechat);
      PXWechatOpenHandle::sharedInstance().shareWebPageStart(
          kPXDownloadURL, texts.title, texts.description, kit::Image::named("base_share_icon"),
          type == 2);
      break;
    case 3:
      base.setShareType(PXSNSOpenHandle::kShareTypeQQ);
      PXTencentOpenHandle::sharedInstance().shareNewsMessageWithNetworkImage(
          texts.qqDescription, texts.qqTitle, kPXDownloadURL, kit::Image::named("base_share_icon"));
      break;
    case 4: {
      base.setShareType(PXSNSOpenHandle::kShareTypeWeibo);
      PXWeiboOpenHandle& weibo = PXWeiboOpenHandle::sharedInstance();
      weibo.setDelegate(std::move(delegate));
      if (PXLiteStorage::isEmptyText(weibo.userInfo().accessToken)) {
        // Sign in first; the delegate's loginSuccess posts.
        weibo.ssoAuthLogin();
      } else {
        postWeibo();
      }
      break;
    }
    default:
      break;
  }
}

void PXAppShare::postWeibo() {
  const std::string text = std::string(kPXPublisherName) +
                           "Tollan，不留电话也能挪车哦！更有身份验证、违章查询、安全出行、驾照查分"
                           "等功能，非常好用！下载地址：" +
                           kPXDownloadURL;
  PXWeiboOpenHandle::sharedInstance().shareWeiboText(
      text, "", kit::Image::named("weibo_share.jpg"), kit::Value(),
      [](const kit::WeiboWebRequest&, const kit::WeiboWebResult&, const kit::WeiboWebError* error) {
        PXFastServiceAlertView::show(error ? "分享失败" : "分享成功");
      });
}

void PXAppShare::postWeiboIfSharing() {
  if (PXSNSOpenHandle::sharedInstance().shareType() == PXSNSOpenHandle::kShareTypeWeibo)
    postWeibo();
}
