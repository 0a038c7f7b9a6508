#include "reports/PXReportCluesDetailViewController.h"

#include "core/PXNotification.h"
#include "core/kit/QKString.h"
#include "core/net/PXRequestPath.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "reports/PXReportDetailViewController.h"

using namespace std::chrono_literals;

namespace {

const PXRecordClass& cluesClass() {
  static const PXRecordClass clz = PXRecordClass::of<PXCluesItemList>("PXCluesItemList");
  return clz;
}

}  // namespace

PXReportCluesDetailViewController::PXReportCluesDetailViewController(std::shared_ptr<PXCriminalItem> criminalItem)
    : criminalItem_(criminalItem ? std::move(criminalItem) : std::make_shared<PXCriminalItem>()) {}

PXReportCluesDetailViewController::~PXReportCluesDetailViewController() = default;

std::string PXReportCluesDetailViewController::headerTitle(const PXCriminalItem& item) {
  std::string title = qk_isBlank(item.level) ? std::string("通缉任务：") : "通缉" + item.level + "人物：";
  if (!qk_isBlank(item.item_name)) title += item.item_name;
  return title;
}

std::string PXReportCluesDetailViewController::cluesPath(const std::string& itemId) {
  return PXRequestPath::fill("warrant/%@/grouped", itemId);
}

void PXReportCluesDetailViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(PXNotification::kSubmitCluesSuccess,
          [this](const kit::Notification& notification) { submitClueSuccess(notification); });
}

void PXReportCluesDetailViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(criminalItem_->item_name + "的线索");
  baseView()->setBackgroundColor(kit::Color::white());
  buildViewer();
  createHeaderView();
  const kit::Rect bounds = baseView()->bounds();
  auto table = std::make_unique<kit::TableView>(kit::Rect{0, kTableTop, bounds.width, bounds.height - kTableTop},
                                                kit::TableView::Style::kPlain);
  table->setAutoresizingMask(kit::kFlexibleHeight);
  table->setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  table->setName("tableView");
  tableView_ = baseView()->addSubview(std::move(table));
  getInfo();
}

void PXReportCluesDetailViewController::buildViewer() {
  const kit::Rect frame = view()->bounds();
  auto panel = std::make_unique<kit::View>(frame);
  panel->setBackgroundColor(kit::Color::clear());
  panel->setAlpha(0);
  panel->setName("scrollPanel");
  auto mark = std::make_unique<kit::View>(kit::Rect{0, 0, frame.width, frame.height});
  mark->setBackgroundColor(kit::Color::black());
  mark->setAlpha(0);
  markView_ = panel->addSubview(std::move(mark));
  const kit::Rect base = baseView()->bounds();
  auto pages = std::make_unique<kit::ScrollView>(kit::Rect{0, 0, base.width, base.height});
  pages->setPagingEnabled(true);
  pages->setName("imageScrollView");
  imageScrollView_ = panel->addSubview(std::move(pages));
  scrollPanel_ = panel.get();
  // It covers the navigation bar too, so it lives in the navigation controller's view while this screen shows.
  keptScrollPanel_ = std::move(panel);
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->view()->addSubview(std::move(keptScrollPanel_));
  }
}

void PXReportCluesDetailViewController::createHeaderView() {
  const PXCriminalItem& item = *criminalItem_;
  const double W = kit::Screen::main().bounds().width;
  auto button = std::make_unique<kit::Button>(kit::Rect{10, 15, W - 20, 82});
  button->setBackgroundColor(kit::Color::clear());
  button->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  button->layer()->setBorderColor(kit::Color::fromARGB(0xFFD8D8D8));
  button->layer()->setCornerRadius(2);
  button->setName("headerButton");
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { headeButtonClicked(); });
  headerButton_ = baseView()->addSubview(std::move(button));

  auto avatar = std::make_unique<kit::ImageView>(kit::Image::named("report_avatar_default"));
  avatar->setFrame({8, 10, 50, 63});
  avatar->setUserInteractionEnabled(false);
  kit::ImageView* avatarView = headerButton_->addSubview(std::move(avatar));
  avatarView->setImageWithURL(item.avatar_url, kit::Image::named("report_avatar_default"));

  auto title = std::make_unique<kit::Label>(kit::Rect{65, 10, W - 90, 13});
  title->setFont(kit::Font::system(13));
  title->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  title->setText(headerTitle(item));
  title->setName("headerTitleLabel");
  headerTitleLabel_ = headerButton_->addSubview(std::move(title));

  auto desc = std::make_unique<kit::Label>(kit::Rect{65, 28, W - 117, 50});
  kit::AttributedString text(qk_isBlank(item.criminal_desc) ? std::string() : item.criminal_desc,
                             kit::Font::system(12), kit::Color::fromARGB(0xFFA1A1A1));
  text.lineSpacing = 2;
  desc->setAttributedText(std::move(text));
  desc->setVerticalAlignment(kit::VerticalAlignment::kTop);
  desc->setNumberOfLines(3);
  desc->setUserInteractionEnabled(false);
  headerButton_->addSubview(std::move(desc));

  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("message_box_arrow"));
  arrow->setFrame({W - 20 - 8 - 8, 28, 8, 14});
  headerButton_->addSubview(std::move(arrow));
}

void PXReportCluesDetailViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
  kit::NavigationController* navigation = navigationController();
  if (keptScrollPanel_ && navigation) navigation->view()->addSubview(std::move(keptScrollPanel_));
}

void PXReportCluesDetailViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  if (scrollPanel_ && scrollPanel_->superview()) keptScrollPanel_ = scrollPanel_->removeFromSuperview();
}

void PXReportCluesDetailViewController::headeButtonClicked() {
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(kit::ViewController::create<PXReportDetailViewController>(criminalItem_),
                                   /*animated=*/true);
  }
}

void PXReportCluesDetailViewController::getInfo() {
  showProgressHud();
  PXGenericRequest::discard(std::move(request_));
  request_ = PXGenericRequest::create(cluesPath(criminalItem_->item_id), std::nullopt, weakFactory_.weakPtr(),
                                      cluesClass());
  request_->doGet();
}

void PXReportCluesDetailViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  const PXCluesItemList* list = result.recordAs<PXCluesItemList>();
  if (!list) return;
  dataModel_ = *list;
  if (tableView_) tableView_->reloadData();
}

void PXReportCluesDetailViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                       const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
}

int PXReportCluesDetailViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return dataModel_ ? static_cast<int>(dataModel_->clues.size()) : 0;
}

std::optional<double> PXReportCluesDetailViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                      kit::IndexPath indexPath) {
  if (!dataModel_ || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataModel_->clues.size()) return 0.0;
  return PXReportMyClueTableViewCell::getHeight(dataModel_->clues[indexPath.row], criminalItem_->item_id);
}

std::unique_ptr<kit::TableViewCell> PXReportCluesDetailViewController::cellForRow(kit::TableView& tableView,
                                                                                  kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXReportMyClueTableViewCell::kIdentifier);
  std::unique_ptr<PXReportMyClueTableViewCell> cell(dynamic_cast<PXReportMyClueTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXReportMyClueTableViewCell>();
  cell->delegate = weakFactory_.weakPtr();
  if (dataModel_ && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < dataModel_->clues.size()) {
    cell->setData(dataModel_->clues[indexPath.row], criminalItem_->item_id);
  }
  return cell;
}

void PXReportCluesDetailViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
}

void PXReportCluesDetailViewController::myClueCell(PXReportMyClueTableViewCell& /*cell*/, PXTapImageView& currentView,
                                                   const std::vector<PXTapImageView*>& imageArray) {
  if (imageArray.empty() || !scrollPanel_) return;
  scrollPanel_->setAlpha(1);
  currentIndex_ = currentView.tag() - PXReportMyClueTableViewCell::kImageTagBase;
  const kit::Rect base = baseView()->bounds();
  imageScrollView_->setContentSize({base.width * static_cast<double>(imageArray.size()), base.height});
  imageScrollView_->setContentOffset({static_cast<double>(currentIndex_) * base.width,
                                      imageScrollView_->contentOffset().y});
  addSubImgView(imageArray);
}

void PXReportCluesDetailViewController::addSubImgView(const std::vector<PXTapImageView*>& imageArray) {
  for (PXImageScrollView* page : pages_) page->removeFromSuperview();
  pages_.clear();
  const kit::Rect pageFrame = imageScrollView_->bounds();
  kit::View* target = scrollPanel_->superview() ? scrollPanel_->superview() : scrollPanel_;
  PXImageScrollView* current = nullptr;
  for (size_t i = 0; i < imageArray.size(); ++i) {
    PXTapImageView* thumbnail = imageArray[i];
    const bool tapped = static_cast<int64_t>(i) == currentIndex_;
    const double y = tapped ? imageScrollView_->contentOffset().y : 0;
    auto page = std::make_unique<PXImageScrollView>(
        kit::Rect{static_cast<double>(i) * pageFrame.width, y, pageFrame.width, pageFrame.height});
    page->setContentWithFrame(thumbnail->convertRectToView(thumbnail->bounds(), target));
    page->setImage(thumbnail->image());
    page->i_delegate = weakFactory_.weakPtr();
    PXImageScrollView* added = imageScrollView_->addSubview(std::move(page));
    pages_.push_back(added);
    if (tapped) {
      current = added;
    } else {
      added->setAnimationRect();
    }
  }
  if (!current) return;
  // The tapped picture grows out of its square a moment later.
  kit::MainQueue::postDelayed(std::chrono::milliseconds(100), [weak = weakFactory_.weakPtr(), current] {
    PXReportCluesDetailViewController* self = weak.get();
    if (!self) return;
    for (PXImageScrollView* page : self->pages_) {
      if (page == current) return self->setOriginFrame(current);
    }
  });
}

void PXReportCluesDetailViewController::setOriginFrame(PXImageScrollView* page) {
  kit::View::animate(kOpenDuration, [this, page] {
    page->setAnimationRect();
    markView_->setAlpha(1);
  });
}

void PXReportCluesDetailViewController::tapImageViewTappedWithObject(PXImageScrollView& viewer) {
  PXImageScrollView* page = &viewer;
  kit::View::animate(
      kCloseDuration,
      [this, page] {
        markView_->setAlpha(0);
        page->setZoomScale(1);
        page->rechangeInitRdct();
      },
      [weak = weakFactory_.weakPtr()](bool) {
        if (PXReportCluesDetailViewController* self = weak.get()) self->scrollPanel_->setAlpha(0);
      });
}

void PXReportCluesDetailViewController::submitClueSuccess(const kit::Notification& notification) {
  if (notification.userInfo["item_id"].stringValue() != criminalItem_->item_id) return;
  if (tableView_) getInfo();
}
