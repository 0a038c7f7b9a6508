#pragma once

#include <cstdint>
#include <string>

#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/gui/View.h"

// What the licence panel asks of the screen that shows it. Both calls are
// optional: the defaults do nothing.
class PXDriveLicenseInputViewDelegate {
 public:
  // Open the sample picture of the archive number (true) or of the licence
  // number (false), growing out of `rect` (screen coordinates).
  virtual void showTipsShadowView(const kit::Rect& /*rect*/, bool /*isArchive*/) {}
  // Bind: the licence number without blanks, the archive number as typed.
  virtual void addMyDriveLicenseWithLicenseID(const std::string& /*licenseID*/,
                                              const std::string& /*archiveNumber*/) {}

 protected:
  ~PXDriveLicenseInputViewDelegate() = default;
};

// The panel where a user types the archive number and the licence number of
// their own licence: a note, two rows with a sample-picture button each, the
// shared input shaping, and the check on submission (licence number first).
// It has no submit button: the screen calls confirmButtonClicked() from its
// bar button. With `needPreInput` the fields start with the numbers used last.
// The screen owns the panel; the delegate is weak. Main thread only.
class PXDriveLicenseInputView : public kit::View {
 public:
  static constexpr char kNote[] = "＊您提供的驾照内容仅用于相关信息查询，不会泄漏任何隐私。";
  static constexpr char kNoNumberText[] = "驾驶证号不能为空";
  static constexpr char kNoArchiveText[] = "档案编号不能为空";
  static constexpr char kBadNumberText[] = "驾驶证号不合法或暂不支持";

  PXDriveLicenseInputView(const kit::Rect& frame, bool needPreInput);
  ~PXDriveLicenseInputView() override;

  kit::WeakPtr<PXDriveLicenseInputViewDelegate> delegate;

  // Checks the numbers (the first failure is shown in the toast) and hands
  // them to the delegate.
  void confirmButtonClicked();
  void tipsButtonClicked(kit::Button& sender);

  kit::Label* noteLabel() const { return noteLabel_; }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::TextField* archiveTextField() const { return archiveTextField_; }
  kit::TextField* driveLicenseTextField() const { return driveLicenseTextField_; }
  kit::Button* archiveTipsButton() const { return archiveTipsButton_; }
  kit::Button* tipsButton() const { return tipsButton_; }

  // A touch outside the fields ends editing.
  void touchesBegan(const kit::Touch& touch) override;

 private:
  void initViews(bool needPreInput);
  double addHairline(double x, double y);
  kit::TextField* addRow(double y, const char* caption, const char* placeholder, kit::Button** tips);
  bool shouldChangeCharacters(kit::TextField& field, kit::TextRange range, const std::string& replacement);
  void didBeginEditing(kit::TextField& field);
  void resignFields();

  int64_t lastNumberLength_ = 0;
  kit::ObserverToken textChangeObservation_;
  kit::Label* noteLabel_ = nullptr;
  kit::View* backgroundView_ = nullptr;
  kit::TextField* archiveTextField_ = nullptr;
  kit::TextField* driveLicenseTextField_ = nullptr;
  kit::Button* archiveTipsButton_ = nullptr;
  kit::Button* tipsButton_ = nullptr;
};
