#include "vehicles/PXVehicleAddMaskAlertView.h"

#include <algorithm>
#include <utility>

#include "core/kit/PXColor.h"
#include "core/kit/PXTextMeasure.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXDimmedWindow.h"

namespace {

constexpr uint32_t kTextColor = 0xFF5C5C5E;

double cardWidth() {
  const kit::Screen& screen = kit::Screen::main();
  return screen.bounds().width - 20 * screen.scale();
}

}  // namespace

PXVehicleAddMaskTableViewCell::PXVehicleAddMaskTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kReuseIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  setBackgroundColor(kit::Color::clear());
  contentView()->setBackgroundColor(kit::Color::clear());
  auto mark = std::make_unique<kit::ImageView>(kit::Image::named("vehicle_list_select_normal"));
  statusImageView_ = contentView()->addSubview(std::move(mark));
  auto label = std::make_unique<kit::Label>();
  label->setFont(kit::Font::system(18));
  label->setTextColor(PXColor::colorWithHex(kTextColor));
  label->setBackgroundColor(kit::Color::clear());
  carNumberLabel_ = contentView()->addSubview(std::move(label));
  auto button = std::make_unique<kit::Button>();
  button->setBackgroundColor(kit::Color::clear());
  button->setName("transButton");
  transButton_ = contentView()->addSubview(std::move(button));
  // Safe: the button belongs to this cell.
  transButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { buttonClicked(); });
}

void PXVehicleAddMaskTableViewCell::setData() { carNumberLabel_->setText(kSamplePlate); }

void PXVehicleAddMaskTableViewCell::layoutRow() {
  const double w = kit::Screen::main().bounds().width;
  const double t =
      std::min(200.0, sizeWithFontAlt(carNumberLabel_->text(), carNumberLabel_->font(), {200, 20}).width);
  statusImageView_->setFrame({(w - (t + 30)) / 2 - 20, 12, 20, 20});
  carNumberLabel_->setFrame({statusImageView_->frame().maxX() + 10, 0, t, PXVehicleAddMaskAlertView::kRowHeight});
  transButton_->setFrame(bounds());
}

void PXVehicleAddMaskTableViewCell::buttonClicked() {
  isSelected_ = !isSelected_;
  const kit::Color colour = isSelected_ ? PXColor::colorWithHex(0xFFE4E4E4) : kit::Color::clear();
  setBackgroundColor(colour);
  contentView()->setBackgroundColor(colour);
  statusImageView_->setImage(
      kit::Image::named(isSelected_ ? "vehicle_list_select_select" : "vehicle_list_select_normal"));
}

PXVehicleAddMaskAlertView::PXVehicleAddMaskAlertView() { initViews(); }

PXVehicleAddMaskAlertView::~PXVehicleAddMaskAlertView() {
  delegate = nullptr;
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
}

void PXVehicleAddMaskAlertView::initViews() {
  // Safe: the control belongs to this alert's window.
  PXDimmedWindow parts = PXDimmedWindow::make(kit::Window::kLevelAlert, kit::Color::white(),
                                              [this] { contentControlPressed(); });
  window_ = std::move(parts.window);
  parts.contentControl->setExclusiveTouch(true);
  parts.contentControl->setMultipleTouchEnabled(false);
  backgroundView_ = parts.backgroundView;

  auto tips = std::make_unique<kit::Label>();
  tips->setBackgroundColor(kit::Color::clear());
  tips->setTextColor(PXColor::colorWithHex(kTextColor));
  tips->setFont(kit::Font::named("STHeitiSC-Light", 17));
  tips->setTextAlignment(kit::TextAlign::kCenter);
  tips->setText("是否将以下绑定为我的爱车");
  tipsLabel_ = backgroundView_->addSubview(std::move(tips));

  auto table = std::make_unique<kit::TableView>(kit::Rect{}, kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = backgroundView_->addSubview(std::move(table));

  auto button = std::make_unique<kit::Button>();
  button->setBackgroundImage(kit::Image::named("invite_btn_green_low").resizable({15, 20, 15, 20}),
                             kit::ControlState::kNormal);
  button->setBackgroundImage(kit::Image::named("invite_btn_green_low_selected").resizable({15, 20, 15, 20}),
                             kit::ControlState::kHighlighted);
  button->setTitle("确定绑定", kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(16));
  button->setName("confirmButton");
  // Safe: the button belongs to this alert's window.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });
  confirmButton_ = backgroundView_->addSubview(std::move(button));
}

void PXVehicleAddMaskAlertView::updateViews() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double w = cardWidth();
  tipsLabel_->setFrame({0, 25, w, 17});
  tableView_->setFrame({0, 57, w, 129});
  confirmButton_->setFrame({(w - 204) / 2, 211, 204, 35});
  backgroundView_->setFrame({(screen.width - w) / 2, (screen.height - 271) / 2, w, 271});
  tableView_->reloadData();
}

void PXVehicleAddMaskAlertView::show() {
  updateViews();
  window_->setHidden(false);
}

void PXVehicleAddMaskAlertView::hide() {
  delegate = nullptr;
  window_->setHidden(true);
}

void PXVehicleAddMaskAlertView::confirmButtonClicked() {
  kit::WeakPtr<PXVehicleAddMaskAlertViewDelegate> target = delegate;
  // Hidden first: the delegate may drop this alert when it hears the press.
  hide();
  if (PXVehicleAddMaskAlertViewDelegate* told = target.get()) told->popAlertViewTrack(*this);
}

void PXVehicleAddMaskAlertView::contentControlPressed() { hide(); }

int PXVehicleAddMaskAlertView::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) { return kRows; }

std::unique_ptr<kit::TableViewCell> PXVehicleAddMaskAlertView::cellForRow(kit::TableView& tableView,
                                                                          kit::IndexPath /*indexPath*/) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXVehicleAddMaskTableViewCell::kReuseIdentifier);
  std::unique_ptr<PXVehicleAddMaskTableViewCell> cell(dynamic_cast<PXVehicleAddMaskTableViewCell*>(reused.get()));
  if (cell) {
    reused.release();
  } else {
    cell = std::make_unique<PXVehicleAddMaskTableViewCell>();
  }
  cell->setFrame({0, 0, tableView.bounds().width, kRowHeight});
  cell->setData();
  cell->layoutRow();
  return cell;
}

std::optional<double> PXVehicleAddMaskAlertView::heightForRow(kit::TableView& /*tableView*/,
                                                              kit::IndexPath /*indexPath*/) {
  return kRowHeight;
}
