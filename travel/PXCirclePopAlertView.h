#pragma once

#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Window.h"
#include "travel/PXUserRelation.h"

class PXCirclePopAlertView;

class PXCirclePopAlertViewDelegate {
 public:
  virtual void popAlertViewTrack(PXCirclePopAlertView& /*view*/) {}
  virtual void popAlertViewPhone(PXCirclePopAlertView& /*view*/, const std::string& /*phoneNumber*/) {}

 protected:
  ~PXCirclePopAlertViewDelegate() = default;
};

// The member card of the guardian circle, in a window of its own at the
// alert level: picture, name, gender, phone, the track button and the call
// button. A tap outside hides it; a hidden card reports nothing more. Main
// thread only.
class PXCirclePopAlertView {
 public:
  static constexpr char kTrackTitle[] = "查看TA的轨迹";
  static constexpr char kFollowTitle[] = "+去关注TA";
  static constexpr char kCallTitle[] = "给TA打电话";

  explicit PXCirclePopAlertView(PXUserRelation userRelation);
  ~PXCirclePopAlertView();
  PXCirclePopAlertView(const PXCirclePopAlertView&) = delete;
  PXCirclePopAlertView& operator=(const PXCirclePopAlertView&) = delete;

  bool isTarget = false;
  kit::WeakPtr<PXCirclePopAlertViewDelegate> delegate;

  void show();
  void hide();
  bool isShown() const { return !window_->isHidden(); }

  const PXUserRelation& userRelation() const { return userRelation_; }
  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::Label* targetUserNameLabel() const { return targetUserNameLabel_; }
  kit::Label* phoneLabel() const { return phoneLabel_; }
  kit::Button* trackButton() const { return trackButton_; }
  kit::Button* phoneButton() const { return phoneButton_; }

 private:
  void initViews();
  void updateViews();

  PXUserRelation userRelation_;
  std::unique_ptr<kit::Window> window_;
  kit::View* backgroundView_ = nullptr;
  kit::ImageView* avatarImageView_ = nullptr;
  kit::Label* targetUserNameLabel_ = nullptr;
  kit::ImageView* targetGenderImageView_ = nullptr;
  kit::Label* phoneLabel_ = nullptr;
  kit::Button* trackButton_ = nullptr;
  kit::Button* phoneButton_ = nullptr;
};
