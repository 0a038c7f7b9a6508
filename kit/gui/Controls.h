#pragma once

#include <vector>

#include "kit/base/Timer.h"
#include "kit/gui/Control.h"
#include "kit/gui/Image.h"

namespace kit {

// An on/off switch: a tap toggles it and sends kValueChanged.
class Switch : public Control {
 public:
  Switch();
  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  Color onTintColor() const { return onTint_; }
  void setOnTintColor(Color color) { onTint_ = color; }

  void endTrackingWithTouch(const Touch& touch) override;
  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  bool on_ = false;
  Color onTint_ = Color::fromRGB(0x4CD964);
};

// Dots for pages; the dots may be pictures (current and other pages).
class PageControl : public Control {
 public:
  PageControl();
  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
  void setPageIndicatorTintColor(Color color) { dotColor_ = color; }
  void setCurrentPageIndicatorTintColor(Color color) { currentDotColor_ = color; }
  void setDotImages(Image normal, Image current);

  Size sizeForNumberOfPages(int pages) const;
  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  Color dotColor_ = Color::white().withAlpha(0.2f);
  Color currentDotColor_ = Color::white();
  Image dotImage_;
  Image currentDotImage_;
};

// A bar that fills to `progress` (0..1).
class ProgressView : public View {
 public:
  ProgressView();
  float progress() const { return progress_; }
  void setProgress(float progress, bool animated = false);
  void setTrackTintColor(Color color) { trackTint_ = color; }
  void setProgressTintColor(Color color) { progressTint_ = color; }

  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  float progress_ = 0;
  Color trackTint_ = Color::fromRGB(0xB6B6B6);
  Color progressTint_ = Color::fromRGB(0x007AFF);
};

// A spinner: turns while animating, hidden when stopped (by default).
class ActivityIndicatorView : public View {
 public:
  enum class Style { kWhiteLarge, kWhite, kGray };
  explicit ActivityIndicatorView(Style style = Style::kWhite);
  ~ActivityIndicatorView() override;

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_.isRunning(); }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  Style style() const { return style_; }
  void setColor(Color color) { color_ = color; }

  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  Style style_;
  Color color_;
  bool hidesWhenStopped_ = true;
  int step_ = 0;
  RepeatingTimer timer_;
};

}  // namespace kit
