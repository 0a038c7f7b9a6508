#pragma once

// What the conversation panel tells its owner about showing and closing.
// Every method is optional; the panel holds its owner weakly.
class PXMoveCarCommentViewDelegate {
 public:
  // The user tapped the strip above the panel's body: the owner fades its
  // backdrop and then calls hideViewAnimation().
  virtual void hideViewAnimationStarted() {}
  // The body has slid out; the owner hides the panel.
  virtual void hideViewAnimaitonFinished() {}
  // The body has slid in; notices now make the panel fetch.
  virtual void showViewAnimationFinished() {}

 protected:
  ~PXMoveCarCommentViewDelegate() = default;
};
