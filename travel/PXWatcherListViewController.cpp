#include "travel/PXWatcherListViewController.h"

#include <algorithm>

#include "core/kit/PXViewHelpers.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXPhoneCall.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXTextCircleView.h"

namespace {

constexpr int kMarkTag = 81;
constexpr int kNameTag = 82;
constexpr int kPhoneTag = 84;

double pixel() { return 1 / kit::Screen::main().scale(); }

std::unique_ptr<kit::Label> watcherLabel(kit::Rect frame, double size, kit::Color color, std::string text = "") {
  auto label = std::make_unique<kit::Label>(frame);
  label->setFont(kit::Font::system(size));
  label->setTextColor(color);
  label->setText(std::move(text));
  return label;
}

}  // namespace

PXWatcherListViewController::PXWatcherListViewController() = default;
PXWatcherListViewController::~PXWatcherListViewController() = default;

std::unique_ptr<PXWatcherListViewController> PXWatcherListViewController::showOver(kit::ViewController& owner) {
  auto list = kit::ViewController::create<PXWatcherListViewController>();
  list->container = &owner;
  kit::Window* window = owner.view()->window();
  if (!window) window = kit::Application::shared().keyWindow();
  if (window) list->attachView(window, window->subviews().size());
  return list;
}

void PXWatcherListViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  buildViews();
  noneView_->setHidden(true);
  listTableView_->setHidden(true);
  listTableView_->setBackgroundColor(kit::Color::white());
  listTableView_->layer()->setBorderWidth(pixel());
  listTableView_->layer()->setBorderColor(kit::Color::fromRGB(0xA1A1A1));
  listTableView_->layer()->setCornerRadius(3);
  listTableView_->setAllowsSelection(false);
  view()->setBackgroundColor(kit::Color::clear());

  PXProgressOverlay* hud = PXProgressOverlay::showHUDAddedTo(*view(), true);
  hud->setLabelText(kLoadingText);
  request_ = PXGenericRequest::create("user/observers");
  auto weak = weakFactory_.weakPtr();
  request_->onSuccess = [weak](const PXResult& result) {
    PXWatcherListViewController* self = weak.get();
    if (!self) return;
    std::vector<PXUser> watchers;
    if (result.value().isArray()) {
      for (const kit::Value& element : result.value().asArray()) {
        // An element without a user is left out.
        if (!element["user_info"].isDictionary()) continue;
        if (std::optional<PXUser> user = PXJSONModel::fromValue<PXUser>(element["user_info"])) {
          watchers.push_back(std::move(*user));
        }
      }
    }
    self->didLoad(std::move(watchers));
  };
  request_->onError = [weak](int, const std::string&) {
    if (PXWatcherListViewController* self = weak.get()) self->didLoad(std::nullopt);
  };
  request_->doGet();
}

void PXWatcherListViewController::didLoad(std::optional<std::vector<PXUser>> watchers) {
  request_.reset();
  PXProgressOverlay::hideAllHUDsForView(*view(), false);
  watchers_ = std::move(watchers);
  const bool any = watchers_ && !watchers_->empty();
  listTableView_->setHidden(!any);
  noneView_->setHidden(any);
  listTableView_->reloadData();
}

void PXWatcherListViewController::buildViews() {
  const kit::Rect screen = kit::Screen::main().bounds();
  kit::View& root = *view();
  root.setFrame(screen);
  // A tap beside the list closes it.
  auto veil = std::make_unique<kit::Control>();
  veil->setFrame(root.bounds());
  veil->setBackgroundColor(kit::Color::fromARGB(0x66000000));
  // Safe: the veil belongs to this list's view tree.
  veil->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { dismiss(); });
  root.addSubview(std::move(veil));

  auto table = std::make_unique<kit::TableView>(kit::Rect(10, 0, screen.width - 20, 0));
  table->setRowHeight(kRowHeight);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  listTableView_ = root.addSubview(std::move(table));

  auto none = std::make_unique<kit::View>(kit::Rect(10, (screen.height - 160) / 2, screen.width - 20, 160));
  none->setBackgroundColor(kit::Color::white());
  none->addSubview(watcherLabel(kit::Rect(0, 30, 240, 16), 15, kit::Color::fromARGB(0xFF5C5C5E), "还没有好友守护您"))
      ->setTextAlignment(kit::TextAlign::kCenter);
  none->addSubview(watcherLabel(kit::Rect(0, 56, 240, 14), 13, kit::Color::fromARGB(0xFFA1A1A1),
                                "添加好友，让TA关心您的出行安全"))
      ->setTextAlignment(kit::TextAlign::kCenter);
  auto add = std::make_unique<kit::Button>(kit::Rect(0, 96, 160, 40));
  add->setTitle("添加好友", kit::ControlState::kNormal);
  add->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  // Safe: the button belongs to this list's view tree.
  add->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { addWatcher(); });
  addWatcherBtn_ = none->addSubview(std::move(add));
  noneView_ = root.addSubview(std::move(none));
}

void PXWatcherListViewController::viewDidLayoutSubviews() {
  kit::ViewController::viewDidLayoutSubviews();
  const kit::Rect screen = kit::Screen::main().bounds();
  view()->setFrame(screen);
  kit::Rect noneFrame = noneView_->frame();
  noneFrame.width = screen.width - 20;
  noneView_->setFrame(noneFrame);
  for (const std::unique_ptr<kit::View>& subview : noneView_->subviews()) {
    kit::Rect frame = subview->frame();
    frame.x = (noneFrame.width - frame.width) / 2;
    subview->setFrame(frame);
  }
  if (!decorated_) {
    decorated_ = true;
    auto background = std::make_unique<kit::ImageView>(
        kit::Image::named("move_watcher_list_bg").resizable(kit::EdgeInsets{12, 12, 12, 12}));
    background->setFrame(noneView_->bounds());
    noneView_->insertSubviewAt(std::move(background), 0);
    addWatcherBtn_->setBackgroundImage(PXBaseViewController::greenButtonBackground(), kit::ControlState::kNormal);
  }
}

int PXWatcherListViewController::numberOfRows(kit::TableView& tableView, int /*section*/) {
  const int count = watchers_ ? static_cast<int>(watchers_->size()) : 0;
  // Two to five rows show without scrolling; the rest scroll.
  const int rows = std::clamp(count, 2, 5);
  const double height = rows * kRowHeight + kHeaderHeight;
  kit::Rect frame = tableView.frame();
  frame.height = height;
  frame.y = (view()->bounds().height - height) / 2;
  tableView.setFrame(frame);
  return count;
}

std::optional<double> PXWatcherListViewController::heightForHeader(kit::TableView& /*tableView*/, int /*section*/) {
  return kHeaderHeight;
}

std::unique_ptr<kit::View> PXWatcherListViewController::viewForHeader(kit::TableView& tableView, int /*section*/) {
  const double width = tableView.bounds().width;
  auto header = std::make_unique<kit::View>(kit::Rect(0, 0, width, kHeaderHeight));
  header->setBackgroundColor(kit::Color::white());
  const int count = watchers_ ? static_cast<int>(watchers_->size()) : 0;
  header->addSubview(watcherLabel(kit::Rect(15, 15, 200, 14), 14, kit::Color::fromARGB(0xFFA1A1A1),
                                  "有" + std::to_string(count) + "位好友"));
  auto add = std::make_unique<kit::Button>(kit::Rect(width - 80, 14, 70, 15));
  add->setTitle("加好友", kit::ControlState::kNormal);
  add->titleLabel()->setFont(kit::Font::system(15));
  add->setTitleColor(kit::Color::fromARGB(0xFF5897D5), kit::ControlState::kNormal);
  // Safe: the header belongs to this list's table.
  add->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { addWatcher(); });
  header->addSubview(std::move(add));
  auto line = std::make_unique<kit::View>(kit::Rect(0, kHeaderHeight - pixel(), width, pixel()));
  line->setBackgroundColor(kit::Color::fromARGB(0xFFE9E9E9));
  header->addSubview(std::move(line));
  return header;
}

std::unique_ptr<kit::TableViewCell> PXWatcherListViewController::cellForRow(kit::TableView& tableView,
                                                                           kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> cell = tableView.dequeueReusableCell("WatcherCell");
  const double width = tableView.bounds().width;
  if (!cell) {
    cell = std::make_unique<kit::TableViewCell>(kit::TableViewCellStyle::kDefault, "WatcherCell");
    kit::View& content = *cell->contentView();
    auto mark = std::make_unique<PXTextCircleView>();
    mark->setFrame(kit::Rect(15, 13, 35, 35));
    mark->setAutoWrap(true);
    mark->setTextColor(kit::Color::fromARGB(0xFFF9FCFE));
    mark->setTag(kMarkTag);
    content.addSubview(std::move(mark));
    content.addSubview(watcherLabel(kit::Rect(58, 14, 200, 14), 14, kit::Color::fromARGB(0xFF5C5C5E)))
        ->setTag(kNameTag);
    content.addSubview(watcherLabel(kit::Rect(58, 34, 200, 12), 12, kit::Color::fromRGB(0xA1A1A1)))->setTag(kPhoneTag);
    auto call = std::make_unique<kit::Button>(kit::Rect(width - 60, 9, 40, 40));
    call->setBackgroundImage(kit::Image::named("watcher_call"), kit::ControlState::kNormal);
    call->setBackgroundImage(kit::Image::named("watcher_call_disable"), kit::ControlState::kDisabled);
    call->setTag(kCallTag);
    // Safe: the button belongs to this list's table.
    call->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { callWatcher(sender); });
    content.addSubview(std::move(call));
    auto separator = std::make_unique<kit::View>(kit::Rect(10, kRowHeight - pixel(), width - 20, pixel()));
    separator->setBackgroundColor(kit::Color::fromRGB(0xE9E9E9));
    content.addSubview(std::move(separator));
  }
  const size_t row = static_cast<size_t>(indexPath.row);
  if (!watchers_ || row >= watchers_->size()) return cell;
  const PXUser& watcher = (*watchers_)[row];
  const bool validPhone = PXUser::isValidPhone(watcher.user_phone);
  if (auto* mark = dynamic_cast<PXTextCircleView*>(cell->viewWithTag(kMarkTag))) {
    mark->setText(watcher.short_user_name());
    mark->setCircleColor(kit::Color::fromARGB(watcher.is_man() ? 0xFF3E82F8 : 0xFF7E53C5));
  }
  if (auto* name = dynamic_cast<kit::Label*>(cell->viewWithTag(kNameTag))) name->setText(watcher.user_name);
  if (auto* phone = dynamic_cast<kit::Label*>(cell->viewWithTag(kPhoneTag))) {
    phone->setText(validPhone ? watcher.user_phone : kNoPhoneText);
  }
  if (auto* call = dynamic_cast<kit::Button*>(cell->viewWithTag(kCallTag))) call->setEnabled(validPhone);
  cell->setTag(indexPath.row + kRowTagBase);
  return cell;
}

void PXWatcherListViewController::callWatcher(kit::Control& sender) {
  auto* cell = findSuperViewWithClass<kit::TableViewCell>(&sender);
  if (!cell || !watchers_) return;
  const int index = cell->tag() - kRowTagBase;
  if (index < 0 || index >= static_cast<int>(watchers_->size())) return;
  const PXUser& watcher = (*watchers_)[static_cast<size_t>(index)];
  if (!PXUser::isValidPhone(watcher.user_phone)) {
    PXMaskAlertView::showWithTitle("友情提醒", "不好意思，对方尚未设置手机号，请提醒对方补充，谢谢。", "关闭");
    return;
  }
  if (!PXPhoneCall::call(watcher.user_phone)) PXPhoneCall::showUnavailableAlert();
}

void PXWatcherListViewController::addWatcher() {
  auto holder = kit::ViewController::create<PXInviteHolderViewController>();
  if (!container) {
    // Standing on the stack itself: the add-friend screen takes its place.
    if (kit::NavigationController* navigation = navigationController()) {
      navigation->popViewController(false);
      navigation->pushViewController(std::move(holder), true);
    }
    return;
  }
  kit::ViewController* owner = container;
  detachView();
  container = nullptr;
  if (kit::NavigationController* navigation = owner->navigationController()) {
    navigation->pushViewController(std::move(holder), true);
  }
}

void PXWatcherListViewController::dismiss() {
  if (!container) {
    if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
    return;
  }
  detachView();
  container = nullptr;
}
