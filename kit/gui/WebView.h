#pragma once

#include <memory>
#include <string>

#include "kit/base/Timer.h"
#include "kit/gui/Label.h"
#include "kit/gui/ScrollView.h"
#include "kit/net/HttpClient.h"

namespace kit {

class WebView;

// What a web view tells its delegate. Every method is optional.
class WebViewDelegate {
 public:
  virtual bool shouldStartLoad(WebView& /*webView*/, const std::string& /*url*/) { return true; }
  virtual void didStartLoad(WebView& /*webView*/) {}
  virtual void didFinishLoad(WebView& /*webView*/) {}
  virtual void didFailLoad(WebView& /*webView*/, const std::string& /*localizedDescription*/) {}

 protected:
  ~WebViewDelegate() = default;
};

// A page loaded through the HTTP client and shown as its text in a scroll
// view; there is no browser engine. Loading reports start, progress (an
// estimate that grows as bytes arrive), finish or failure on the main loop.
// Destroying the view, stopLoading() or a new load cancels the transfer, and
// nothing is reported for it afterwards. The delegate is a plain pointer: its
// owner owns this view too.
class WebView : public View {
 public:
  static constexpr double kDefaultTimeout = 60;

  WebView();
  explicit WebView(const Rect& frame);
  ~WebView() override;

  WebViewDelegate* delegate() const { return delegate_; }
  void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }
  // Progress between 0 and 1 while loading (1 when finished).
  std::function<void(double progress)> onProgress;

  void loadRequest(const std::string& url, double timeoutSeconds = kDefaultTimeout);
  void loadHTMLString(const std::string& html, const std::string& baseURL = "");
  void stopLoading();
  void reload();
  bool isLoading() const { return transfer_ != nullptr; }
  double estimatedProgress() const { return progress_; }
  const std::string& url() const { return url_; }

  // The page's <title> and its text as shown.
  const std::string& documentTitle() const { return title_; }
  const std::string& pageText() const { return text_; }
  ScrollView* scrollView() const { return scrollView_; }

  void describe(std::vector<std::string>& fields) const override;

  // The title and the readable text of an HTML page.
  static std::string titleOfHTML(const std::string& html);
  static std::string textOfHTML(const std::string& html);

 protected:
  void layoutSubviews() override;

 private:
  void didProgress();
  void didFinish(HttpResponse response);
  void didTimeOut();
  void show(const std::string& html);
  void report(double progress);

  WebViewDelegate* delegate_ = nullptr;
  ScrollView* scrollView_ = nullptr;
  Label* textLabel_ = nullptr;
  std::string url_;
  std::string title_;
  std::string text_;
  double timeout_ = kDefaultTimeout;
  double progress_ = 0;
  std::unique_ptr<HttpTransfer> transfer_;
  OneShotTimer timeoutTimer_;
};

}  // namespace kit
