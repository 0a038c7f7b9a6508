#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/gui/Font.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/View.h"

// The progress overlay: a translucent box with a turning picture and a text,
// laid over a view (or part of it) while something loads. It takes the
// touches of what it covers while shown, and can switch off the interaction
// of views it does not cover (the exclusive objects, which must outlive it).
// Hidden, it lets touches through. The caller adds it to a view. Main thread.
//
//   PXProgressOverlay* hud = PXProgressOverlay::showHUDAddedTo(view, true);
//   hud->hide(true, 1.5);
class PXProgressOverlay : public kit::View {
 public:
  // kIndeterminate becomes kCustomView (the turning picture) on the first
  // show; kText shows the text alone, e.g. a short notice.
  enum class Mode { kIndeterminate, kCustomView, kText };
  static constexpr double kFadeDuration = 0.3;

  PXProgressOverlay(kit::View& view, double top, double bottom, double left, double right,
                    std::vector<kit::View*> exclusiveObjects);
  ~PXProgressOverlay() override;

  // An overlay over the whole view, added to it, shown and brought to the front.
  static PXProgressOverlay* showHUDAddedTo(kit::View& view, bool animated);
  // Hides every overlay that is a subview of `view` and takes it out of the
  // view once hidden (destroyed after the current task); false when there was none.
  static bool hideAllHUDsForView(kit::View& view, bool animated);
  // The view's bounds shrunk by the insets; an inset that is not positive or
  // not smaller than what remains is ignored.
  static kit::Rect frameWithInsets(kit::Rect bounds, double top, double bottom, double left, double right);
  void setFrameWithView(kit::View& view, double top, double bottom, double left, double right);

  void show(bool animated);
  void hide(bool animated);
  // The box stays `delay` seconds; the exclusive objects get their interaction back at once.
  void hide(bool animated, double delay);
  void applicationBecomeActive();

  // Told when a hide has finished; the owner clears it before dropping the overlay.
  std::function<void(PXProgressOverlay&)> onWasHidden;

  const std::string& labelText() const { return label_->text(); }
  void setLabelText(std::string text);
  void setLabelFont(kit::Font font) { label_->setFont(std::move(font)); }
  void setBoxColor(kit::Color color) { box_->setBackgroundColor(color); }
  kit::Color boxColor() const { return box_->backgroundColor(); }
  kit::View* box() const { return box_; }
  Mode mode() const { return mode_; }
  void setMode(Mode mode);

  // Views of these names under the overlay (and their subviews) still take
  // their touches: the alarm's entry never waits behind what loads.
  void setLetThroughNames(std::vector<std::string> names) { letThroughNames_ = std::move(names); }
  kit::View* hitTest(kit::Point point) override;

  const std::vector<kit::View*>& exclusiveObjsArr() const { return exclusiveObjsArr_; }
  kit::View* customViewEx() const { return customViewEx_; }
  kit::ImageView* imageViewEx() const { return imageViewEx_; }
  bool stopAnimaiton() const { return stopAnimaiton_; }
  // Shown, and not fading out.
  bool isShowing() const { return showing_; }
  bool isPictureTurning() const;

  void describe(std::vector<std::string>& fields) const override;

 protected:
  void layoutSubviews() override;

 private:
  void startTurning();
  void hideNow(bool animated);
  void unlockExclusiveObjects();

  std::vector<kit::View*> exclusiveObjsArr_;
  std::vector<std::string> letThroughNames_;
  kit::View* box_ = nullptr;
  kit::Label* label_ = nullptr;
  kit::View* customViewEx_ = nullptr;
  kit::ImageView* imageViewEx_ = nullptr;
  Mode mode_ = Mode::kIndeterminate;
  bool stopAnimaiton_ = false;
  bool showing_ = false;
  kit::OneShotTimer hideDelayTimer_;
  kit::OneShotTimer fadeTimer_;
  kit::ObserverToken becomeActive_;
};
