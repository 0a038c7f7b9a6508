#include "reports/PXReportMyPhotosViewController.h"

#include <algorithm>
#include <cmath>

#include "core/kit/PXImageResizing.h"
#include "core/kit/Utility.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"
#include "kit/services/Camera.h"

namespace {

constexpr double kOpenDelay = 0.3;
constexpr double kAlertCloseDelay = 1;

bool isCameraRoll(const std::string& name) { return name == kit::PhotoLibrary::kCameraRollName || name == "Camera Roll"; }

}  // namespace

PXReportMyPhotosViewController::PXReportMyPhotosViewController(std::vector<std::shared_ptr<PXPhotoItem>> selectArray)
    : selectedAssetArray_(std::move(selectArray)) {
  // Asking for the library once lets the system ask the user at the first visit.
  kit::PhotoLibrary::current().requestAccess([](bool) {});
}

PXReportMyPhotosViewController::~PXReportMyPhotosViewController() {
  closeReloadAlertView();
  if (PXMaskAlertView* alert = vedioPermissionAlertView_.get()) alert->delegate = nullptr;
}

void PXReportMyPhotosViewController::registerNotifications() {
  observe(kit::PhotoLibrary::kChangedNotification, [this](const kit::Notification&) { reloadPhotos(); });
}

const std::vector<std::shared_ptr<const kit::PhotoAsset>>* PXReportMyPhotosViewController::assetsOf(
    const kit::PhotoGroup& group) const {
  auto it = groupAssetDict_.find(&group);
  return it == groupAssetDict_.end() ? nullptr : &it->second;
}

void PXReportMyPhotosViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  setRightBarImageButton("report_my_photo_camera");

  kit::View* base = baseView();
  base->setBackgroundColor(kit::Color::white());
  const double width = kit::Screen::main().bounds().width;
  const double height = base->bounds().height;

  auto table = std::make_unique<kit::TableView>(kit::Rect{0, 0, width, height - kBottomBarHeight},
                                                kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setAutoresizingMask(kit::kFlexibleHeight | kit::kFlexibleWidth);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = base->addSubview(std::move(table));

  auto bar = std::make_unique<kit::View>(kit::Rect{0, height - kBottomBarHeight, width, kBottomBarHeight});
  bar->setBackgroundColor(kit::Color::white());
  bar->setAutoresizingMask(kit::kFlexibleTopMargin);
  auto line = std::make_unique<kit::View>(kit::Rect{0, 0, width, 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFBCBCBC));
  bar->addSubview(std::move(line));
  auto confirm = std::make_unique<kit::Button>();
  confirm->setFrame({width - 120, 7.5, 110, 35});
  confirm->setTitle("确定", kit::ControlState::kNormal);
  const kit::Image background = kit::Image::named("report_my_photo_number_bg").resizable({15, 20, 15, 20});
  confirm->setBackgroundImage(background, kit::ControlState::kNormal);
  confirm->setBackgroundImage(background, kit::ControlState::kHighlighted);
  // Safe: the button belongs to this screen's view tree.
  confirm->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { phoneNumberButtonClicked(); });
  confirmButton_ = bar->addSubview(std::move(confirm));
  auto badge = std::make_unique<kit::View>(kit::Rect{width - 124, 3.5, 22, 22});
  badge->setBackgroundColor(kit::Color::fromARGB(0xFF35C284));
  badge->layer()->setCornerRadius(11);
  auto count = std::make_unique<kit::Label>();
  count->setFrame(badge->bounds());
  count->setTextColor(kit::Color::white());
  count->setFont(kit::Font::named("Helvetica", 15));
  count->setTextAlignment(kit::TextAlign::kCenter);
  countLabel_ = badge->addSubview(std::move(count));
  bar->addSubview(std::move(badge));
  base->addSubview(std::move(bar));
  updateCount();

  reloadData();
  buildNoAccessView();
}

void PXReportMyPhotosViewController::buildNoAccessView() {
  kit::View* base = baseView();
  const double width = base->bounds().width;
  auto page = std::make_unique<kit::View>(base->bounds());
  page->setBackgroundColor(kit::Color::white());
  page->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  page->setHidden(true);
  auto picture = std::make_unique<kit::ImageView>(kit::Image::named("report_my_photo_no_photo"));
  picture->setFrame({(width - 50) / 2, 40, 50, 41});
  page->addSubview(std::move(picture));
  auto text = std::make_unique<kit::Label>();
  text->setFrame({15, 93, width - 30, 50});
  text->setFont(kit::Font::system(16));
  text->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  text->setTextAlignment(kit::TextAlign::kCenter);
  text->setVerticalAlignment(kit::VerticalAlignment::kTop);
  text->setNumberOfLines(0);
  text->setText(kNoAccessText);
  page->addSubview(std::move(text));
  if (Utility::isIOS8()) {
    auto button = std::make_unique<kit::Button>();
    button->setFrame({(width - 204) / 2, 93 + 50 + 15, 204, 40});
    button->setTitle("去设置", kit::ControlState::kNormal);
    button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
    button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 16));
    button->setBackgroundImage(kit::Image::named("invite_btn_green").resizable({15, 20, 15, 20}),
                               kit::ControlState::kNormal);
    button->setBackgroundImage(kit::Image::named("invite_btn_green_selected").resizable({15, 20, 15, 20}),
                               kit::ControlState::kHighlighted);
    // Safe: the button belongs to this screen's view tree.
    button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { permmissionSetttingButtonClicked(); });
    settingsButton_ = page->addSubview(std::move(button));
  }
  noAccessView_ = base->addSubview(std::move(page));
}

void PXReportMyPhotosViewController::updateCount() {
  if (countLabel_) countLabel_->setText(std::to_string(selectedAssetArray_.size()));
}

// Reading the groups.

void PXReportMyPhotosViewController::reloadData() {
  // A new reading cancels an opening still pending: its section may be gone.
  openSectionTimer_.stop();
  auto newGroups = std::make_shared<std::vector<std::shared_ptr<const kit::PhotoGroup>>>();
  kit::WeakPtr<PXReportMyPhotosViewController> weak = weakFactory_.weakPtr();
  kit::PhotoLibrary::current().enumerateGroups(
      [weak, newGroups](std::shared_ptr<const kit::PhotoGroup> group) {
        PXReportMyPhotosViewController* self = weak.get();
        if (!self) return;
        if (group) {
          if (group->numberOfAssets() > 0) {
            if (isCameraRoll(group->name())) {
              newGroups->push_back(group);
            } else {
              newGroups->insert(newGroups->begin(), group);
            }
            std::vector<std::shared_ptr<const kit::PhotoAsset>> assets(group->assets().rbegin(), group->assets().rend());
            self->groupAssetDict_[group.get()] = std::move(assets);
          }
        } else {
          if (self->noAccessView_) self->noAccessView_->setHidden(true);
          self->groups_ = std::move(*newGroups);
          // Only the groups shown keep their assets.
          std::erase_if(self->groupAssetDict_, [self](const auto& entry) {
            return std::none_of(self->groups_.begin(), self->groups_.end(),
                                [&](const auto& g) { return g.get() == entry.first; });
          });
          self->selectIndex_ = static_cast<long long>(self->groups_.size()) - 1;
          self->tableView_->reloadData();
        }
        self->closeAlertPerforms_.perform(kit::seconds(kAlertCloseDelay), [weak] {
          if (PXReportMyPhotosViewController* s = weak.get()) s->closeReloadAlertView();
        });
      },
      [weak] {
        PXReportMyPhotosViewController* self = weak.get();
        if (!self) return;
        if (self->noAccessView_) self->noAccessView_->setHidden(false);
        self->closeAlertPerforms_.perform(kit::seconds(kAlertCloseDelay), [weak] {
          if (PXReportMyPhotosViewController* s = weak.get()) s->closeReloadAlertView();
        });
      });
}

void PXReportMyPhotosViewController::reloadPhotos() {
  closeReloadAlertView();
  reloadData();
  auto alert = std::make_unique<kit::AlertView>(kScanTitle, kScanMessage, "");
  alertReload_ = static_cast<kit::AlertView*>(kit::SystemSheet::show(std::move(alert)));
}

kit::AlertView* PXReportMyPhotosViewController::reloadAlert() const {
  if (!alertReload_) return nullptr;
  // The system owns the notice; it is ours to touch only while still shown.
  const auto sheets = kit::SystemSheet::visibleSheets();
  return std::find(sheets.begin(), sheets.end(), alertReload_) != sheets.end() ? alertReload_ : nullptr;
}

void PXReportMyPhotosViewController::closeReloadAlertView() {
  if (kit::AlertView* alert = reloadAlert()) alert->dismissWithClickedButtonIndex(0, false);
  alertReload_ = nullptr;
}

// Table.

int PXReportMyPhotosViewController::numberOfSections(kit::TableView& /*tableView*/) {
  return static_cast<int>(groups_.size());
}

int PXReportMyPhotosViewController::numberOfRows(kit::TableView& /*tableView*/, int section) {
  if (section != selectIndex_ || section >= static_cast<int>(groups_.size())) return 0;
  const auto* assets = assetsOf(*groups_[static_cast<size_t>(section)]);
  const size_t n = assets ? assets->size() : 0;
  return static_cast<int>((n + 3) / 4);
}

std::unique_ptr<kit::TableViewCell> PXReportMyPhotosViewController::cellForRow(kit::TableView& tableView,
                                                                              kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXReportMyPhotoTableViewCell::kReuseIdentifier);
  std::unique_ptr<PXReportMyPhotoTableViewCell> cell(dynamic_cast<PXReportMyPhotoTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXReportMyPhotoTableViewCell>();
  cell->delegate = this;
  std::vector<std::shared_ptr<const kit::PhotoAsset>> row;
  if (indexPath.section < static_cast<int>(groups_.size())) {
    if (const auto* assets = assetsOf(*groups_[static_cast<size_t>(indexPath.section)])) {
      const size_t first = static_cast<size_t>(indexPath.row) * 4;
      for (size_t i = first; i < std::min(first + 4, assets->size()); ++i) row.push_back((*assets)[i]);
    }
  }
  cell->setData(&row, &selectedAssetArray_);
  return cell;
}

std::optional<double> PXReportMyPhotosViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                   kit::IndexPath /*indexPath*/) {
  return PXReportMyPhotoTableViewCell::rowHeight(kit::Screen::main().bounds().width);
}

std::optional<double> PXReportMyPhotosViewController::heightForHeader(kit::TableView& /*tableView*/, int /*section*/) {
  return kHeaderHeight;
}

std::unique_ptr<kit::View> PXReportMyPhotosViewController::viewForHeader(kit::TableView& /*tableView*/, int section) {
  const double width = kit::Screen::main().bounds().width;
  auto header = std::make_unique<kit::Button>();
  header->setFrame({0, 0, width, kHeaderHeight});
  header->setBackgroundColor(kit::Color::white());
  header->setTag(section + kHeaderTagBase);
  // Safe: the header belongs to this screen's table.
  header->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control& sender) { headerButtonClicked(sender.tag() - kHeaderTagBase); });
  const bool open = section == selectIndex_;
  auto arrow = std::make_unique<kit::ImageView>(
      kit::Image::named(open ? "report_my_photo_header_selected" : "report_my_photo_header"));
  arrow->setFrame(open ? kit::Rect{10, 19.5, 9, 6} : kit::Rect{10, 18, 6, 9});
  header->addSubview(std::move(arrow));
  auto label = std::make_unique<kit::Label>();
  label->setFrame({30, 0, width - 40, kHeaderHeight});
  label->setFont(kit::Font::system(14));
  label->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  const kit::PhotoGroup& group = *groups_[static_cast<size_t>(section)];
  const auto* assets = assetsOf(group);
  label->setText(group.name() + "(" + std::to_string(assets ? assets->size() : 0) + ")");
  header->addSubview(std::move(label));
  if (!open) {
    const double pixel = 1 / kit::Screen::main().scale();
    auto line = std::make_unique<kit::View>(kit::Rect{0, kHeaderHeight - pixel, width, pixel});
    line->setBackgroundColor(kit::Color::fromARGB(0xFFBFBFBF));
    line->setUserInteractionEnabled(false);  // a touch on the line is the header's
    header->addSubview(std::move(line));
  }
  return header;
}

void PXReportMyPhotosViewController::willDisplayCell(kit::TableView& tableView, kit::TableViewCell& /*cell*/,
                                                     kit::IndexPath indexPath) {
  if (isEverScrollToLast_) return;
  const std::vector<kit::IndexPath> visible = tableView.indexPathsForVisibleRows();
  if (visible.empty() || visible.back() != indexPath) return;
  // After the table's layout pass, which is still placing rows.
  kit::WeakPtr<PXReportMyPhotosViewController> weak = weakFactory_.weakPtr();
  kit::MainQueue::post([weak] {
    if (PXReportMyPhotosViewController* self = weak.get()) self->scrollToLastSection();
  });
}

void PXReportMyPhotosViewController::scrollToLastSection() {
  if (isEverScrollToLast_ || groups_.empty()) return;
  const int last = static_cast<int>(groups_.size()) - 1;
  if (tableView_->numberOfRows(last) == 0) return;
  tableView_->scrollToRow({last, 0}, kit::TableViewScrollPosition::kTop, false);
  isEverScrollToLast_ = true;
}

void PXReportMyPhotosViewController::reloadSections(const std::vector<int>& sections) {
  std::vector<int> existing;
  for (int s : sections) {
    if (s >= 0 && s < static_cast<int>(groups_.size())) existing.push_back(s);
  }
  if (existing.empty()) return;
  tableView_->beginUpdates();
  tableView_->reloadSections(existing);
  tableView_->endUpdates();
}

void PXReportMyPhotosViewController::headerButtonClicked(int section) {
  // A tap while an opening is pending replaces that opening.
  openSectionTimer_.stop();
  if (selectIndex_ == section) {
    selectIndex_ = -1;
    reloadSections({section});
  } else if (selectIndex_ < 0) {
    selectIndex_ = section;
    reloadSections({section});
  } else {
    const int open = static_cast<int>(selectIndex_);
    selectIndex_ = -1;
    reloadSections({open});
    // Safe: the timer is a member of this screen.
    openSectionTimer_.start(kit::seconds(kOpenDelay), [this, section] { reloadSectionWithNumber(section); });
  }
}

void PXReportMyPhotosViewController::reloadSectionWithNumber(int section) {
  if (section < 0 || section >= static_cast<int>(groups_.size())) return;
  selectIndex_ = section;
  reloadSections({section});
}

// Marks.

void PXReportMyPhotosViewController::photoViewCellSelectPhoto(PXReportMyPhotoTableViewCell& /*cell*/,
                                                              const std::shared_ptr<const kit::PhotoAsset>& asset,
                                                              bool selected) {
  if (selected) {
    // The picture may come at once, before the item is known here.
    auto pending = std::make_shared<bool>(true);
    std::shared_ptr<PXPhotoItem> item =
        PXPhotoItem::parseItemWithAsset(asset, [weak = weakFactory_.weakPtr(), pending](PXPhotoItem& loaded) {
          *pending = false;
          if (PXReportMyPhotosViewController* self = weak.get()) self->itemLoaded(loaded);
        });
    if (!item) return;
    if (*pending) loadingItems_.insert(item.get());
    selectedAssetArray_.push_back(std::move(item));
  } else {
    auto it = std::find_if(selectedAssetArray_.begin(), selectedAssetArray_.end(),
                           [&](const auto& item) { return item->isAsset(*asset); });
    if (it != selectedAssetArray_.end()) {
      loadingItems_.erase(it->get());
      selectedAssetArray_.erase(it);
      // The one still waited for may have been this.
      if (loadingItems_.empty() && reportWhenLoaded_) reportSelectionAndClose();
    }
  }
  updateCount();
}

// Camera.

void PXReportMyPhotosViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  if (selectedAssetArray_.size() >= PXReportMyPhotoTableViewCell::kMaxSelection) {
    PXReportMyPhotoTableViewCell::showLimitAlert();
    return;
  }
  if (!cameraManager_) {
    cameraManager_ = std::make_unique<PXCameraManager>(navigationController(), /*isNeedDeepDismiss=*/true);
    cameraManager_->delegate = weakFactory_.weakPtr();
  }
  if (PXCameraManager::supportGetPicFromCamera()) cameraManager_->getCameraPictureFromAlbum(false);
  const kit::CameraAuthorizationStatus status = kit::Camera::current().authorizationStatus();
  if (status == kit::CameraAuthorizationStatus::kRestricted || status == kit::CameraAuthorizationStatus::kDenied) {
    const bool iOS8 = Utility::isIOS8();
    auto alert = std::make_unique<PXMaskAlertView>("", "", kCameraPermissionText, weakFactory_.weakPtr(),
                                                   iOS8 ? "设置" : "确定",
                                                   iOS8 ? std::vector<std::string>{"确定"} : std::vector<std::string>{});
    vedioPermissionAlertView_ = PXMaskAlertView::show(std::move(alert));
  }
}

void PXReportMyPhotosViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long index) {
  if (index == 0 && Utility::isIOS8()) kit::Application::shared().openURL(kit::Application::kOpenSettingsURLString);
  vedioPermissionAlertView_.reset();
}

void PXReportMyPhotosViewController::returnImage(const kit::Image& image) {
  if (!image) return;
  auto item = std::make_shared<PXPhotoItem>();
  item->defaultImage = PXPhotoItem::uploadImage(image);
  item->thumbnail = item->defaultImage;
  selectedAssetArray_.push_back(std::move(item));
  updateCount();
  reportSelectionAndClose();
}

void PXReportMyPhotosViewController::itemLoaded(const PXPhotoItem& item) {
  loadingItems_.erase(&item);
  if (loadingItems_.empty() && reportWhenLoaded_) reportSelectionAndClose();
}

void PXReportMyPhotosViewController::reportSelectionAndClose() {
  // A caller handed an item without its picture would upload nothing for it.
  reportWhenLoaded_ = !loadingItems_.empty();
  if (reportWhenLoaded_) return;
  if (PXReportMyPhotoViewDelegate* d = delegate.get()) d->didSelectAssets(selectedAssetArray_);
  closeSelf();
}

// Closing.

void PXReportMyPhotosViewController::closeSelf() {
  if (kit::ViewController* presenter = presentingViewController()) presenter->dismissViewController(true);
}

void PXReportMyPhotosViewController::phoneNumberButtonClicked() { reportSelectionAndClose(); }

void PXReportMyPhotosViewController::backBarButtonItemPressed(kit::Control& /*sender*/) { closeSelf(); }

void PXReportMyPhotosViewController::permmissionSetttingButtonClicked() {
  if (Utility::isIOS8()) kit::Application::shared().openURL(kit::Application::kOpenSettingsURLString);
}
