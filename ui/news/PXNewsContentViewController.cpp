#include "ui/news/PXNewsContentViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/kit/KFExtension.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/Animation.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/NavigationController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "core/kit/PXDictionaryText.h"
#include "ui/news/PXNewsShareService.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kBorderColor = 0xFFDFDFDF;

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Characters a URL may hold as they are (unreserved and reserved ones).
bool isAllowedInURL(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
  return kAllowed.find(c) != std::string_view::npos;
}

bool hasScheme(const std::string& text) {
  const size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The like state after a like (or an unlike, when `liked`) has been taken.
struct LikeState {
  int64_t liked;
  int64_t number;
};
LikeState toggled(int64_t liked, int64_t number) {
  return liked != 0 ? LikeState{0, std::max<int64_t>(0, number - 1)} : LikeState{1, number + 1};
}

kit::Value withLike(kit::Value item, LikeState state) {
  if (!item.isDictionary()) item = kit::Value::dictionary();
  item.mutableDictionary().set("like_num", state.number);
  item.mutableDictionary().set("liked", state.liked);
  return item;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

PXNewsContentViewController::PXNewsContentViewController() = default;

PXNewsContentViewController::~PXNewsContentViewController() {
  if (progressView_ && progressView_->superview()) progressView_->removeFromSuperview();
  // A like the user gave before leaving still counts.
  PXRequestKeeper::keep(std::move(likeRequest_));
}

std::optional<std::string> PXNewsContentViewController::loadableURL(const std::string& address) {
  if (address.empty()) return std::nullopt;
  std::string text = hasScheme(address) ? address : "http://" + address;
  const std::string scheme = lowercase(text.substr(0, text.find("://")));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A valid escape stays as it is; a lone '%' is escaped itself.
    if (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      escaped += c;
    } else if (c != '%' && isAllowedInURL(c)) {
      escaped += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      escaped += '%';
      escaped += kDigits[byte >> 4];
      escaped += kDigits[byte & 0xF];
    }
  }
  // Something must follow the scheme for a URL to be made.
  if (escaped.size() <= scheme.size() + 3) return std::nullopt;
  return escaped;
}

void PXNewsContentViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  // The news title comes with the page's data.
  setUpNavigationBar(title());
  baseView()->setHidden(true);

  const kit::Rect bounds = view()->bounds();
  const double top = barHeight();
  constexpr double kBarHeight = 44;
  auto web = std::make_unique<kit::WebView>(kit::Rect{0, top, bounds.width, bounds.height - top - kBarHeight});
  web->setName("webView");
  webView_ = view()->addSubview(std::move(web));
  auto button = [this, &bounds](double x, const char* name) {
    auto made = std::make_unique<kit::Button>(kit::Rect{x, bounds.height - kBarHeight, bounds.width / 2, kBarHeight});
    made->setBackgroundColor(kit::Color::white());
    made->setTitleColor(kit::Color::fromARGB(0xFF5C5C5E), kit::ControlState::kNormal);
    made->setName(name);
    return view()->addSubview(std::move(made));
  };
  likeButton_ = button(0, "likeButton");
  shareButton_ = button(bounds.width / 2, "shareButton");
  shareButton_->setTitle("分享", kit::ControlState::kNormal);
  // Safe: the buttons belong to this screen's view tree.
  likeButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { requestLike(); });
  shareButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { shareButtonClicked(); });
  initUI();
  if (PXNewsShareService* service = PXNewsShareService::current()) service->prepare();
}

void PXNewsContentViewController::initUI() {
  webView_->setDelegate(this);
  webView_->scrollView()->setBackgroundColor(kit::Color::white());
  // Safe: the web view belongs to this screen's view tree.
  webView_->onProgress = [this](double progress) {
    progressView_->setProgress(static_cast<float>(progress), /*animated=*/true);
  };

  const double width = navigationController() ? navigationController()->navigationBar()->bounds().width
                                              : view()->bounds().width;
  const double height = navigationController() ? navigationController()->navigationBar()->bounds().height : 44;
  progressView_owned_ = std::make_unique<kit::WebPageProgressView>();
  progressView_owned_->setFrame({0, height - 2, width, 2});
  progressView_owned_->setProgress(0);
  progressView_owned_->setName("progressView");
  progressView_ = progressView_owned_.get();
  viewAppeared_ = false;

  for (kit::Button* button : {likeButton_, shareButton_}) {
    button->layer()->setBorderColor(kit::Color::fromARGB(kBorderColor));
    button->layer()->setBorderWidth(0.5);
  }
  newsID_ = stringValueForKey(infoDic_, "news_id", "");
  newsTitle_ = stringValueForKey(infoDic_, "title", "");
  newsDigest_ = stringValueForKey(infoDic_, "keywords", "");
  imageURL_ = stringValueForKey(infoDic_, "summary_image", "");
  setTitle(newsTitle_);
  likeButton_->setImage(kit::Image::named("news_good"), kit::ControlState::kNormal);
  likeButton_->setImage(kit::Image::named("news_good_clicked"), kit::ControlState::kSelected);
  auto integer = [this](const char* key) { return PXDictionaryInteger(infoDic_, key).value_or(0); };
  liked_ = integer("liked");
  likeNumber_ = std::max<int64_t>(0, integer("like_num"));
  likeButton_->setSelected(liked_ == 1);
  showLikeNumber();
}

void PXNewsContentViewController::showLikeNumber() {
  const std::string text = std::to_string(static_cast<int32_t>(likeNumber_));
  likeButton_->setTitle(text, kit::ControlState::kNormal);
  likeButton_->setTitle(text, kit::ControlState::kSelected);
}

void PXNewsContentViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  if (progressView_owned_ && navigationController()) {
    navigationController()->navigationBar()->addSubview(std::move(progressView_owned_));
  }
  if (!viewAppeared_) {
    loadRequest();
    viewAppeared_ = true;
  }
}

void PXNewsContentViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  if (progressView_ && progressView_->superview()) {
    std::unique_ptr<kit::View> removed = progressView_->removeFromSuperview();
    progressView_owned_.reset(static_cast<kit::WebPageProgressView*>(removed.release()));
  }
}

void PXNewsContentViewController::loadRequest() {
  std::optional<std::string> url = loadableURL(urlString_);
  if (!url) return;
  urlString_ = *url;  // Shares use the escaped form.
  webView_->loadRequest(*url);
}

void PXNewsContentViewController::didFailLoad(kit::WebView& /*webView*/, const std::string& localizedDescription) {
  // The end of the bar's range: the load is over.
  progressView_->setProgress(1, /*animated=*/true);
  PXFastServiceAlertView::show(localizedDescription);
}

void PXNewsContentViewController::requestLike() {
  likeButton_->setEnabled(false);
  const std::string path = "news/" + newsID_ + (liked_ != 0 ? "/0" : "/1");
  // Replacing the request destroys the old one, which cancels it silently.
  likeRequest_ = PXGenericRequest::create(path);
  likeRequest_->setDelegate(weakFactory_.weakPtr());
  // While the article is there, its delegate takes the answer; once it has
  // gone, the opener's copy of the item still follows.
  likeRequest_->onSuccess = [weak = weakFactory_.weakPtr(), changed = onInfoDicChanged, item = infoDic_,
                             after = toggled(liked_, likeNumber_)](const PXResult&) {
    if (!weak && changed) changed(withLike(item, after));
  };
  likeRequest_->doPost();
}

void PXNewsContentViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& /*result*/) {
  if (&request != likeRequest_.get()) return;
  likeButton_->setEnabled(true);
  const LikeState after = toggled(liked_, likeNumber_);
  liked_ = after.liked;
  likeNumber_ = after.number;
  likeButton_->setSelected(liked_ != 0);
  if (liked_ != 0) {
    // The like picture pops.
    kit::Layer* layer = likeButton_->imageView()->layer();
    layer->removeAllAnimations();
    auto pop = std::make_unique<kit::KeyframeAnimation>("transform.scale");
    pop->values = {1.0, 1.3, 1.0};
    pop->duration = 0.35;
    pop->autoreverses = true;
    pop->fillMode = kit::FillMode::kForwards;
    layer->addAnimation(std::move(pop), "transform.scale");
  }
  infoDic_ = withLike(std::move(infoDic_), after);
  if (onInfoDicChanged) onInfoDicChanged(infoDic_);
  showLikeNumber();
}

void PXNewsContentViewController::requestOnError(PXGenericRequest& request, int /*err_no*/, const std::string& msg) {
  if (&request != likeRequest_.get()) return;
  likeButton_->setEnabled(true);
  PXFastServiceAlertView::show(msg);
}

void PXNewsContentViewController::shareButtonClicked() {
  PXNewsShareService* service = PXNewsShareService::current();
  if (!service) return;
  service->showSharePanel([weak = weakFactory_.weakPtr()](int type) {
    if (PXNewsContentViewController* self = weak.get()) self->shareWithType(type);
  });
}

void PXNewsContentViewController::shareWithType(int type) {
  if (!shareImage_.isNull()) {
    beginShare(type);
    return;
  }
  if (imageURL_.empty()) {
    shareImage_ = kit::Image::named("base_share_icon");
    beginShare(type);
    return;
  }
  // The share waits a moment for the picture; a slow or failed one leaves the default.
  shareImageView_ = std::make_unique<kit::ImageView>();
  shareImageView_->setImageWithURL(imageURL_, kit::Image::named("base_share_icon"));
  // Safe: the timer and the image view are members of this screen.
  shareTimer_.start(500ms, [this, type] {
    shareImage_ = shareImageView_->image();
    beginShare(type);
  });
}

void PXNewsContentViewController::beginShare(int type) {
  PXNewsShareService* service = PXNewsShareService::current();
  if (!service || type < 1 || type > 4) return;
  service->share(type, {urlString_, newsTitle_, newsDigest_, imageURL_, shareImage_},
                 [](const std::string& toast) {
                   if (!toast.empty()) PXFastServiceAlertView::show(toast);
                 });
}
