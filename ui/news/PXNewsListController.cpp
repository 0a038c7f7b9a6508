#include "ui/news/PXNewsListController.h"

#include "core/kit/KFExtension.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestPath.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "core/kit/PXDictionaryText.h"
#include "ui/news/PXNewsContentViewController.h"
#include "ui/news/PXNewsListCell.h"

namespace {

constexpr double kFooterHeight = 44;

}  // namespace

PXNewsListController::PXNewsListController() = default;
PXNewsListController::~PXNewsListController() = default;

void PXNewsListController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(kit::Color::fromARGB(0xFFFAFAFA));

  const kit::Rect bounds = baseView()->bounds();
  auto table = std::make_unique<kit::TableView>(bounds, kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = baseView()->addSubview(std::move(table));

  auto header = std::make_unique<kit::RefreshHeader>(bounds.width);
  header->setTitle(kHeaderIdleText, kit::RefreshHeader::State::kIdle);
  header->setTitle(kHeaderPullingText, kit::RefreshHeader::State::kPulling);
  header->setTitle(kHeaderRefreshingText, kit::RefreshHeader::State::kRefreshing);
  header->stateLabel()->setTextColor(kit::Color::gray());
  // Safe: the header belongs to this screen's table.
  header->onRefreshing = [this] { pullToRefresh(); };
  header_ = tableView_->addSubview(std::move(header));

  auto footer = std::make_unique<kit::Button>(kit::Rect{0, 0, bounds.width, kFooterHeight});
  footer->setTitleColor(kit::Color::gray(), kit::ControlState::kNormal);
  footer->titleLabel()->setFont(kit::Font::system(14));
  footer->setName("footer");
  // Safe: the footer belongs to this screen's table.
  footer->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    if (footerState_ == FooterState::kIdle) loadMore();
  });
  footer->setHidden(true);
  footer_ = footer.get();
  tableView_->setTableFooterView(std::move(footer));
  setFooterState(FooterState::kIdle);

  newsList_.clear();
  currentPage_ = 0;

  auto indicator = std::make_unique<kit::ActivityIndicatorView>(kit::ActivityIndicatorView::Style::kWhite);
  indicator->setFrame({kit::Screen::main().bounds().width - 50, 20, 40, 40});
  indicatorView_ = view()->addSubview(std::move(indicator));
  indicatorView_->startAnimating();

  requestTypeList();
  if (refreshNews_) *refreshNews_ = true;
}

bool PXNewsListController::isLoading() const {
  return (typeListRequest_ && !typeListRequest_->isFinished()) ||
         (newsListRequest_ && !newsListRequest_->isFinished());
}

void PXNewsListController::setFooterState(FooterState state) {
  footerState_ = state;
  const char* text = state == FooterState::kIdle         ? kFooterIdleText
                     : state == FooterState::kRefreshing ? kFooterRefreshingText
                                                         : kFooterNoMoreText;
  footer_->setTitle(text, kit::ControlState::kNormal);
}

void PXNewsListController::pullToRefresh() {
  // A pull starts the list over: a page still on its way belongs to the list
  // it replaces, and its answer must not land on the new one.
  PXGenericRequest::discard(std::move(newsListRequest_));
  if (footerState_ == FooterState::kRefreshing) setFooterState(FooterState::kIdle);
  currentPage_ = 0;
  isPulling_ = true;
  // The old rows stay until the news answer replaces them.
  replaceOnAnswer_ = true;
  requestTypeList();
}

void PXNewsListController::loadMore() {
  // The next page follows the pull's first one, once that has come.
  if (isPulling_) return;
  ++currentPage_;
  setFooterState(FooterState::kRefreshing);
  requestTypeList();
}

void PXNewsListController::requestTypeList() {
  // Replacing a request destroys the old one, which cancels it silently.
  typeListRequest_ = PXGenericRequest::create(kTypeListPath, PXParams{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()}});
  typeListRequest_->setDelegate(weakFactory_.weakPtr());
  typeListRequest_->doGet();
}

std::string PXNewsListController::newsListPath(const std::string& areaCode, const std::string& newsType) {
  return "news/list/" + PXRequestPath::segment(areaCode) + "/" + PXRequestPath::segment(newsType);
}

void PXNewsListController::requestNewsList() {
  if (areaCode_.empty() || newsType_.empty()) return;
  newsListRequest_ = PXGenericRequest::create(newsListPath(areaCode_, newsType_),
                                              PXParams{{"num", kPageSize}, {"page", currentPage_}});
  newsListRequest_->setDelegate(weakFactory_.weakPtr());
  newsListRequest_->doGet();
}

void PXNewsListController::endLoading() {
  indicatorView_->stopAnimating();
  if (isPulling_) {
    isPulling_ = false;
    header_->endRefreshing();
  }
  replaceOnAnswer_ = false;
  if (footerState_ == FooterState::kRefreshing) {
    // The page was not loaded: the next load-more asks for it again.
    if (currentPage_ > 0) --currentPage_;
    setFooterState(FooterState::kIdle);
  }
}

void PXNewsListController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  const kit::Value& data = result.value();
  if (&request == typeListRequest_.get()) {
    if (!data.isDictionary()) {
      // Nothing to load from: the load ends, so that a new pull is taken.
      endLoading();
      return;
    }
    areaCode_ = stringValueForKey(data, "area_code", "");
    const kit::Value* types = data.asDictionary().find("news_type");
    if (types && types->isArray() && !types->asArray().empty()) {
      const kit::Value& first = types->asArray().front();
      newsType_ = stringValueForKey(first, "id", "");
      if (auto name = PXDictionaryText(first, "type_name")) setTitle(*name);
      if (!areaCode_.empty() && !newsType_.empty()) {
        requestNewsList();
        return;
      }
    }
    // No type, or one no news path can be made from: the load ends here.
    endLoading();
    return;
  }
  if (&request != newsListRequest_.get()) return;
  indicatorView_->stopAnimating();
  if (isPulling_) {
    isPulling_ = false;
    header_->endRefreshing();
  }
  if (replaceOnAnswer_) {
    replaceOnAnswer_ = false;
    newsList_.clear();
    ++listGeneration_;
  }
  if (!data.isDictionary()) {
    setFooterState(FooterState::kIdle);
    tableView_->reloadData();
    return;
  }
  const kit::Value* list = data.asDictionary().find("news_list");
  const size_t count = list && list->isArray() ? list->asArray().size() : 0;
  // A page shorter than a full one (an empty one too) is the last.
  setFooterState(count < static_cast<size_t>(kPageSize) ? FooterState::kNoMoreData : FooterState::kIdle);
  if (count > 0) newsList_.insert(newsList_.end(), list->asArray().begin(), list->asArray().end());
  if (!newsList_.empty()) footer_->setHidden(false);
  tableView_->reloadData();
}

void PXNewsListController::requestOnError(PXGenericRequest& request, int /*err_no*/, const std::string& msg) {
  if (&request != typeListRequest_.get() && &request != newsListRequest_.get()) return;
  PXFastServiceAlertView::show(msg);
  endLoading();
}

int PXNewsListController::numberOfSections(kit::TableView& /*tableView*/) {
  return static_cast<int>(newsList_.size());
}

int PXNewsListController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) { return 1; }

std::unique_ptr<kit::TableViewCell> PXNewsListController::cellForRow(kit::TableView& /*tableView*/,
                                                                     kit::IndexPath indexPath) {
  auto cell = std::make_unique<PXNewsListCell>();
  if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= newsList_.size()) return cell;
  const kit::Value& item = newsList_[indexPath.section];
  cell->newsImageView()->setImageWithURL(stringValueForKey(item, "summary_image", ""),
                                         kit::Image::named("pic_placeholder"));
  cell->titleLabel()->setText(stringValueForKey(item, "title", ""));
  cell->digestLabel()->setText(stringValueForKey(item, "keywords", ""));
  return cell;
}

std::optional<double> PXNewsListController::heightForRow(kit::TableView& /*tableView*/, kit::IndexPath /*indexPath*/) {
  return PXNewsListCell::kHeight;
}

std::optional<double> PXNewsListController::heightForHeader(kit::TableView& /*tableView*/, int /*section*/) {
  return 0.5;
}

std::unique_ptr<kit::View> PXNewsListController::viewForHeader(kit::TableView& /*tableView*/, int /*section*/) {
  auto line = std::make_unique<kit::View>(kit::Rect{0, 0, kit::Screen::main().bounds().width, 0.5});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD4D4D4));
  return line;
}

void PXNewsListController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= newsList_.size()) return;
  const kit::Value& item = newsList_[indexPath.section];
  auto article = kit::ViewController::create<PXNewsContentViewController>();
  article->setUrlString(stringValueForKey(item, "content", ""));
  article->setInfoDic(item);
  // The list's copy follows the likes, found again by its id. Once a pull has
  // replaced the rows the item the article was given is gone: the fresh entry
  // is the server's, newer than the article's copy, and stays as it came.
  article->onInfoDicChanged = [weak = weakFactory_.weakPtr(), generation = listGeneration_](const kit::Value& changed) {
    PXNewsListController* self = weak.get();
    if (!self || self->listGeneration_ != generation) return;
    const std::string id = stringValueForKey(changed, "news_id", "");
    for (kit::Value& entry : self->newsList_) {
      if (!id.empty() && stringValueForKey(entry, "news_id", "") == id) entry = changed;
    }
  };
  const std::optional<std::string> image = PXDictionaryText(item, "summary_image");
  if (!(image && image->empty())) {
    if (auto* cell = dynamic_cast<PXNewsListCell*>(tableView.cellForRow(indexPath))) {
      article->setShareImage(cell->newsImageView()->image());
    }
  }
  if (navigationController()) navigationController()->pushViewController(std::move(article), /*animated=*/true);
}

void PXNewsListController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  header_->scrollViewDidScroll(scrollView);
}

void PXNewsListController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  header_->scrollViewDidEndDragging(scrollView);
  // Pulled up past the end: the footer loads the next page.
  const double bottom = scrollView.contentOffset().y + scrollView.frame().height;
  if (!footer_->isHidden() && footerState_ == FooterState::kIdle && bottom > scrollView.contentSize().height + 20) {
    loadMore();
  }
}
