#include "ui/pager/PXTabView.h"

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Screen.h"
#include "ui/extras/NCBarButton.h"
#include "ui/pager/PXTabViewDelegate.h"

namespace {

constexpr uint32_t kDividerColor = 0xFFA7A7A7;
constexpr uint32_t kSegmentTitleColor = 0xFFA1A1A1;
constexpr unsigned kSelectedHighlighted = kit::ControlState::kSelected | kit::ControlState::kHighlighted;

kit::Image segmentImage(const char* name) {
  return kit::ImageLibrary::shared().named(name).resizable(kit::EdgeInsets{5, 4, 5, 4});
}

}  // namespace

PXTabView::PXTabView(const kit::Rect& frame, uint64_t tabType, uint64_t index) {
  setFrame(frame);
  setTag(static_cast<int>(index));
  setBackgroundColor(kit::Color::clear());
  button_ = addSubview(std::make_unique<NCBarButton>());
  button_->setFrame(bounds());
  const unsigned lit[] = {kit::ControlState::kHighlighted, kit::ControlState::kSelected, kSelectedHighlighted};
  if (tabType == 0) {
    const bool first = index == 0;
    const kit::Image normal = segmentImage(first ? "navi_button_left_normal" : "navi_button_right_normal");
    const kit::Image highlight = segmentImage(first ? "navi_button_left_highlight" : "navi_button_right_highlight");
    button_->setBackgroundImage(normal, kit::ControlState::kNormal);
    button_->setBackgroundImage(highlight, kit::ControlState::kSelected);
    button_->setBackgroundImage(highlight, kSelectedHighlighted);
    button_->setTitleColor(kit::Color::fromARGB(kSegmentTitleColor), kit::ControlState::kNormal);
    for (unsigned state : lit) button_->setTitleColor(kit::Color::white(), state);
    button_->setFontSize(13, false);
  } else {
    // The button's own defaults apply.
    for (unsigned state : {unsigned{kit::ControlState::kNormal}, lit[0], lit[1], lit[2]}) {
      button_->setBackgroundImage(kit::Image(), state);
      button_->setTitleColor(std::nullopt, state);
    }
  }
  button_->setTitle("", kit::ControlState::kNormal);
  button_->setExclusiveTouch(true);
  // Safe: the button belongs to this tab.
  button_->addAction(kit::ControlEvent::kTouchDown, [this](kit::Control&) { selectButton(); });

  const double p = 1 / kit::Screen::main().scale();
  auto line = std::make_unique<kit::View>();
  line->setFrame({frame.width - p, 0, p, frame.height});
  line->setBackgroundColor(kit::Color::fromARGB(kDividerColor));
  line->setHidden(true);
  verticalRightLineView_ = addSubview(std::move(line));
}

PXTabView::~PXTabView() = default;

void PXTabView::setSelected(bool selected) {
  selected_ = selected;
  button_->setSelected(selected);
}

void PXTabView::setShowVerticalRightLine(bool show) {
  showVerticalRightLine_ = show;
  verticalRightLineView_->setHidden(!show);
}

void PXTabView::selectButton() {
  if (delegate) delegate->tabViewDidClicked(static_cast<uint64_t>(tag()));
}
