#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/social/PXSNSShareDelegate.h"
#include "kit/base/WeakPtr.h"
#include "ui/news/PXNewsShareService.h"
#include "ui/share/PXSettingShareAlertView.h"

// The news article's shares through the share sheet and the platform
// handles: a WeChat web page (chat or Moments), a QQ news message, or a Weibo
// status "<title> <address>" with the article's picture address. A Weibo share
// without a Weibo sign-in signs in first and posts once the sign-in succeeds.
// Main thread only.
class PXNewsSheetShareService : public PXNewsShareService,
                                public PXSettingShareAlertViewDelegate,
                                public PXSNSShareDelegate {
 public:
  PXNewsSheetShareService();
  ~PXNewsSheetShareService() override;

  // PXNewsShareService:
  void prepare() override;
  void showSharePanel(std::function<void(int type)> choose) override;
  void share(int type, const Item& item, std::function<void(const std::string&)> done) override;

  // PXSettingShareAlertViewDelegate:
  void shareWithType(unsigned type) override;
  // PXSNSShareDelegate: the Weibo sign-in a share waits for.
  void loginSuccess(PXSNSOpenHandle& handle) override;

  PXSettingShareAlertView* shareAlertView() const { return shareAlertView_.get(); }

 private:
  struct WeiboShare {
    Item item;
    std::function<void(const std::string&)> done;
  };
  void postWeibo(const WeiboShare& share);

  std::unique_ptr<PXSettingShareAlertView> shareAlertView_;
  std::function<void(int type)> choose_;
  std::optional<WeiboShare> pendingWeibo_;
  kit::WeakPtrFactory<PXNewsSheetShareService> weakFactory_{this};  // Last member.
};
