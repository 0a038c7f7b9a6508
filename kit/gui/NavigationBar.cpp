#include "kit/gui/NavigationBar.h"

#include "kit/base/AppContext.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationItem.h"
#include "kit/gui/Painter.h"

namespace kit {

namespace {
struct BarAppearances {
  NavigationBar::Appearance all;
  std::map<std::string, NavigationBar::Appearance> byContainer;
};
BarAppearances& appearances() { return AppContext::current().singleton<BarAppearances>(); }

constexpr double kItemMargin = 5;
}  // namespace

NavigationBar::Appearance& NavigationBar::appearance() { return appearances().all; }

NavigationBar::Appearance& NavigationBar::appearanceWhenContainedIn(const std::string& containerClassName) {
  return appearances().byContainer[containerClassName];
}

NavigationBar::NavigationBar() {
  setFrame({0, 20, 320, kHeight});
  auto title = std::make_unique<Label>();
  title->setTextAlignment(TextAlign::kCenter);
  title->setName("navigationTitle");
  titleLabel_ = addSubview(std::move(title));
}

NavigationBar::~NavigationBar() {
  if (item_) returnViews(item_);
  if (item_) item_->bar_ = nullptr;
}

const NavigationBar::Appearance* NavigationBar::containerAppearance() const {
  auto& byContainer = appearances().byContainer;
  auto it = byContainer.find(containerClassName_);
  return it == byContainer.end() ? nullptr : &it->second;
}

Image NavigationBar::backgroundImage() const {
  if (backgroundImage_) return backgroundImage_;
  if (const Appearance* a = containerAppearance(); a && a->backgroundImage) return a->backgroundImage;
  return appearance().backgroundImage;
}

Image NavigationBar::shadowImage() const {
  if (shadowImage_) return shadowImage_;
  if (const Appearance* a = containerAppearance(); a && a->shadowImage) return a->shadowImage;
  return appearance().shadowImage;
}

TitleTextAttributes NavigationBar::titleTextAttributes() const {
  if (titleAttributes_) return *titleAttributes_;
  if (const Appearance* a = containerAppearance(); a && a->titleTextAttributes) return *a->titleTextAttributes;
  if (appearance().titleTextAttributes) return *appearance().titleTextAttributes;
  return {};
}

void NavigationBar::setItem(NavigationItem* item) {
  if (item == item_) {
    setNeedsLayout();
    layoutIfNeeded();
    return;
  }
  if (item_) {
    returnViews(item_);
    item_->bar_ = nullptr;
  }
  item_ = item;
  if (item_) {
    if (item_->bar_ && item_->bar_ != this) item_->bar_->setItem(nullptr);
    item_->bar_ = this;
    takeViews(item_);
  }
  setNeedsLayout();
  layoutIfNeeded();
}

void NavigationBar::takeViews(NavigationItem* item) {
  if (item->ownedTitleView_) addSubview(std::move(item->ownedTitleView_));
  for (BarButtonItem* b : {item->left_.get(), item->right_.get()}) {
    if (b && b->ownedView_) addSubview(std::move(b->ownedView_));
  }
}

void NavigationBar::returnViews(NavigationItem* item) {
  if (item->titleView_ && item->titleView_->superview() == this) {
    item->ownedTitleView_ = item->titleView_->removeFromSuperview();
  }
  for (BarButtonItem* b : {item->left_.get(), item->right_.get()}) {
    if (b && b->customView_ && b->customView_->superview() == this) b->ownedView_ = b->customView_->removeFromSuperview();
  }
}

void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  const TitleTextAttributes attributes = titleTextAttributes();
  titleLabel_->setFont(attributes.font);
  titleLabel_->setTextColor(attributes.color);
  titleLabel_->setText(item_ && !item_->titleView_ ? item_->title() : "");
  titleLabel_->sizeToFit();
  titleLabel_->setCenter({b.width / 2, b.height / 2});
  if (!item_) return;
  if (View* title = item_->titleView_) title->setCenter({b.width / 2, b.height / 2});
  if (item_->left_ && item_->left_->customView_) {
    View* v = item_->left_->customView_;
    const Size s = v->frame().size();
    v->setFrame({kItemMargin, (b.height - s.height) / 2, s.width, s.height});
  }
  if (item_->right_ && item_->right_->customView_) {
    View* v = item_->right_->customView_;
    const Size s = v->frame().size();
    v->setFrame({b.width - kItemMargin - s.width, (b.height - s.height) / 2, s.width, s.height});
  }
}

void NavigationBar::draw(Painter& painter) {
  const Rect b = bounds();
  if (Image background = backgroundImage()) {
    painter.drawImage(background, {0, -frame().y, b.width, b.height + frame().y});
  } else {
    painter.fillRect(b, barTintColor_);
  }
  if (Image shadow = shadowImage()) {
    painter.drawImage(shadow, {0, b.height, b.width, shadow.size().height});
  }
}

void NavigationBar::describe(std::vector<std::string>& fields) const {
  if (item_ && !item_->title().empty()) fields.push_back("title=\"" + item_->title() + "\"");
}

BarButtonItem::BarButtonItem(std::unique_ptr<View> customView)
    : systemItem_(SystemItem::kCustom), customView_(customView.get()), ownedView_(std::move(customView)) {
  if (customView_) width_ = customView_->frame().width;
}

BarButtonItem::BarButtonItem(SystemItem systemItem, double width) : systemItem_(systemItem), width_(width) {}

BarButtonItem::~BarButtonItem() {
  // A view still hosted by a bar goes with its item.
  if (customView_ && !ownedView_ && customView_->superview()) {
    std::unique_ptr<View> view = customView_->removeFromSuperview();
  }
}

NavigationItem::NavigationItem() = default;

NavigationItem::~NavigationItem() {
  if (bar_) bar_->setItem(nullptr);
}

void NavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  if (bar_) bar_->setItem(this);
}

void NavigationItem::replaceTitleView(std::unique_ptr<View> view) {
  NavigationBar* bar = bar_;
  if (bar) bar->setItem(nullptr);
  ownedTitleView_ = std::move(view);
  titleView_ = ownedTitleView_.get();
  if (bar) bar->setItem(this);
}

void NavigationItem::setLeftBarButtonItem(std::unique_ptr<BarButtonItem> item) {
  NavigationBar* bar = bar_;
  if (bar) bar->setItem(nullptr);
  left_ = std::move(item);
  if (bar) bar->setItem(this);
}

void NavigationItem::setRightBarButtonItem(std::unique_ptr<BarButtonItem> item) {
  NavigationBar* bar = bar_;
  if (bar) bar->setItem(nullptr);
  right_ = std::move(item);
  if (bar) bar->setItem(this);
}

}  // namespace kit
