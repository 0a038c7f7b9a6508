#pragma once

#include <memory>
#include <string>

#include "kit/gui/Label.h"

namespace kit {

class CopyableLabel;

// What a copyable label asks before it offers its copy menu. Both optional:
// the defaults copy the label's text and point the menu at its bounds.
class CopyableLabelDelegate {
 public:
  virtual std::string stringToCopyForCopyableLabel(CopyableLabel& label);
  virtual Rect copyMenuTargetRectInCopyableLabelCoordinates(CopyableLabel& label);

 protected:
  ~CopyableLabelDelegate() = default;
};

// A label that a long press offers to copy: the copy menu ("拷贝") points at
// it, and its item puts the text on the general pasteboard. The delegate is a
// plain pointer: its owner owns this label too. Main thread only.
class CopyableLabel : public Label {
 public:
  CopyableLabel();
  explicit CopyableLabel(const Rect& frame);
  ~CopyableLabel() override;

  CopyableLabelDelegate* copyableLabelDelegate() const { return delegate_; }
  void setCopyableLabelDelegate(CopyableLabelDelegate* delegate) { delegate_ = delegate; }
  bool isCopyingEnabled() const { return copyingEnabled_; }
  void setCopyingEnabled(bool enabled);

  // The long press: shows the copy menu.
  void showCopyMenu();
  // The menu's item: the text to copy goes to the general pasteboard.
  void copy();

 private:
  void setUp();

  CopyableLabelDelegate* delegate_ = nullptr;
  bool copyingEnabled_ = true;
  // Watched by the menu's item, which may outlive this label.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kit
