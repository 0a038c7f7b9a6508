#include "kit/gui/Application.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kit/base/AppContext.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TextInput.h"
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

void Application::sendTouch(TouchPhase phase, Point location, int tapCount) {
  if (phase == TouchPhase::kBegan) {
    hitTest(location, &touchWindow_);
  }
  Window* w = touchWindow_;
  if (!w) return;
  if (phase == TouchPhase::kEnded || phase == TouchPhase::kCancelled) touchWindow_ = nullptr;
  w->sendTouch(phase, {location.x - w->frame().x, location.y - w->frame().y}, tapCount);
}

namespace {

// How far `scroll` can move by `delta` (each axis clamped to its content).
Point scrollTarget(const ScrollView& scroll, Point delta) {
  const Point now = scroll.contentOffset();
  if (scroll.isPagingEnabled()) {
    const Rect b = scroll.bounds();
    // One step of the wheel turns one page.
    delta = {delta.x == 0 ? 0 : std::copysign(b.width, delta.x), delta.y == 0 ? 0 : std::copysign(b.height, delta.y)};
  }
  return scroll.clampedContentOffset({now.x + delta.x, now.y + delta.y});
}

}  // namespace

bool Application::sendScroll(Point location, Point delta) {
  Window* window = nullptr;
  View* hit = hitTest(location, &window);
  const Point inWindow = window ? Point{location.x - window->frame().x, location.y - window->frame().y} : location;
  for (View* v = hit; v; v = v->superview()) {
    if (v->scrollWheel(v->convertPointFromView(inWindow, nullptr), delta)) return true;
    auto* scroll = dynamic_cast<ScrollView*>(v);
    if (!scroll || !scroll->isScrollEnabled()) continue;
    const Point target = scrollTarget(*scroll, delta);
    if (target == scroll->contentOffset()) continue;  // at its end: the enclosing one may move
    scroll->setContentOffset(target, false);
    return true;
  }
  return false;
}

bool Application::sendZoom(Point location, double factor) {
  Window* window = nullptr;
  View* hit = hitTest(location, &window);
  const Point inWindow = window ? Point{location.x - window->frame().x, location.y - window->frame().y} : location;
  for (View* v = hit; v; v = v->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(v);
    if (!scroll || !scroll->canZoom()) continue;
    // At its limit the zoom stays, and the pinch goes no further out.
    return scroll->zoomBy(factor, scroll->convertPointFromView(inWindow, nullptr));
  }
  return false;
}

TextInput* Application::focusedTextInput() const {
  std::vector<Window*> visible = windows();
  // A modal window keeps typing from every window behind it.
  bool behindModal = false;
  for (size_t i = visible.size(); i-- > 0;) {
    if (!visible[i]->isModal()) continue;
    visible.erase(visible.begin(), visible.begin() + static_cast<long>(i));
    behindModal = true;
    break;
  }
  std::vector<Window*> candidates;
  if (keyWindow_ && (!behindModal || std::find(visible.begin(), visible.end(), keyWindow_) != visible.end())) {
    candidates.push_back(keyWindow_);
  }
  candidates.insert(candidates.end(), visible.rbegin(), visible.rend());
  for (Window* w : candidates) {
    if (auto* input = dynamic_cast<TextInput*>(w->firstResponder())) return input;
  }
  return nullptr;
}

Application::BackgroundTaskIdentifier Application::beginBackgroundTask(std::function<void()> expirationHandler) {
  const BackgroundTaskIdentifier id = nextBackgroundTask_++;
  backgroundTasks_[id] = std::move(expirationHandler);
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) { backgroundTasks_.erase(identifier); }

void Application::expireBackgroundTasksForTesting() {
  // A handler ends its own task; one that does not is dropped anyway.
  std::map<BackgroundTaskIdentifier, std::function<void()>> tasks = backgroundTasks_;
  for (auto& [id, handler] : tasks) {
    if (handler) handler();
    backgroundTasks_.erase(id);
  }
}

namespace {

// The scheme of a URL in lower case; empty when it has none.
std::string schemeOf(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) {
    const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    if (!allowed) return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

}  // namespace

bool Application::openURL(const std::string& url) {
  if (url.empty()) return false;
  openedURLs_.push_back(url);
  const std::string scheme = schemeOf(url);
  if (urlHandler_ && !scheme.empty() && urlHandler_->canOpenScheme(scheme)) urlHandler_->open(url);
  return true;
}

bool Application::canOpenURL(const std::string& url) const {
  const std::string scheme = schemeOf(url);
  if (auto it = testingSchemes_.find(scheme); it != testingSchemes_.end()) return it->second;
  if (urlHandler_ && !scheme.empty() && urlHandler_->canOpenScheme(scheme)) return true;
  auto it = openableSchemes_.find(scheme);
  return it != openableSchemes_.end() && it->second;
}

void Application::setCanOpenSchemeForTesting(const std::string& scheme, bool canOpen) {
  testingSchemes_[schemeOf(scheme + ":")] = canOpen;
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
