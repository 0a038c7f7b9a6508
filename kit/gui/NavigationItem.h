#pragma once

#include <memory>
#include <string>

#include "kit/gui/View.h"

namespace kit {

class NavigationBar;

// An item of a navigation bar: a custom view, or a fixed or flexible space.
class BarButtonItem {
 public:
  enum class SystemItem { kCustom, kFixedSpace, kFlexibleSpace };

  explicit BarButtonItem(std::unique_ptr<View> customView);
  explicit BarButtonItem(SystemItem systemItem, double width = 0);
  ~BarButtonItem();

  SystemItem systemItem() const { return systemItem_; }
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  View* customView() const { return customView_; }

 private:
  friend class NavigationBar;
  SystemItem systemItem_;
  double width_ = 0;
  View* customView_ = nullptr;
  // Held here while the item is not on a bar; the bar holds it while shown.
  std::unique_ptr<View> ownedView_;
};

// What a screen shows in the navigation bar while it is on top: a title or a
// title view, and a left and a right item. The item owns those views; the bar
// hosts them while the item is shown.
class NavigationItem {
 public:
  NavigationItem();
  ~NavigationItem();

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  View* titleView() const { return titleView_; }
  template <typename T>
  T* setTitleView(std::unique_ptr<T> view) {
    T* raw = view.get();
    replaceTitleView(std::move(view));
    return raw;
  }
  BarButtonItem* leftBarButtonItem() const { return left_.get(); }
  BarButtonItem* rightBarButtonItem() const { return right_.get(); }
  void setLeftBarButtonItem(std::unique_ptr<BarButtonItem> item);
  void setRightBarButtonItem(std::unique_ptr<BarButtonItem> item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }

 private:
  friend class NavigationBar;
  void replaceTitleView(std::unique_ptr<View> view);

  std::string title_;
  View* titleView_ = nullptr;
  std::unique_ptr<View> ownedTitleView_;
  std::unique_ptr<BarButtonItem> left_;
  std::unique_ptr<BarButtonItem> right_;
  bool hidesBackButton_ = false;
  NavigationBar* bar_ = nullptr;  // the bar showing this item
};

}  // namespace kit
