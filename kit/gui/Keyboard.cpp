#include "kit/gui/Keyboard.h"

#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"

namespace kit {

size_t utf16Length(std::string_view s) {
  size_t units = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

size_t utf8OffsetForUtf16(std::string_view s, size_t units) {
  size_t counted = 0;
  size_t i = 0;
  while (i < s.size() && counted < units) {
    const auto c = static_cast<unsigned char>(s[i]);
    counted += c >= 0xF0 ? 2 : 1;
    i += utf8CharacterLength(c);
  }
  return i < s.size() ? i : s.size();
}

Keyboard& Keyboard::shared() { return AppContext::current().singleton<Keyboard>(); }

Rect Keyboard::frame() const {
  const Rect screen = Screen::main().bounds();
  return {0, screen.height - height_, screen.width, height_};
}

Value Keyboard::userInfo(bool showing) const {
  const Rect screen = Screen::main().bounds();
  const Rect end = showing ? frame() : Rect{0, screen.height, screen.width, height_};
  Value frameValue = Value::dictionary();
  frameValue.set("x", end.x);
  frameValue.set("y", end.y);
  frameValue.set("width", end.width);
  frameValue.set("height", end.height);
  Value info = Value::dictionary();
  info.set(kFrameEndKey, std::move(frameValue));
  info.set(kAnimationDurationKey, 0.25);
  info.set(kAnimationCurveKey, 7);
  return info;
}

Rect Keyboard::frameFromUserInfo(const Value& info) {
  if (!info.isDictionary()) return {};
  const Value* frame = info.find(kFrameEndKey);
  if (!frame || !frame->isDictionary()) return {};
  auto number = [frame](const char* key) {
    const Value* v = frame->find(key);
    return v ? v->doubleValue() : 0.0;
  };
  return {number("x"), number("y"), number("width"), number("height")};
}

void Keyboard::responderDidBegin(View* responder) {
  responder_ = responder;
  if (!onScreen_) return;
  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.post(kWillChangeFrameNotification, userInfo(true));
  center.post(kWillShowNotification, userInfo(true));
  visible_ = true;
  center.post(kDidShowNotification, userInfo(true));
}

void Keyboard::responderDidEnd(View* responder) {
  if (responder_ != responder) return;
  responder_ = nullptr;
  if (!visible_) return;
  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.post(kWillChangeFrameNotification, userInfo(false));
  center.post(kWillHideNotification, userInfo(false));
  visible_ = false;
  center.post(kDidHideNotification, userInfo(false));
}

}  // namespace kit
