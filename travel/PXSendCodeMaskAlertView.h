#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/Window.h"

class PXSendCodeMaskAlertView;

// Hears the way chosen on the code sheet: 0 closed, 1 WeChat, 2 QQ, 3 SMS,
// with the code shown.
class PXSendCodeMaskViewDelegate {
 public:
  virtual void sendMaskAlertViewClickedButtonAtIndex(PXSendCodeMaskAlertView& /*view*/, long /*index*/,
                                                     const std::string& /*secretCode*/) {}

 protected:
  ~PXSendCodeMaskViewDelegate() = default;
};

// "我的暗号": the user's own secret code in a sheet of its own window, two
// levels above alerts, with three ways to send it to a friend. It asks the
// server for the current code while shown. WeChat is offered only where its
// client is installed. The invitation buttons work only
// while a real code is known (stored or answered), so no friend is invited
// with a code that does not exist. The owner makes a new sheet per showing;
// hiding cuts it from its delegate. Main thread only.
class PXSendCodeMaskAlertView {
 public:
  static constexpr char kNoCodeText[] = "000000";
  static constexpr int kWechatTag = 101;
  static constexpr int kQQTag = 102;
  static constexpr int kSmsTag = 103;

  PXSendCodeMaskAlertView();
  ~PXSendCodeMaskAlertView();
  PXSendCodeMaskAlertView(const PXSendCodeMaskAlertView&) = delete;
  PXSendCodeMaskAlertView& operator=(const PXSendCodeMaskAlertView&) = delete;

  kit::WeakPtr<PXSendCodeMaskViewDelegate> delegate;

  void show();
  void hide();

  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::Label* secretCodeLabel() const { return secretCodeLabel_; }
  kit::Control* backgroundControl() const { return backgroundControl_; }
  // The invitation buttons offered: WeChat (only where its client is
  // installed), QQ, SMS.
  const std::vector<kit::Button*>& inviteButtons() const { return buttons_; }
  // The offered button with `tag`; null when the sheet does not offer it.
  kit::Button* inviteButton(int tag) const;
  bool hasCode() const { return hasCode_; }
  // The code request has not been answered yet.
  bool isFetchingCode() const { return fetching_; }
  bool isShown() const { return window_ && !window_->isHidden(); }

 private:
  void initViews();
  void buttonClicked(kit::Button& button);
  void setCode(const std::string& code);
  void report(long index);

  std::unique_ptr<kit::Window> window_;
  kit::Control* backgroundControl_ = nullptr;
  kit::View* backgroundView_ = nullptr;
  kit::Label* secretCodeLabel_ = nullptr;
  std::vector<kit::Button*> buttons_;
  bool hasCode_ = false;
  bool fetching_ = false;
  std::unique_ptr<PXGenericRequest> reqeust_;
  kit::WeakPtrFactory<PXSendCodeMaskAlertView> weakFactory_{this};  // Last member.
};
