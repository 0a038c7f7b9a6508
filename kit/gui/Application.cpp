#include "kit/gui/Application.h"

#include <algorithm>

#include "kit/base/AppContext.h"
#include "kit/gui/Window.h"

namespace kit {

Application& Application::shared() { return AppContext::current().singleton<Application>(); }

std::vector<Window*> Application::windows() const {
  std::vector<Window*> visible;
  for (Window* w : windows_) {
    if (!w->isHidden()) visible.push_back(w);
  }
  std::stable_sort(visible.begin(), visible.end(), [](Window* a, Window* b) {
    if (a->windowLevel() != b->windowLevel()) return a->windowLevel() < b->windowLevel();
    return a->showOrder() < b->showOrder();
  });
  return visible;
}

View* Application::hitTest(Point location, Window** window) const {
  const std::vector<Window*> visible = windows();
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    Window* w = *it;
    const Point local = {location.x - w->frame().x, location.y - w->frame().y};
    if (View* hit = w->hitTest(local)) {
      if (window) *window = w;
      return hit;
    }
  }
  if (window) *window = nullptr;
  return nullptr;
}

void Application::sendTouch(TouchPhase phase, Point location) {
  if (phase == TouchPhase::kBegan) {
    hitTest(location, &touchWindow_);
  }
  Window* w = touchWindow_;
  if (!w) return;
  if (phase == TouchPhase::kEnded || phase == TouchPhase::kCancelled) touchWindow_ = nullptr;
  w->sendTouch(phase, {location.x - w->frame().x, location.y - w->frame().y});
}

bool Application::openURL(const std::string& url) {
  if (url.empty()) return false;
  openedURLs_.push_back(url);
  return true;
}

void Application::addWindow(Window* window) { windows_.push_back(window); }

void Application::removeWindow(Window* window) {
  std::erase(windows_, window);
  if (keyWindow_ == window) keyWindow_ = nullptr;
  if (touchWindow_ == window) touchWindow_ = nullptr;
}

void Application::windowDidBecomeKey(Window* window) { keyWindow_ = window; }

void Application::windowVisibilityChanged(Window* /*window*/) {}

}  // namespace kit
