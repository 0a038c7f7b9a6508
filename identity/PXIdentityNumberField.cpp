#include "identity/PXIdentityNumberField.h"

#include <algorithm>

#include "kit/gui/TextInput.h"
#include "kit/gui/Window.h"

void PXIdentityNumberField::attach(kit::TextField& field) {
  lastNumberLength_ = static_cast<int64_t>(kit::utf16Length(field.text()));
  field.shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range, const std::string& replacement) {
    return shouldChange(f, range, replacement);
  };
  field.shouldReturn = [](kit::TextField& f) {
    f.resignFirstResponder();
    return false;
  };
  field.didBeginEditing = [](kit::TextField& editing) {
    // An alert window may still be key: the keyboard follows the key window.
    if (kit::Window* window = editing.window(); window && !window->isKeyWindow()) window->makeKeyAndVisible();
  };
  // Edits only change the text while the field is being edited, so this runs exactly then.
  field.addAction(kit::ControlEvent::kEditingChanged,
                  [this, &field](kit::Control&) { textDidChange(field); });
}

std::string PXIdentityNumberField::numberWithoutBlanks(const std::string& text) {
  std::string number = text;
  number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
  return number;
}

bool PXIdentityNumberField::shouldChange(kit::TextField& field, kit::TextRange range, const std::string& replacement) {
  if (replacement == "\n") {
    field.resignFirstResponder();
    return false;
  }
  if (kit::utf16Length(field.text()) >= kMaxLength && !replacement.empty()) return false;
  if (std::any_of(replacement.begin(), replacement.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    std::string upper = replacement;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const std::string& text = field.text();
    const size_t begin = kit::utf8OffsetForUtf16(text, range.location);
    const size_t end = kit::utf8OffsetForUtf16(text, range.location + range.length);
    field.setText(text.substr(0, begin) + upper + text.substr(end));
    textDidChange(field);
    return false;
  }
  return true;
}

void PXIdentityNumberField::textDidChange(kit::TextField& field) {
  const auto length = static_cast<int64_t>(kit::utf16Length(field.text()));
  if (length > lastNumberLength_ && (length == 6 || length == 11 || length == 16)) {
    field.setText(field.text() + " ");
  }
  lastNumberLength_ = length;
}
