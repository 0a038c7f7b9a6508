#include "kit/gui/TextField.h"

#include <cstdint>

#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Text.h"
#include "kit/gui/Window.h"

namespace kit {

namespace internal {
// Set while one responder hands focus to another, so the keyboard stays up,
// and while View::endEditing forces a resign.
bool switchingResponder = false;
bool forcingResign = false;
}  // namespace internal

namespace {

// The UTF-16 length of the last character of `text`.
size_t lastCharacterUnits(const std::string& text) {
  size_t i = text.size();
  while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
  if (i == 0) return 0;
  return static_cast<unsigned char>(text[i - 1]) >= 0xF0 ? 2 : 1;
}

std::string replaced(const std::string& text, TextRange range, std::string_view replacement) {
  const size_t total = utf16Length(text);
  const size_t start = std::min(range.location, total);
  const size_t end = std::min(total, start + range.length);
  const size_t from = utf8OffsetForUtf16(text, start);
  const size_t to = utf8OffsetForUtf16(text, end);
  std::string result = text;
  result.replace(from, to - from, replacement);
  return result;
}

// Hands focus to `view` in its window: the previous responder resigns first.
bool takeFocus(View* view) {
  Window* window = view->window();
  if (!window) return false;
  if (View* previous = window->firstResponder(); previous && previous != view) {
    internal::switchingResponder = true;
    const bool resigned = previous->resignFirstResponder();
    internal::switchingResponder = false;
    if (!resigned) return false;
  }
  return true;
}

// Gives focus up; the keyboard stays while focus passes to another responder.
void releaseFocus(View* view, bool& editing) {
  editing = false;
  if (Window* w = view->window(); w && w->firstResponder() == view) w->clearFirstResponder();
  if (!internal::switchingResponder) Keyboard::shared().responderDidEnd(view);
}

// The keyboard types one key, one character, at a time.
template <typename TypeKey>
void typeByCharacter(std::string_view text, TypeKey typeKey) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8CharacterLength(static_cast<unsigned char>(text[i]));
    typeKey(text.substr(i, length));
    i += length;
  }
}

// A responder destroyed while editing leaves no focus and no keyboard behind.
void endEditingAtDestruction(View* view) {
  if (Window* w = view->window(); w && w->firstResponder() == view) w->clearFirstResponder();
  if (AppContext::currentOrNull()) Keyboard::shared().responderDidEnd(view);
}

}  // namespace

TextField::TextField() { setOpaque(false); }
TextField::TextField(const Rect& frame) : TextField() { setFrame(frame); }

void TextField::clearCallbacks() {
  shouldBeginEditing = nullptr;
  didBeginEditing = nullptr;
  shouldEndEditing = nullptr;
  didEndEditing = nullptr;
  shouldChangeCharacters = nullptr;
  shouldClear = nullptr;
  shouldReturn = nullptr;
}

TextField::~TextField() {
  if (editing_) endEditingAtDestruction(this);
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

bool TextField::canBecomeFirstResponder() const { return isEnabled() && window() != nullptr; }

bool TextField::becomeFirstResponder() {
  if (editing_) return true;
  if (!canBecomeFirstResponder()) return false;
  if (shouldBeginEditing && !shouldBeginEditing(*this)) return false;
  if (!takeFocus(this)) return false;
  editing_ = true;
  window()->setFirstResponder(this);
  Keyboard::shared().responderDidBegin(this);
  if (didBeginEditing) didBeginEditing(*this);
  sendActionsForControlEvents(ControlEvent::kEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_) return true;
  if (!internal::forcingResign && shouldEndEditing && !shouldEndEditing(*this)) return false;
  releaseFocus(this, editing_);
  if (didEndEditing) didEndEditing(*this);
  sendActionsForControlEvents(ControlEvent::kEditingDidEnd);
  return true;
}

bool TextField::isClearButtonVisible() const {
  if (text_.empty()) return false;
  switch (clearButtonMode_) {
    case ClearButtonMode::kNever: return false;
    case ClearButtonMode::kWhileEditing: return editing_;
    case ClearButtonMode::kUnlessEditing: return !editing_;
    case ClearButtonMode::kAlways: return true;
  }
  return false;
}

void TextField::tapClearButton() {
  if (!isClearButtonVisible()) return;
  if (shouldClear && !shouldClear(*this)) return;
  text_.clear();
  sendActionsForControlEvents(ControlEvent::kEditingChanged);
  NotificationCenter::defaultCenter().post(kTextDidChangeNotification, Value(), notificationObject());
}

void TextField::applyEdit(TextRange range, std::string_view replacement) {
  if (!editing_) return;
  const std::string replacementText(replacement);
  if (shouldChangeCharacters && !shouldChangeCharacters(*this, range, replacementText)) return;
  text_ = replaced(text_, range, replacement);
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEvent::kEditingChanged);
  NotificationCenter::defaultCenter().post(kTextDidChangeNotification, Value(), notificationObject());
}

void TextField::insertText(std::string_view text) {
  std::string typed(text);
  if (autocapitalization_ == AutocapitalizationType::kAllCharacters) {
    for (char& c : typed) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  typeByCharacter(typed, [this](std::string_view key) { applyEdit({utf16Length(text_), 0}, key); });
}

void TextField::deleteBackward() {
  const size_t units = lastCharacterUnits(text_);
  if (units == 0) return;
  const size_t total = utf16Length(text_);
  applyEdit({total - units, units}, "");
}

void TextField::replaceRange(TextRange range, std::string_view text) { applyEdit(range, text); }

void TextField::returnKey() {
  if (!editing_ || !isReturnKeyEnabled()) return;
  if (shouldReturn && !shouldReturn(*this)) return;
  sendActionsForControlEvents(ControlEvent::kEditingDidEndOnExit);
}

Value TextField::notificationObject() const {
  return Value(static_cast<int64_t>(reinterpret_cast<intptr_t>(this)));
}

void TextField::touchesEnded(const Touch& touch) {
  Control::touchesEnded(touch);
  if (isEnabled() && !editing_) becomeFirstResponder();
}

void TextField::draw(Painter& painter) {
  const Rect b = bounds();
  if (text_.empty()) {
    if (!placeholder_.empty()) {
      painter.drawText(placeholder_, b, font_, placeholderColor_, alignment_, 1, VerticalAlignment::kCenter);
    }
    return;
  }
  const std::string shown = shownText();
  const Font font = textFont();
  // While typing, a text wider than the field shows its end, where the typing
  // goes, instead of being cut with an ellipsis.
  if (editing_) {
    const double width = TextMeasure::singleLineWidth(shown, font);
    if (width > b.width) {
      painter.save();
      painter.clipRect(b);
      // A little spare width, so that rounding never wraps or cuts the line.
      painter.drawText(shown, Rect{b.maxX() - width, b.y, width + 4, b.height}, font, textColor_, TextAlign::kLeft, 1,
                       VerticalAlignment::kCenter);
      painter.restore();
      return;
    }
  }
  painter.drawText(shown, b, font, textColor_, alignment_, 1, VerticalAlignment::kCenter);
}

std::string TextField::shownText() const {
  if (!secure_) return text_;
  std::string dots;
  for (size_t i = 0; i < utf16Length(text_); ++i) dots += "\u2022";
  return dots;
}

Font TextField::textFont() const {
  Font font = font_;
  if (!adjustsFontSizeToFitWidth_ || text_.empty()) return font;
  const std::string shown = shownText();
  const double width = bounds().width;
  // A little spare width, so that rounding never cuts the fitted line.
  while (font.pointSize() - 0.5 >= minimumFontSize_ && font.pointSize() > 1 &&
         TextMeasure::singleLineWidth(shown, font) > width - 2) {
    font = font.withSize(font.pointSize() - 0.5);
  }
  return font;
}

void TextField::describe(std::vector<std::string>& fields) const {
  fields.push_back("text=\"" + (secure_ ? std::string(utf16Length(text_), '*') : text_) + "\"");
  if (!placeholder_.empty()) fields.push_back("placeholder=\"" + placeholder_ + "\"");
  if (editing_) fields.push_back("editing");
  Control::describe(fields);
}

TextView::TextView() { setOpaque(false); }
TextView::TextView(const Rect& frame) : TextView() { setFrame(frame); }

TextView::~TextView() {
  if (editing_) endEditingAtDestruction(this);
}

bool TextView::becomeFirstResponder() {
  if (editing_) return true;
  if (!editable_ || !window()) return false;
  if (shouldBeginEditing && !shouldBeginEditing(*this)) return false;
  if (!takeFocus(this)) return false;
  editing_ = true;
  window()->setFirstResponder(this);
  Keyboard::shared().responderDidBegin(this);
  if (didBeginEditing) didBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!editing_) return true;
  releaseFocus(this, editing_);
  if (didEndEditing) didEndEditing(*this);
  return true;
}

void TextView::replaceRange(TextRange range, std::string_view text) {
  if (!editing_) return;
  const std::string replacement(text);
  if (shouldChangeText && !shouldChangeText(*this, range, replacement)) return;
  text_ = replaced(text_, range, text);
  if (didChange) didChange(*this);
}

void TextView::insertText(std::string_view text) {
  typeByCharacter(text, [this](std::string_view key) { replaceRange({utf16Length(text_), 0}, key); });
}

void TextView::deleteBackward() {
  const size_t units = lastCharacterUnits(text_);
  if (units == 0) return;
  replaceRange({utf16Length(text_) - units, units}, "");
}

void TextView::touchesEnded(const Touch& touch) {
  if (editable_ && !editing_) {
    becomeFirstResponder();
    return;
  }
  View::touchesEnded(touch);
}

void TextView::draw(Painter& painter) {
  if (text_.empty()) return;
  painter.drawText(text_, bounds().insetBy(5, 8), font_, textColor_, alignment_);
}

void TextView::describe(std::vector<std::string>& fields) const {
  fields.push_back("text=\"" + text_ + "\"");
  if (editing_) fields.push_back("editing");
}

}  // namespace kit
