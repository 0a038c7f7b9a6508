#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Button.h"
#include "kit/gui/Window.h"

namespace kit {

// The system's alert (title, message, buttons) and action sheet (a column of
// buttons from the bottom), each in a window of alert level over a dimmed
// screen. Once shown, the system keeps it until a button is tapped or it is
// dismissed in code; then onClick and onDismiss hear the button's index
// (buttons are numbered in the order they were given, the cancel button
// first when there is one). Main thread only.
class SystemSheet {
 public:
  virtual ~SystemSheet();
  SystemSheet(const SystemSheet&) = delete;
  SystemSheet& operator=(const SystemSheet&) = delete;

  std::function<void(int buttonIndex)> onClick;
  std::function<void(int buttonIndex)> onDismiss;

  int tag = 0;
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  const std::string& buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  bool isVisible() const { return window_ != nullptr; }
  Window* window() const { return window_.get(); }
  Button* buttonAtIndex(int index) const;

  // Hands the sheet to the system, which shows it and keeps it while shown.
  static SystemSheet* show(std::unique_ptr<SystemSheet> sheet);
  void dismissWithClickedButtonIndex(int index, bool animated);
  // The sheets on screen now, oldest first.
  static std::vector<SystemSheet*> visibleSheets();

 protected:
  SystemSheet() = default;
  // The window the sheet shows in, made as it is shown: a plain one, unless a
  // subclass brings a window with rules of its own (for touches, or for when
  // it may be seen).
  virtual std::unique_ptr<Window> makeWindow() const;
  virtual void build(View& veil) = 0;
  void addButtonTitle(std::string title) { buttons_.push_back(std::move(title)); }
  Button* makeButton(View& parent, int index, const Rect& frame, Color color);

  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;

 private:
  void clicked(int index);

  std::unique_ptr<Window> window_;
  std::vector<Button*> buttonViews_;
};

class AlertView : public SystemSheet {
 public:
  // The cancel button (when not empty) is index 0, the others follow.
  AlertView(std::string title, std::string message, std::string cancelButtonTitle,
            std::vector<std::string> otherButtonTitles = {});
  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }

 protected:
  void build(View& veil) override;

 private:
  std::string title_;
  std::string message_;
};

class ActionSheet : public SystemSheet {
 public:
  // Order of indexes: the destructive button, the others, then cancel.
  ActionSheet(std::string title, std::string cancelButtonTitle, std::string destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles);
  const std::string& title() const { return title_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }

 protected:
  void build(View& veil) override;

 private:
  std::string title_;
  int destructiveIndex_ = -1;
};

}  // namespace kit
