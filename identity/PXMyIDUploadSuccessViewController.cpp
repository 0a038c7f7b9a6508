#include "identity/PXMyIDUploadSuccessViewController.h"

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"

void PXMyIDUploadSuccessViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar("身份证");
  kit::View& content = *baseView();
  content.setBackgroundColor(kit::Color::white());
  const double W = content.frame().width;
  const double H = content.frame().height;
  auto picture = std::make_unique<kit::ImageView>(kit::Image::named("idReco_upload_success"));
  picture->setFrame({(W - 79) / 2, (H - 112) / 2 - 70, 79, 50});
  const double top = content.addSubview(std::move(picture))->frame().maxY() + 20;
  const struct {
    const char* text;
    kit::Font font;
    uint32_t color;
    double y;
    double height;
  } lines[] = {{"您的证件已提交成功", kit::Font::named("STHeitiSC-Light", 16), 0xFF5C5C5E, top, 22},
               {"2-3个工作日会完成审核", kit::Font::system(14), 0xFFA1A1A1, top + 22 + 10, 20}};
  for (const auto& line : lines) {
    auto label = std::make_unique<kit::Label>(kit::Rect{0, line.y, W, line.height});
    label->setText(line.text);
    label->setFont(line.font);
    label->setTextColor(kit::Color::fromARGB(line.color));
    label->setTextAlignment(kit::TextAlign::kCenter);
    content.addSubview(std::move(label));
  }
}
