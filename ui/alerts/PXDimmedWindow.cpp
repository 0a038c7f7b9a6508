#include "ui/alerts/PXDimmedWindow.h"

#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXAlarmYieldingWindow.h"

PXDimmedWindow PXDimmedWindow::make(double windowLevel, kit::Color panelColor, std::function<void()> outsideTap) {
  PXDimmedWindow parts;
  parts.window = std::make_unique<PXAlarmYieldingWindow>(kit::Screen::main().bounds());
  parts.window->setWindowLevel(windowLevel);
  parts.window->setModal(true);
  parts.window->setBackgroundColor(kit::Color::fromARGB(0xB3000000));
  parts.window->setHidden(true);

  auto control = std::make_unique<kit::Control>();
  control->setFrame(parts.window->bounds());
  control->setBackgroundColor(kit::Color::clear());
  control->setName("contentControl");
  control->addAction(kit::ControlEvent::kTouchUpInside,
                     [tap = std::move(outsideTap)](kit::Control&) {
                       if (tap) tap();
                     });
  parts.contentControl = parts.window->addSubview(std::move(control));

  auto panel = std::make_unique<kit::View>();
  panel->setBackgroundColor(panelColor);
  panel->layer()->setCornerRadius(5);
  panel->setClipsToBounds(true);
  panel->setName("backgroundView");
  parts.backgroundView = parts.contentControl->addSubview(std::move(panel));
  return parts;
}
