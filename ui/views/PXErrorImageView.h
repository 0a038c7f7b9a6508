#pragma once

#include <optional>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/View.h"
#include "ui/views/PXErrorImageViewDelegate.h"

// The page a screen lays over its content when loading its data failed: a
// picture, a title, a smaller text and a "重新加载" button that tells the
// delegate. Screens restyle it (picture, texts, button, background picture).
class PXErrorImageView : public kit::View {
 public:
  static constexpr char kReloadTitle[] = "重新加载";

  explicit PXErrorImageView(const kit::Rect& frame);
  ~PXErrorImageView() override;

  kit::WeakPtr<PXErrorImageViewDelegate> delegate;

  const kit::Image& image() const { return image_; }
  void setImage(kit::Image image);
  const std::string& titleString() const { return titleString_; }
  void setTitleString(std::string text);
  // Unset (never given) counts as not empty.
  const std::optional<std::string>& contentString() const { return contentString_; }
  void setContentString(std::string text);

  kit::ImageView* backgroundImageView() const { return backgroundImageView_; }
  kit::Button* button() const { return button_; }
  kit::ImageView* imageView() const { return imageView_; }
  kit::Label* titleLabel() const { return titleLabel_; }
  kit::Label* contentLabel() const { return contentLabel_; }

  void buttonClicked();
  // How many times the page was laid out (tests check that equal texts do not lay out again).
  int layoutCountForTesting() const { return layoutCount_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::Image image_;
  std::string titleString_;
  std::optional<std::string> contentString_;
  kit::ImageView* backgroundImageView_ = nullptr;
  kit::ImageView* imageView_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::Label* contentLabel_ = nullptr;
  kit::Button* button_ = nullptr;
  int layoutCount_ = 0;
};
