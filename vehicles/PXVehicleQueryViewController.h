#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/model/PXViolationQueryReault.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/PickerView.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/province/PXSelectProvinceDelegate.h"
#include "ui/views/PXPickerSheetView.h"
#include "ui/views/PXTipsCardView.h"
#include "vehicles/PXBindResultCheck.h"

// The form "违章查询" that registers a car for violation queries: the plate
// (prefix and number) and the owner, a person (the last four characters of the
// identity number) or a company (those of the engine number). "保存并查询"
// sends the binding, then a check asks for its result once a second while
// the server is still checking. On success the queried-cars list reloads and
// the form gives its place to the new car's violations screen.
//
// The check outlives the form: a form left by Back is destroyed at once, and
// a later success still makes the list reload (opening nothing), a later
// failure still shows its toast. The help card and the owner-type wheel live
// in the navigation controller's view and go with the form. Main thread only.
class PXVehicleQueryViewController : public PXBaseViewController,
                                     public PXRequestDelegate,
                                     public PXSelectProvinceDelegate,
                                     public kit::PickerViewDataSource {
 public:
  static constexpr char kTitle[] = "违章查询";
  static constexpr char kCheckingText[] = "校验中";
  static constexpr char kWrongInfoText[] = "信息有误，请重新填写";
  static constexpr char kPlateInvalidText[] = "车牌号不合法";
  static constexpr char kIdEndInvalidText[] = "请输入身份证号码的后四位";
  static constexpr char kEngineEndInvalidText[] = "请输入发动机号的后四位";
  static constexpr char kIdEndCharactersText[] = "身份证号码后四位为数字，末位可为X";
  static constexpr char kEngineEndCharactersText[] = "发动机号后四位为字母或数字";
  static constexpr char kDefaultProvince[] = "京";
  static constexpr int kWrongInfo = 60402;
  static constexpr unsigned kPerson = 1;
  static constexpr unsigned kCompany = 2;
  static constexpr double kFieldFadeDuration = 0.5;

  // What the form sends: a plate after its prefix, the owner's four characters.
  static bool isPlateAfterPrefix(const std::string& text);
  static bool isOwnerEnd(const std::string& text, unsigned holderType);
  // Why `text` is no owner end of `holderType`: too short or long, or which
  // characters it may hold; null for an owner end.
  static const char* ownerEndRefusal(const std::string& text, unsigned holderType);

  PXVehicleQueryViewController();
  ~PXVehicleQueryViewController() override;

  // The server's note from the list, shown under the button.
  const std::string& desc() const { return desc_; }
  void setDesc(std::string desc) { desc_ = std::move(desc); }

  void viewDidLoad() override;
  void handleMemoryWarning() override;
  void touchesBegan(const kit::Touch& touch) override;

  void provinceButtonClicked();
  // PXSelectProvinceDelegate:
  void didSelectSimpleProvince(const std::string& simple) override;
  void holderTypeButtonClicked();
  void cancelBtnPressed();
  void confirmBtnPressed(int row);
  void tipsButtonClicked();
  void shadowButtonClicked();
  void checkButtonStatus();
  void queryButtonClicked();
  void requestBindStatus();

  // PXRequestDelegate: the binding request.
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::PickerViewDataSource: the owner types.
  int numberOfRowsInPickerView(kit::PickerView& picker) override;
  std::unique_ptr<kit::View> viewForRow(kit::PickerView& picker, int row) override;

  unsigned currentHolderType() const { return currentHolderType_; }
  const std::string& provinceString() const { return provinceString_; }
  kit::Label* provinceLabel() const { return provinceLabel_; }
  kit::Button* provinceButton() const { return provinceButton_; }
  kit::TextField* carNumberField() const { return carNumberField_; }
  kit::Label* holderTypeLabel() const { return holderTypeLabel_; }
  kit::Button* holderTypeButton() const { return holderTypeButton_; }
  kit::View* idRow() const { return idRow_; }
  kit::TextField* idField() const { return idField_; }
  kit::View* engineRow() const { return engineRow_; }
  kit::TextField* engineField() const { return engineField_; }
  kit::Button* tipsButton() const { return tipsButton_; }
  kit::Button* queryButton() const { return queryButton_; }
  kit::Label* descLabel() const { return descLabel_; }
  PXTipsCardView* tipsCard() const { return tipsCard_.get(); }
  PXPickerSheetView* pickerSheet() const { return pickerSheet_.get(); }

 private:
  void buildForm();
  kit::View* addRow(double y, const char* caption, double captionWidth);
  kit::TextField* addField(kit::View* row, double x, double width, const char* placeholder);
  kit::Button* addArrowButton(kit::View* row, const kit::Rect& frame, kit::Label* label, double arrowX);
  void findStartProvince();
  bool shouldChangeCharacters(kit::TextField& field, kit::TextRange range, const std::string& replacement);
  void returnKeyPressed(kit::TextField& field);
  void didBeginEditing(kit::TextField& field);
  void didEndEditing();
  void endEditing();
  // The field of the current owner type.
  kit::TextField* ownerField() const;
  // Fades `from` out, then `to` in.
  void swapRows(kit::View* from, kit::View* to);
  void removeOverlays();
  // Waits for the server's check of the binding `sid`, made by `maker`; the
  // list is told of a new car whatever the form, which hears the answer only
  // while it is alive; nothing is told once someone else is signed in.
  static kit::WeakPtr<PXBindResultCheck> startBindStatusCheck(const std::string& sid, const std::string& plate,
                                                              PXGenericRequest::Identity maker,
                                                              kit::WeakPtr<PXVehicleQueryViewController> form);
  // The check's answer reaches the form only while it is alive.
  void bindStatusSucceeded(const PXResult& result, const std::string& plate);

  std::string desc_;
  std::string provinceString_;
  unsigned currentHolderType_ = kPerson;
  std::unique_ptr<PXGenericRequest> request_;
  kit::WeakPtr<PXBindResultCheck> statusCheck_;
  std::optional<PXViolationQueryReault> queryResult_;
  // The plate of the binding that was sent last, as sent.
  std::string sentPlate_;
  kit::ObserverToken textChangeObservation_;

  kit::Label* provinceLabel_ = nullptr;
  kit::Button* provinceButton_ = nullptr;
  kit::TextField* carNumberField_ = nullptr;
  kit::Label* holderTypeLabel_ = nullptr;
  kit::Button* holderTypeButton_ = nullptr;
  kit::View* idRow_ = nullptr;
  kit::TextField* idField_ = nullptr;
  kit::View* engineRow_ = nullptr;
  kit::TextField* engineField_ = nullptr;
  kit::Button* tipsButton_ = nullptr;
  kit::Button* queryButton_ = nullptr;
  kit::Label* descLabel_ = nullptr;
  kit::WeakPtr<PXTipsCardView> tipsCard_;
  kit::WeakPtr<PXPickerSheetView> pickerSheet_;
  kit::WeakPtrFactory<PXVehicleQueryViewController> weakFactory_{this};  // Last member.
};
