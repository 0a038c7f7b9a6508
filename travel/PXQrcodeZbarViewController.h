#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/services/QRReaderView.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// "二维码邀请": the camera picture with a scan frame and a sweeping line. The
// first reading of a friend's invitation code stops the camera, vibrates, and
// replaces this screen with the invitation answer screen of the user whose id
// the code carries. Main thread only.
class PXQrcodeZbarViewController : public PXBaseViewController, public kit::QRReaderViewDelegate {
 public:
  static constexpr char kTitle[] = "二维码邀请";
  static constexpr char kHint[] = "将二维码放入框内，即可自动扫描";

  PXQrcodeZbarViewController();
  ~PXQrcodeZbarViewController() override;

  // The user id of an invitation text: what stands after the first "uid="
  // and before a following "&r=". Only a non-empty run of digits is an id,
  // so nothing else read from a picture reaches a server path.
  static std::optional<std::string> invitationUserID(const std::string& text);

  void starScan();
  void stopScan();

  kit::QRReaderView* readerView() const { return readerView_; }
  kit::ImageView* scanRectView() const { return scanRectView_; }
  kit::ImageView* scanLine() const { return scanLine_; }
  kit::Label* hintLabel() const { return hintLabel_; }
  PXProgressOverlay* progressHud() const { return progressHud_; }

  // kit::QRReaderViewDelegate:
  void readerViewDidReadSymbols(kit::QRReaderView& readerView, const std::vector<std::string>& texts) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  kit::QRReaderView* readerView_ = nullptr;
  kit::ImageView* scanRectView_ = nullptr;
  kit::ImageView* scanLine_ = nullptr;
  kit::Label* hintLabel_ = nullptr;
  std::vector<kit::View*> masks_;
  PXProgressOverlay* progressHud_ = nullptr;
  bool read_ = false;
  kit::WeakPtrFactory<PXQrcodeZbarViewController> weakFactory_{this};  // Last member.
};
