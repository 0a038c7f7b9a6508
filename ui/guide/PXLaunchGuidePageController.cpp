#include "ui/guide/PXLaunchGuidePageController.h"

#include <memory>

#include "kit/gui/Screen.h"

namespace {

struct GuidePage {
  const char* key;
  const char* picture;
  const char* title;
  const char* subtitle;
};

constexpr GuidePage kPages[] = {
    {"0", "launch_guide_0", "便捷挪车 简简单单", "安全便捷，不用留电话也可以挪车"},
    {"1", "launch_guide_1", "驾照查分 明明白白", "扣多扣少扣哪里，明明白白告诉你"},
    {"2", "launch_guide_2", "违章查询 实时权威", "超过2秒都不好意思说我们是官方的"},
    {"3", "launch_guide_3", "电话防诈骗 轻轻松松", "为您的财产加一道安全锁"},
};

constexpr double kButtonWidth = 150;
constexpr double kButtonHeight = 40;
constexpr double kPictureHeight = 400;

}  // namespace

PXLaunchGuidePageController::PXLaunchGuidePageController() = default;
PXLaunchGuidePageController::~PXLaunchGuidePageController() = default;

void PXLaunchGuidePageController::loadView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  auto root = std::make_unique<kit::View>(kit::Rect{0, 0, screen.width, screen.height});
  root->setBackgroundColor(kit::Color::clear());
  backgroundImage_ = root->addSubview(std::make_unique<kit::ImageView>());
  backgroundImage_->setName("backgroundImage");
  auto label = [&root](double y, double size, const char* name) {
    auto* made = root->addSubview(std::make_unique<kit::Label>(kit::Rect{0, y, 0, size + 6}));
    made->setFont(kit::Font::system(size));
    made->setTextColor(kit::Color::white());
    made->setTextAlignment(kit::TextAlign::kCenter);
    made->setName(name);
    return made;
  };
  titleLabel_ = label(40, 22, "titleLabel");
  subTitleLabel_ = label(76, 15, "subTitleLabel");
  bottomButton_ = root->addSubview(std::make_unique<kit::Button>());
  bottomButton_->setName("bottomButton");
  bottomButton_->setTitle("立即体验", kit::ControlState::kNormal);
  bottomButton_->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  bottomButton_->layer()->setBorderColor(kit::Color::white());
  bottomButton_->layer()->setBorderWidth(1);
  bottomButton_->layer()->setCornerRadius(kButtonHeight / 2);
  bottomButton_->setHidden(true);
  // Safe: the button belongs to this page's view tree.
  bottomButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { bottomButtonClicked(); });
  setView(std::move(root));
}

void PXLaunchGuidePageController::viewDidLoad() {
  initUI();
  bottomButtonBottomMargin_ = BottomMargin_;
  for (const GuidePage& page : kPages) {
    if (dataObject != page.key) continue;
    backgroundImage_->setImage(kit::Image::named(page.picture));
    titleLabel_->setText(page.title);
    subTitleLabel_->setText(page.subtitle);
    if (dataObject == "3") {
      bottomButton_->setHidden(false);
      bottomButton_->setAlpha(0);
    }
  }
  view()->setNeedsLayout();
}

void PXLaunchGuidePageController::initUI() {
  const double height = kit::Screen::main().bounds().height;
  if (height == 480) {
    BottomMargin_ = 70;
    bgImageBottomMargin_ = -80;
  } else if (height == 568) {
    BottomMargin_ = 140;
  } else if (height == 667 || height == 736) {
    BottomMargin_ = 180;
  } else {
    BottomMargin_ = 0;
  }
}

void PXLaunchGuidePageController::viewDidLayoutSubviews() {
  const kit::Rect bounds = view()->bounds();
  backgroundImage_->setFrame({0, bounds.height - kPictureHeight - bgImageBottomMargin_, bounds.width, kPictureHeight});
  titleLabel_->setFrame({0, 40, bounds.width, 28});
  subTitleLabel_->setFrame({0, 76, bounds.width, 21});
  bottomButton_->setFrame({(bounds.width - kButtonWidth) / 2,
                           bounds.height - bottomButtonBottomMargin_ - kButtonHeight, kButtonWidth, kButtonHeight});
}

void PXLaunchGuidePageController::viewDidAppear(bool animated) {
  kit::ViewController::viewDidAppear(animated);
  startFadeInAnimation();
}

void PXLaunchGuidePageController::viewDidDisappear(bool animated) {
  kit::ViewController::viewDidDisappear(animated);
  hideButton();
}

void PXLaunchGuidePageController::startFadeInAnimation() {
  bottomButtonBottomMargin_ = BottomMargin_ + kButtonRise;
  // Safe: the animation runs on this page's own views.
  kit::View::animate(0.5, [this] {
    viewDidLayoutSubviews();
    bottomButton_->setAlpha(1);
  });
}

void PXLaunchGuidePageController::hideButton() {
  bottomButtonBottomMargin_ = BottomMargin_;
  bottomButton_->setAlpha(0);
  viewDidLayoutSubviews();
}

void PXLaunchGuidePageController::bottomButtonClicked() {
  if (PXLaunchGuideViewDelegate* target = delegate.get()) target->loadingGuideViewComplete();
}
