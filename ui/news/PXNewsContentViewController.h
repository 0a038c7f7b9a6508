#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/Timer.h"
#include "kit/gui/Controls.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/WebPageProgressView.h"
#include "kit/gui/WebView.h"
#include "ui/base/PXBaseViewController.h"

// One police news item: the article in a web view with a load progress bar
// under the navigation bar, a like button with the like count, and a share
// button. The page is asked for once, on the first appearance. Main thread only.
class PXNewsContentViewController : public PXBaseViewController,
                                    public PXRequestDelegate,
                                    public kit::WebViewDelegate {
 public:
  PXNewsContentViewController();
  ~PXNewsContentViewController() override;

  // Set by the opener before the push.
  void setUrlString(std::string url) { urlString_ = std::move(url); }
  void setInfoDic(kit::Value item) { infoDic_ = std::move(item); }
  void setShareImage(kit::Image image) { shareImage_ = std::move(image); }
  // Told with the item after each like or unlike, so the opener's copy follows.
  std::function<void(const kit::Value& item)> onInfoDicChanged;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void initUI();
  void loadRequest();
  void requestLike();
  void shareButtonClicked();
  void shareWithType(int type);
  void beginShare(int type);

  // The address as loaded: "http://" before an address without a scheme,
  // characters a URL may not hold percent-escaped. Null when no http or
  // https address can be made of it.
  static std::optional<std::string> loadableURL(const std::string& address);

  const std::string& urlString() const { return urlString_; }
  const kit::Value& infoDic() const { return infoDic_; }
  kit::WebView* webView() const { return webView_; }
  kit::Button* likeButton() const { return likeButton_; }
  kit::Button* shareButton() const { return shareButton_; }
  kit::WebPageProgressView* progressView() const { return progressView_; }
  int64_t liked() const { return liked_; }
  int64_t likeNumber() const { return likeNumber_; }
  PXGenericRequest* likeRequest() const { return likeRequest_.get(); }
  const kit::Image& shareImage() const { return shareImage_; }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::WebViewDelegate:
  void didFailLoad(kit::WebView& webView, const std::string& localizedDescription) override;

 private:
  void showLikeNumber();

  kit::WebView* webView_ = nullptr;
  kit::Button* likeButton_ = nullptr;
  kit::Button* shareButton_ = nullptr;
  std::unique_ptr<kit::WebPageProgressView> progressView_owned_;
  kit::WebPageProgressView* progressView_ = nullptr;
  bool viewAppeared_ = false;
  std::string urlString_;
  kit::Value infoDic_;
  kit::Image shareImage_;
  std::unique_ptr<PXGenericRequest> likeRequest_;
  std::string newsID_, newsTitle_, newsDigest_, imageURL_;
  int64_t liked_ = 0;
  int64_t likeNumber_ = 0;
  std::unique_ptr<kit::ImageView> shareImageView_;  // loads the share picture
  kit::OneShotTimer shareTimer_;
  kit::WeakPtrFactory<PXNewsContentViewController> weakFactory_{this};  // Last member.
};
