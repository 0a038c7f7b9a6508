#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gui/Button.h"

class NCBarButtonPluginView;

// A button for bars and tab strips. It keeps its own copies of the titles,
// images, backgrounds and title colours of its normal and highlighted states,
// so it can be held in a kept-pressed look (supportKeepPressed) or cycle
// through status titles given in pairs (normal, highlighted). It can carry
// three badges: a counter, a pop-up mark and a notice mark, each present
// while it has text. Main thread only.
class NCBarButton : public kit::Button {
 public:
  // Bold system font 14, exclusive touch, white normal and blue highlighted titles.
  NCBarButton();
  ~NCBarButton() override;

  // A plain button with the two titles; the normal colour is white (stored only).
  static std::unique_ptr<NCBarButton> create(std::optional<std::string> normal,
                                             std::optional<std::string> highlighted);
  // Status mode: the first status shows at once and each tap shows the next.
  // Without an array, a plain button.
  static std::unique_ptr<NCBarButton> create(std::optional<std::vector<std::string>> statusStringArray);

  void setNormalStateString(std::optional<std::string> normal, std::optional<std::string> highlighted);
  void setNormalStateImage(kit::Image normal, kit::Image highlighted);
  void setNormalStateImageFile(const std::string& normal, const std::string& highlighted);
  void setNormalBackgroundImage(kit::Image normal, kit::Image highlighted);
  // A highlighted name shorter than two characters is ignored.
  void setNormalBackgroundImageFile(const std::string& normal, const std::string& highlighted);
  void setKeepPressedBackgroundImage(kit::Image image) { keepPressedBackgroundImage_ = std::move(image); }
  void setFontSize(unsigned size, bool bold);
  void setNormalTextColor(std::optional<kit::Color> normal, std::optional<kit::Color> highlighted);
  void setNormalShadowTextColor(std::optional<kit::Color> normal, std::optional<kit::Color> highlighted);

  bool supportKeepPressed() const { return supportKeepPressed_; }
  void setSupportKeepPressed(bool support);
  bool isKeepPressed() const { return isKeepPressed_; }
  void setPressedState() { buttonClicked(); }
  void resetPressedState();
  // A held button or the next status.
  void buttonClicked();

  bool disable() const { return disable_; }
  void setDisable(bool disable);

  // Badges: nil removes one (the notice badge also goes on an empty text).
  void setCounterLabelText(std::optional<std::string> text);
  void setPopUpLabelText(std::optional<std::string> text);
  void setNoticeLabelText(std::optional<std::string> text);
  NCBarButtonPluginView* counterLabelView() const { return counterLabelView_; }
  NCBarButtonPluginView* popupLabelView() const { return popupLabelView_; }
  NCBarButtonPluginView* noticeLabelView() const { return noticeLabelView_; }

  int64_t offsetX = 0;
  int64_t offsetY = 0;
  int64_t counterViewOffsetX = 0;
  int64_t counterViewOffsetY = 0;

  const std::optional<kit::Color>& normalStateColor() const { return normalStateColor_; }
  const std::optional<kit::Color>& highlightedStateColor() const { return highlightedStateColor_; }

 protected:
  struct BaseInit {};
  // The plain base button, none of the defaults of NCBarButton().
  explicit NCBarButton(BaseInit);
  void layoutSubviews() override;

 private:
  void listenToTaps();
  void applyBackgrounds(kit::Image normal, kit::Image highlighted, bool normalServesBoth);
  void removeBadge(NCBarButtonPluginView*& badge);

  std::optional<std::string> normalStateString_;
  std::optional<std::string> highlightedStateString_;
  kit::Image normalImage_, highlightedImage_;
  kit::Image normalBackgroundImage_, highlightedBackgroundImage_, keepPressedBackgroundImage_;
  std::optional<kit::Color> normalStateColor_;
  std::optional<kit::Color> highlightedStateColor_;
  bool supportKeepPressed_ = false;
  bool isKeepPressed_ = false;
  bool disable_ = false;
  std::vector<std::string> statusStringArray_;
  uint64_t statusCount_ = 0;
  uint64_t currentStatus_ = 0;
  int tapAction_ = 0;
  NCBarButtonPluginView* counterLabelView_ = nullptr;
  NCBarButtonPluginView* popupLabelView_ = nullptr;
  NCBarButtonPluginView* noticeLabelView_ = nullptr;
};
