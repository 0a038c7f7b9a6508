#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/base/Value.h"
#include "kit/gui/Control.h"
#include "kit/gui/Text.h"
#include "kit/gui/TextInput.h"

namespace kit {

enum class ClearButtonMode { kNever, kWhileEditing, kUnlessEditing, kAlways };

// One line of editable text. Focus follows the platform: becoming first
// responder asks shouldBeginEditing, resigns the window's previous responder
// and shows the keyboard; typing goes through shouldChangeCharacters (range
// in UTF-16 units, an empty replacement deletes) and, when allowed, changes
// the text, sends kEditingChanged and posts "UITextFieldTextDidChangeNotification"
// (never for setText). The callbacks stand in for the platform's delegate.
class TextField : public Control, public TextInput {
 public:
  static constexpr const char* kTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

  TextField();
  explicit TextField(const Rect& frame);
  ~TextField() override;

  std::function<bool(TextField&)> shouldBeginEditing;
  std::function<void(TextField&)> didBeginEditing;
  std::function<bool(TextField&)> shouldEndEditing;
  std::function<void(TextField&)> didEndEditing;
  std::function<bool(TextField&, TextRange range, const std::string& replacement)> shouldChangeCharacters;
  std::function<bool(TextField&)> shouldClear;
  std::function<bool(TextField&)> shouldReturn;
  // Drops every callback above: a screen whose view outlives it during
  // teardown calls this so its fields never call back into a gone screen.
  void clearCallbacks();

  const std::string& text() const { return text_; }
  void setText(std::string text);  // no events, no notification
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
  Color placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(Color color) { placeholderColor_ = color; }
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  TextAlign textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlign alignment) { alignment_ = alignment; }
  // A text wider than the field is drawn in a smaller font, down to the
  // minimum size, rather than cut; the placeholder keeps the font.
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSizeToFitWidth_ = adjusts; }
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size) { minimumFontSize_ = size; }
  // The font the text is drawn in now: font(), or smaller to fit.
  Font textFont() const;

  KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool on) { enablesReturnKeyAutomatically_ = on; }
  KeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
  void setKeyboardAppearance(KeyboardAppearance appearance) { keyboardAppearance_ = appearance; }
  AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(AutocapitalizationType type) { autocapitalization_ = type; }
  ClearButtonMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(ClearButtonMode mode) { clearButtonMode_ = mode; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) { secure_ = secure; }

  bool isEditing() const { return editing_; }
  // Whether the return key can be pressed now.
  bool isReturnKeyEnabled() const { return !enablesReturnKeyAutomatically_ || !text_.empty(); }
  // The clear button, when the mode shows it now: clears through shouldClear.
  bool isClearButtonVisible() const;
  void tapClearButton();

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override { return editing_; }

  // TextInput:
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void replaceRange(TextRange range, std::string_view text) override;
  void returnKey() override;

  // The notification object naming this field (compare with a notification's object).
  Value notificationObject() const;

  void touchesEnded(const Touch& touch) override;
  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  void applyEdit(TextRange range, std::string_view replacement);
  // The text as drawn: bullets for a secure entry.
  std::string shownText() const;

  std::string text_;
  std::string placeholder_;
  Color placeholderColor_ = Color::fromRGB(0xC7C7CD);
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlign alignment_ = TextAlign::kLeft;
  KeyboardType keyboardType_ = KeyboardType::kDefault;
  ReturnKeyType returnKeyType_ = ReturnKeyType::kDefault;
  bool enablesReturnKeyAutomatically_ = false;
  KeyboardAppearance keyboardAppearance_ = KeyboardAppearance::kDefault;
  AutocapitalizationType autocapitalization_ = AutocapitalizationType::kSentences;
  ClearButtonMode clearButtonMode_ = ClearButtonMode::kNever;
  bool secure_ = false;
  bool editing_ = false;
  bool adjustsFontSizeToFitWidth_ = false;
  double minimumFontSize_ = 0;
};

// Several lines of editable text (a text view): the same focus and typing
// model, with shouldChangeText and didChange in place of the field's events;
// the return key types a line break.
class TextView : public View, public TextInput {
 public:
  TextView();
  explicit TextView(const Rect& frame);
  ~TextView() override;

  std::function<bool(TextView&)> shouldBeginEditing;
  std::function<void(TextView&)> didBeginEditing;
  std::function<void(TextView&)> didEndEditing;
  std::function<bool(TextView&, TextRange range, const std::string& replacement)> shouldChangeText;
  std::function<void(TextView&)> didChange;

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  TextAlign textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlign alignment) { alignment_ = alignment; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  KeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
  void setKeyboardAppearance(KeyboardAppearance appearance) { keyboardAppearance_ = appearance; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override { return editing_; }

  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void replaceRange(TextRange range, std::string_view text) override;
  void returnKey() override { insertText("\n"); }

  void touchesEnded(const Touch& touch) override;
  void draw(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  std::string text_;
  Font font_ = Font::system(12);
  Color textColor_ = Color::black();
  TextAlign alignment_ = TextAlign::kLeft;
  bool editable_ = true;
  bool editing_ = false;
  KeyboardAppearance keyboardAppearance_ = KeyboardAppearance::kDefault;
  ReturnKeyType returnKeyType_ = ReturnKeyType::kDefault;
};

}  // namespace kit
