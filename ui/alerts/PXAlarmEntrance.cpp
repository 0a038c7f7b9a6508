#include "ui/alerts/PXAlarmEntrance.h"

#include <algorithm>
#include <vector>

#include "kit/gui/Application.h"
#include "kit/gui/View.h"
#include "kit/gui/ViewController.h"
#include "kit/gui/Window.h"

bool PXAlarmEntrance::liesBehind(const kit::Window& window, kit::Point point) {
  const std::vector<kit::Window*> visible = kit::Application::shared().windows();
  const auto self = std::find(visible.begin(), visible.end(), &window);
  if (self == visible.end()) return false;
  const kit::Point onScreen{point.x + window.frame().x, point.y + window.frame().y};
  // The front-most window behind that takes the touch decides.
  for (auto it = std::make_reverse_iterator(self); it != visible.rend(); ++it) {
    kit::Window* behind = *it;
    kit::View* hit = behind->hitTest({onScreen.x - behind->frame().x, onScreen.y - behind->frame().y});
    if (!hit) continue;
    for (const kit::View* view = hit; view; view = view->superview()) {
      const auto* entrance = dynamic_cast<const PXAlarmEntrance*>(view->viewController());
      if (entrance && entrance->isAlarmEntrance(*hit)) return true;
    }
    return false;
  }
  return false;
}
