#pragma once

#include <memory>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/province/PXSelectProvinceDelegate.h"
#include "ui/views/PXTipsCardView.h"
#include "vehicles/PXAddCarDelegate.h"

// The older form "添加车辆": plate prefix and number and the whole engine
// number, sent at once to "car/attest/apply". The server answers with the id
// of a binding record under review; the form hands that record to its
// delegate and closes, without waiting for the review. `carType` 1 or 2
// switches on the plate rules (upper case, six characters, a valid plate);
// 0, as the older car screen leaves it, checks only that both are there.
// Main thread only.
class PXAddCarViewController : public PXBaseViewController,
                               public PXRequestDelegate,
                               public PXSelectProvinceDelegate {
 public:
  static constexpr char kTitle[] = "添加车辆";
  static constexpr char kDefaultProvince[] = "京";
  static constexpr size_t kCheckedPlateLength = 6;

  PXAddCarViewController();
  ~PXAddCarViewController() override;

  // What was typed and chosen, shared with the opener, which hands it to
  // the next form it opens: the entries survive leaving the form until a car
  // was added. The form fills itself from it as it loads and keeps it current.
  struct Draft {
    std::string province;
    std::string plate;
    std::string engine;
  };
  void setDraft(std::shared_ptr<Draft> draft) { draft_ = std::move(draft); }

  kit::WeakPtr<PXAddCarDelegate> delegate;
  int32_t carType() const { return carType_; }
  void setCarType(int32_t type) { carType_ = type; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void touchesBegan(const kit::Touch& touch) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  void provinceButtonClicked();
  void tipsButtonClicked();
  void checkButtonStatus();
  // PXSelectProvinceDelegate:
  void didSelectSimpleProvince(const std::string& simple) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  kit::Button* rightButton() const { return rightButton_; }
  kit::Button* provinceButton() const { return provinceButton_; }
  kit::Label* provinceLabel() const { return provinceLabel_; }
  kit::TextField* carNumberTextField() const { return carNumberTextField_; }
  kit::TextField* engineNumberTextField() const { return engineNumberTextField_; }
  kit::Button* tipsButton() const { return tipsButton_; }
  PXTipsCardView* tipsShadowView() const { return tipsShadowView_.get(); }

 private:
  void buildForm();
  kit::TextField* addField(const kit::Rect& frame, const char* placeholder);
  bool shouldChangeCharacters(kit::TextField& field, kit::TextRange range, const std::string& replacement);
  bool checksPlate() const { return carType_ == 1 || carType_ == 2; }
  void submit();
  void endEditing();
  void saveDraft();

  int32_t carType_ = 0;
  std::shared_ptr<Draft> draft_;
  std::string provinceString_;
  std::unique_ptr<PXGenericRequest> request_;
  kit::ObserverToken textChangeObservation_;

  kit::Button* rightButton_ = nullptr;
  kit::Button* provinceButton_ = nullptr;
  kit::Label* provinceLabel_ = nullptr;
  kit::TextField* carNumberTextField_ = nullptr;
  kit::TextField* engineNumberTextField_ = nullptr;
  kit::Button* tipsButton_ = nullptr;
  kit::WeakPtr<PXTipsCardView> tipsShadowView_;
  kit::WeakPtrFactory<PXAddCarViewController> weakFactory_{this};  // Last member.
};
