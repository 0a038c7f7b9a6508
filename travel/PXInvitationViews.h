#pragma once

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/View.h"
#include "travel/PXInvitationViewDelegate.h"
#include "travel/PXUserRelation.h"

// The invitation card (322 points high): one other user with a question and
// two buttons, either asking to watch the user (isTarget) or answering the
// user's request to watch the signed-in user. It shows data and reports taps;
// its owner sends the requests. Main thread only.
class PXInvitationViews : public kit::View {
 public:
  static constexpr double kHeight = 322;
  static constexpr char kTargetText[] = "您需要发送验证申请，对方通过后，可以实时查看对方轨迹。";
  static constexpr char kObserverText[] = "TA请求添加您为好友，是否接受？";

  explicit PXInvitationViews(kit::Rect frame);

  kit::WeakPtr<PXInvitationViewDelegate> delegate;

  // Fills the card; nothing happens without user_info.
  void setData(const PXUserRelation& relation, bool isTarget);
  bool isTarget() const { return isTarget_; }

  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::Label* userNameLabel() const { return userNameLabel_; }
  kit::ImageView* genderImageView() const { return genderImageView_; }
  kit::Label* contentLabel() const { return contentLabel_; }
  kit::Button* comfirmButton() const { return comfirmButton_; }
  kit::Button* cancelButton() const { return cancelButton_; }

 private:
  kit::ImageView* backgroundImageView_ = nullptr;
  kit::ImageView* avatarImageView_ = nullptr;
  kit::Label* userNameLabel_ = nullptr;
  kit::ImageView* genderImageView_ = nullptr;
  kit::Label* contentLabel_ = nullptr;
  kit::Button* comfirmButton_ = nullptr;
  kit::Button* cancelButton_ = nullptr;
  bool isTarget_ = false;
};
