#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/social/PXSNSShareDelegate.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "travel/PXInputCodeMaskView.h"
#include "travel/PXSendCodeMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"

// "加好友": the user's own invitation QR code for a friend to scan, and three
// ways to connect: scan a friend's code, send the own secret code (WeChat, QQ
// or SMS through name entry), or type a friend's code. The QR picture is
// downloaded once per user and colour into Documents. Main thread only.
class PXInviteHolderViewController : public PXBaseViewController,
                                     public PXInputCodeMaskViewDelegate,
                                     public PXSendCodeMaskViewDelegate,
                                     public PXSNSShareDelegate {
 public:
  static constexpr char kTitle[] = "加好友";
  static constexpr char kConnectedText[] = "暗号对接成功";
  static constexpr char kShareFailedText[] = "发送失败";
  static constexpr char kMaleColour[] = "62,130,248";
  static constexpr char kFemaleColour[] = "126,83,197";

  PXInviteHolderViewController();
  ~PXInviteHolderViewController() override;

  // The colour text of the stored gender.
  static std::string qrColour();
  // The QR picture's file in Documents for the stored user and colour; none
  // when the stored id is not a plain id (letters, digits, "_" and "-"), so
  // no id can name a file outside the folder.
  static std::optional<std::string> qrcodeFilePath();

  void qrcodeScanButtonClicked();
  void sendQutoButtonClicked();
  void checkQutoButtonClicked();

  kit::View* headerView() const { return headerView_; }
  kit::ImageView* qrcodeImageView() const { return qrcodeImageView_; }
  const std::vector<kit::Button*>& headerButtons() const { return headerButtons_; }
  PXInputCodeMaskView* inputMaskAlertView() const { return inputMaskAlertView_.get(); }
  PXSendCodeMaskAlertView* sendMaskAlertView() const { return sendMaskAlertView_.get(); }
  // The QR download, while it runs.
  PXGenericRequest* request() const { return request_.get(); }
  // The latest connection by code; kept when the screen goes.
  PXGenericRequest* connectRequest() const { return connectRequest_.get(); }

  // PXInputCodeMaskViewDelegate / PXSendCodeMaskViewDelegate:
  void inputMaskAlertViewClickedButtonAtIndex(PXInputCodeMaskView& view, long index,
                                              const std::string& secretCode) override;
  void sendMaskAlertViewClickedButtonAtIndex(PXSendCodeMaskAlertView& view, long index,
                                             const std::string& secretCode) override;
  // PXSNSShareDelegate:
  void shareFail(PXSNSOpenHandle& handle, const kit::Value& error) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void createBottomView();
  void loadQrcode();
  void connect(const std::string& code);

  kit::View* headerView_ = nullptr;
  kit::ImageView* qrcodeImageView_ = nullptr;
  std::vector<kit::Button*> headerButtons_;
  std::unique_ptr<PXGenericRequest> request_;
  std::unique_ptr<PXGenericRequest> connectRequest_;
  std::unique_ptr<PXInputCodeMaskView> inputMaskAlertView_;
  std::unique_ptr<PXSendCodeMaskAlertView> sendMaskAlertView_;
  kit::WeakPtrFactory<PXInviteHolderViewController> weakFactory_{this};  // Last member.
};
