#pragma once

#include <functional>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/PickerView.h"

// A wheel that slides up from the bottom edge of the view it is put in, under
// a white tool bar with "取消" at the left, a title in the middle and "确定"
// at the right, over a dimming mask. "确定" reports the wheel's row; "取消"
// and a tap on the mask report nothing. Both close the sheet: the mask goes at
// once and wheel and tool bar slide back down. The wheel keeps its row
// between openings. Touches pass through the sheet wherever none of its parts
// is showing.
//
// The host (a form's navigation controller's view) owns the sheet; the form
// keeps a weak pointer, is the wheel's data source and removes the sheet when
// it goes away. Main thread only.
//
//   auto sheet = std::make_unique<PXPickerSheetView>(naviView->bounds());
//   sheet->pickerView()->setDataSource(this);
//   sheet->onConfirm = [weak = weakFactory_.weakPtr()](int row) { ... };
//   sheet_ = naviView->addSubview(std::move(sheet))->weakPtr();
//   sheet_->open();
class PXPickerSheetView : public kit::View {
 public:
  static constexpr double kToolBarHeight = 44;
  static constexpr double kPickerHeight = 166;
  static constexpr double kSlideDuration = 0.3;
  static constexpr uint32_t kMaskColor = 0x99000000;

  explicit PXPickerSheetView(const kit::Rect& frame);
  ~PXPickerSheetView() override;

  std::function<void(int row)> onConfirm;

  // Loads the wheel's rows, brings the sheet to the front of its host and slides it up.
  void open();
  void close();
  bool isOpen() const { return open_; }

  kit::PickerView* pickerView() const { return pickerView_; }
  kit::View* toolBar() const { return toolBar_; }
  kit::Label* titleLabel() const { return titleLabel_; }
  kit::Button* cancelButton() const { return cancelButton_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::Button* maskButton() const { return maskButton_; }
  kit::WeakPtr<PXPickerSheetView> weakPtr() { return weakFactory_.weakPtr(); }

  kit::View* hitTest(kit::Point point) override;

 private:
  kit::Button* addToolButton(const char* title, const kit::Rect& frame);
  void slide(double dy);

  kit::Button* maskButton_ = nullptr;
  kit::View* toolBar_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::Button* cancelButton_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  kit::PickerView* pickerView_ = nullptr;
  bool open_ = false;
  kit::WeakPtrFactory<PXPickerSheetView> weakFactory_{this};  // Last member.
};
