#include "ui/intro/PXGuideViewCell.h"

#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"

PXGuideViewCell::PXGuideViewCell(std::string reuseIdentifier) : kit::CollectionViewCell(std::move(reuseIdentifier)) {
  const kit::Rect screen = kit::Screen::main().bounds();
  setFrame(screen);
  const kit::Font font = kit::Font::named("STHeitiSC-Light", 20);
  auto title = std::make_unique<kit::Label>(kit::Rect{0, screen.height - 122, screen.width, 20});
  title->setBackgroundColor(kit::Color::clear());
  title->setTextColor(kit::Color::white());
  title->setFont(font);
  title->setTextAlignment(kit::TextAlign::kCenter);
  headerTitleLabel_ = addSubview(std::move(title));

  auto content =
      std::make_unique<kit::Label>(kit::Rect{(screen.width - 260) / 2, screen.height - 96, 260, 20});
  content->setBackgroundColor(kit::Color::clear());
  content->setTextColor(kit::Color::white());
  content->setFont(font);
  content->setNumberOfLines(0);
  content->setTextAlignment(kit::TextAlign::kCenter);
  content->setLineSpacing(3);
  content->setVerticalAlignment(kit::VerticalAlignment::kTop);
  headerContentLabel_ = addSubview(std::move(content));
}

PXGuideViewCell::~PXGuideViewCell() = default;
