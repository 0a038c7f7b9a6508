#include "travel/PXEndSearchViewController.h"

#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"
#include "kit/services/MapComponent.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "ui/alerts/PXProgressOverlay.h"

namespace {

const kit::Color kLineColor = kit::Color::fromRGB(0xD1D1D1);
const kit::Color kGreyText = kit::Color::fromRGB(0xA1A1A1);
const kit::Color kDarkText = kit::Color::fromRGB(0x5C5C5E);
constexpr double kRowHeight = 53;
constexpr double kHeaderHeight = 25;
constexpr int kNameTag = 1;
constexpr int kAddressTag = 2;
constexpr int kIconTag = 3;

double pixel() { return 1 / kit::Screen::main().scale(); }

void addBottomLine(kit::View& view, double width, double height) {
  auto line = std::make_unique<kit::View>(kit::Rect(0, height - pixel(), width, pixel()));
  line->setBackgroundColor(kLineColor);
  line->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleTopMargin);
  view.addSubview(std::move(line));
}

std::unique_ptr<kit::Label> label(kit::Rect frame, double fontSize, kit::Color color, std::string text = "") {
  auto l = std::make_unique<kit::Label>(frame);
  l->setFont(kit::Font::system(fontSize));
  l->setTextColor(color);
  l->setText(std::move(text));
  return l;
}

}  // namespace

PXEndSearchViewController::PXEndSearchViewController() = default;

PXEndSearchViewController::~PXEndSearchViewController() {
  if (poiSearch_) poiSearch_->setDelegate(nullptr);
}

void PXEndSearchViewController::viewDidLoad() {
  kit::View& root = *view();
  const double width = kit::Screen::main().bounds().width;
  root.setBackgroundColor(kit::Color::white());

  auto back = std::make_unique<kit::Button>(kit::Rect(0, 28, 44, 44));
  // The page is white: the bar's white arrow would not show on it.
  back->setImage(kit::Image::named("image_titlebar_back_button_black"), kit::ControlState::kNormal);
  back->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { goBack(); });
  backButton_ = root.addSubview(std::move(back));

  auto icon = std::make_unique<kit::ImageView>(kit::Image::named("report_search_icon"));
  icon->setFrame(kit::Rect(50, 43, 14, 15));
  root.addSubview(std::move(icon));

  auto field = std::make_unique<kit::TextField>(kit::Rect(70, 30, width - 85, 40));
  field->setFont(kit::Font::system(17));
  field->setTextColor(kDarkText);
  field->setPlaceholder(kPlaceholder);
  field->setPlaceholderColor(kGreyText);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setReturnKeyType(kit::ReturnKeyType::kSearch);
  // Safe: the field belongs to this screen's view tree.
  field->didBeginEditing = [this](kit::TextField&) {
    viewDidLayoutSubviews();
    if (searchTextField_->text().empty()) {
      showHistoryLocInfos();
    } else {
      lastSearchWord_.clear();
      onSearchTextChange();
    }
  };
  field->shouldClear = [this](kit::TextField& f) {
    f.setText("");
    onSearchTextChange();
    return true;
  };
  field->shouldReturn = [this](kit::TextField& f) {
    f.resignFirstResponder();
    viewDidLayoutSubviews();
    doSearch(f.text(), PXLiteStorage::sharedInstance().city_name());
    return true;
  };
  searchTextField_ = root.addSubview(std::move(field));
  textChangeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::TextField::kTextDidChangeNotification, [this](const kit::Notification& notification) {
        if (searchTextField_ && notification.object == searchTextField_->notificationObject()) onSearchTextChange();
      });

  auto table = std::make_unique<kit::TableView>(kit::Rect(0, kTopHeight, width, root.bounds().height - kTopHeight));
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setRowHeight(kRowHeight);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tipContentView_ = root.addSubview(std::move(table));

  auto none = std::make_unique<kit::View>(tipContentView_->frame());
  none->addSubview(label(kit::Rect(0, 40, width, 20), 14, kGreyText, "暂无搜索历史"))
      ->setTextAlignment(kit::TextAlign::kCenter);
  none->setHidden(true);
  noneHistoryView_ = root.addSubview(std::move(none));

  poiSearch_ = newPoiSearch();
}

std::unique_ptr<kit::MapPoiSearch> PXEndSearchViewController::newPoiSearch() {
  std::unique_ptr<kit::MapPoiSearch> search = kit::MapComponent::current().createPoiSearch();
  if (hearsSearches_) search->setDelegate(weakFactory_.weakPtr());
  return search;
}

void PXEndSearchViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  hearsSearches_ = true;
  poiSearch_->setDelegate(weakFactory_.weakPtr());
  searchTextField_->setText(text);
  if (!text.empty()) {
    tipMode_ = kSearchMode;
    doSearch(text);
  } else {
    tipMode_ = kHistoryMode;
  }
}

void PXEndSearchViewController::viewDidAppear(bool animated) {
  kit::ViewController::viewDidAppear(animated);
  // The field can take the focus only once it is on screen.
  searchTextField_->becomeFirstResponder();
}

void PXEndSearchViewController::viewWillDisappear(bool animated) {
  kit::ViewController::viewWillDisappear(animated);
  hearsSearches_ = false;
  poiSearch_->setDelegate(nullptr);
}

void PXEndSearchViewController::viewDidLayoutSubviews() {
  if (!tipContentView_) return;
  const kit::Rect screen = kit::Screen::main().bounds();
  const double room = searchTextField_->isFirstResponder() ? kKeyboardRoom : 0;
  tipContentView_->setFrame(kit::Rect(0, kTopHeight, screen.width, screen.height - kTopHeight - room));
  noneHistoryView_->setFrame(tipContentView_->frame());
  if (!decorated_) {
    decorated_ = true;
    auto line = std::make_unique<kit::View>(kit::Rect(0, kTopHeight, screen.width, pixel()));
    line->setBackgroundColor(kLineColor);
    view()->addSubview(std::move(line));
  }
}

void PXEndSearchViewController::goBack() {
  view()->endEditing(true);
  delegate = nullptr;
  dismissViewController(false);
}

void PXEndSearchViewController::onSearchTextChange() {
  const std::string& typed = searchTextField_->text();
  if (typed.empty()) {
    showHistoryLocInfos();
    return;
  }
  if (typed == lastSearchWord_) return;
  lastSearchWord_ = typed;
  doSearch(typed, PXLiteStorage::sharedInstance().city_name());
}

void PXEndSearchViewController::doSearch(const std::string& keyword, std::optional<std::string> city) {
  if (keyword.empty()) {
    dropSearchInFlight();
    tipLocInfos_.clear();
    reload();
    return;
  }
  if (!city) city = PXLiteStorage::sharedInstance().city_name();
  // One "加载中" for the searches that replace each other while typing.
  PXProgressOverlay* overlay = searching_ ? nullptr : PXProgressOverlay::showHUDAddedTo(*tipContentView_, true);
  if (overlay) overlay->setLabelText(kLoadingText);
  // A search object per search: dropping the one before drops its answer,
  // so an older word answering late can neither fill the list nor end the
  // loading of the newer one.
  poiSearch_ = newPoiSearch();
  searching_ = true;
  if (!poiSearch_->poiSearchInCity({0, kRows, std::move(city), keyword})) didGetResult(nullptr, kNotStartedCode);
}

void PXEndSearchViewController::dropSearchInFlight() {
  if (!searching_) return;
  searching_ = false;
  poiSearch_ = newPoiSearch();
  PXProgressOverlay::hideAllHUDsForView(*tipContentView_, true);
}

void PXEndSearchViewController::onGetPoiResult(kit::MapPoiSearch& searcher, const kit::MapPoiResult& result,
                                               int errorCode) {
  if (&searcher != poiSearch_.get()) return;
  didGetResult(&result.poiInfoList, errorCode);
}

void PXEndSearchViewController::didGetResult(const std::vector<kit::MapPoiInfo>* places, int errorCode) {
  searching_ = false;
  PXProgressOverlay::hideAllHUDsForView(*tipContentView_, true);
  std::vector<PXUserBaiduLocInfo> rows;
  if (errorCode == kit::kMapSearchNoError && places) {
    for (const kit::MapPoiInfo& poi : *places) {
      // Only the first page is asked for: never more than a page's places.
      if (rows.size() == static_cast<size_t>(kRows)) break;
      PXUserBaiduLocInfo place;
      place.loc_name = poi.name;
      place.address = poi.address;
      place.setCoordinate(poi.pt);
      place.city_name = poi.city;
      rows.push_back(std::move(place));
    }
  }
  tipLocInfos_ = std::move(rows);
  tipMode_ = kSearchMode;
  reload();
}

void PXEndSearchViewController::showHistoryLocInfos() {
  // The field was emptied: a word still being searched is no longer asked for.
  dropSearchInFlight();
  tipLocInfos_ = PXHistoryLocInfoManager::sharedInstance().getHistoryLocInfos(kRows);
  tipMode_ = kHistoryMode;
  reload();
}

void PXEndSearchViewController::clearHistory() {
  PXHistoryLocInfoManager::sharedInstance().clearAllHistoryLocInfos();
  tipLocInfos_.clear();
  tipMode_ = kHistoryMode;
  reload();
}

void PXEndSearchViewController::reload() {
  tipContentView_->reloadData();
  tipContentView_->setHidden(tipLocInfos_.empty());
  noneHistoryView_->setHidden(!(tipMode_ == kHistoryMode && tipLocInfos_.empty()));
}

int PXEndSearchViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  if (tipLocInfos_.empty()) return 0;
  return static_cast<int>(tipLocInfos_.size()) + (tipMode_ == kHistoryMode ? 1 : 0);
}

std::unique_ptr<kit::TableViewCell> PXEndSearchViewController::cellForRow(kit::TableView& tableView,
                                                                         kit::IndexPath indexPath) {
  const double width = tableView.bounds().width;
  const bool clearRow = indexPath.row >= static_cast<int>(tipLocInfos_.size());
  const std::string identifier = clearRow ? "HistoryFooter" : "SearchResult";
  std::unique_ptr<kit::TableViewCell> cell = tableView.dequeueReusableCell(identifier);
  if (!cell) {
    cell = std::make_unique<kit::TableViewCell>(kit::TableViewCellStyle::kDefault, identifier);
    cell->setFrame(kit::Rect(0, 0, width, kRowHeight));
    kit::View& content = *cell->contentView();
    if (clearRow) {
      auto clear = label(kit::Rect(width / 2 - 80, 10, 160, 32), 16, kGreyText, kClearText);
      clear->setTextAlignment(kit::TextAlign::kCenter);
      clear->setAutoresizingMask(kit::kFlexibleLeftMargin | kit::kFlexibleRightMargin);
      content.addSubview(std::move(clear));
    } else {
      auto icon = std::make_unique<kit::ImageView>();
      icon->setFrame(kit::Rect(17, 10, 18, 18));
      icon->setTag(kIconTag);
      content.addSubview(std::move(icon));
      content.addSubview(label(kit::Rect(40, 10, 220, 18), 16, kDarkText))->setTag(kNameTag);
      content.addSubview(label(kit::Rect(40, 31, 220, 16), 11, kGreyText))->setTag(kAddressTag);
    }
    addBottomLine(content, width, kRowHeight);
  }
  cell->setBackgroundColor(kit::Color::clear());
  if (!clearRow && indexPath.row >= 0) {
    const PXUserBaiduLocInfo& place = tipLocInfos_[static_cast<size_t>(indexPath.row)];
    static_cast<kit::ImageView*>(cell->viewWithTag(kIconTag))
        ->setImage(kit::Image::named(tipMode_ == kHistoryMode ? "search_result_history" : "search_result_poi"));
    static_cast<kit::Label*>(cell->viewWithTag(kNameTag))->setText(place.loc_name);
    static_cast<kit::Label*>(cell->viewWithTag(kAddressTag))->setText(place.address);
  }
  return cell;
}

std::optional<double> PXEndSearchViewController::heightForHeader(kit::TableView& /*tableView*/, int /*section*/) {
  return tipMode_ == kHistoryMode ? kHeaderHeight : 0;
}

std::unique_ptr<kit::View> PXEndSearchViewController::viewForHeader(kit::TableView& tableView, int /*section*/) {
  if (tipMode_ != kHistoryMode) return nullptr;
  const double width = tableView.bounds().width;
  auto header = std::make_unique<kit::View>(kit::Rect(0, 0, width, kHeaderHeight));
  header->setBackgroundColor(kit::Color::fromRGB(0xF9F9F9));
  header->addSubview(label(kit::Rect(15, 6, 100, 15), 11, kit::Color::fromRGB(0xB0B0B0), kHistoryTitle));
  auto top = std::make_unique<kit::View>(kit::Rect(0, 0, width, pixel()));
  top->setBackgroundColor(kLineColor);
  header->addSubview(std::move(top));
  addBottomLine(*header, width, kHeaderHeight);
  return header;
}

void PXEndSearchViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  if (indexPath.row < 0) return;
  if (static_cast<size_t>(indexPath.row) >= tipLocInfos_.size()) {
    if (tipMode_ == kHistoryMode) clearHistory();
    return;
  }
  const PXUserBaiduLocInfo place = tipLocInfos_[static_cast<size_t>(indexPath.row)];
  tableView.setHidden(true);
  searchTextField_->setText(place.loc_name);
  view()->endEditing(true);
  // The screen may be gone when the dismissal finishes: the completion holds
  // only what it needs.
  kit::WeakPtr<PXEndSearchDelegate> receiver = delegate;
  delegate = nullptr;
  dismissViewController(false, [receiver, place] {
    if (PXEndSearchDelegate* d = receiver.get()) d->pickLocation(place);
  });
}
