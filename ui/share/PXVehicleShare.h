#pragma once

#include <memory>
#include <string>

#include "core/social/PXSNSShareDelegate.h"
#include "kit/base/WeakPtr.h"
#include "ui/share/PXSettingShareAlertView.h"

// Shares a vehicle feature through the share sheet, with the texts of the
// screen that shares: a WeChat web page to a chat (1) or to Moments (2), a QQ
// news message (3), or a Weibo status with its own text and picture (4).
// Without a Weibo sign-in it signs in first and posts once the sign-in has
// succeeded; the post's outcome shows as "分享成功" or "分享失败" (WeChat and
// QQ report through their handles). The screen keeps one as a member; every
// share button press shows a new sheet. Main thread only.
class PXVehicleShare : public PXSettingShareAlertViewDelegate, public PXSNSShareDelegate {
 public:
  static constexpr char kShareSucceeded[] = "分享成功";
  static constexpr char kShareFailed[] = "分享失败";

  struct Texts {
    std::string title;
    std::string description;
    std::string link;
    std::string thumbnailImage;  // an image name
    std::string weiboText;
    std::string weiboImage;  // an image name
  };

  // The Weibo text the application's shares post: the publisher, the app's
  // features and the download link.
  static std::string appWeiboText();

  // Registers the QQ and Weibo clients that are not registered yet, so that
  // a share to them can go out; a share does it as it is made, so a screen
  // that keeps one has them registered before it loads.
  static void registerClients();

  explicit PXVehicleShare(Texts texts);
  ~PXVehicleShare();
  PXVehicleShare(const PXVehicleShare&) = delete;
  PXVehicleShare& operator=(const PXVehicleShare&) = delete;

  void showSharePanel();
  // PXSettingShareAlertViewDelegate:
  void shareWithType(unsigned type) override;
  // PXSNSShareDelegate: the Weibo sign-in a share waited for.
  void loginSuccess(PXSNSOpenHandle& handle) override;

  const Texts& texts() const { return texts_; }
  PXSettingShareAlertView* shareAlertView() const { return shareAlertView_.get(); }

 private:
  void postWeibo();

  Texts texts_;
  std::unique_ptr<PXSettingShareAlertView> shareAlertView_;
  kit::WeakPtrFactory<PXVehicleShare> weakFactory_{this};  // Last member.
};
