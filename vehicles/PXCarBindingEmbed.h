#pragma once

#include <memory>

#include "kit/gui/ViewController.h"

// Puts `child` over the whole of `parent`'s view as its child screen. The
// child appears with the parent: now when the parent is shown, along with it
// when the parent is still coming in (its view already in a window), and with
// it later otherwise. A child that never appears would keep its bar picture
// empty, leaving the white bar titles on the child's pale background.
template <typename T>
T* PXEmbedChildScreen(kit::ViewController& parent, std::unique_ptr<T> child) {
  const bool visible = parent.isVisible();
  const bool coming = !visible && parent.view()->window() != nullptr;
  T* shown = parent.addChildViewController(std::move(child));
  shown->view()->setFrame(parent.view()->bounds());
  if (visible || coming) shown->beginAppearanceTransition(true, false);
  shown->attachView(parent.view(), parent.view()->subviews().size());
  if (visible) shown->endAppearanceTransition();
  return shown;
}

// Back after a memory warning took `parent`'s view (and the child's with it):
// puts the child embedded before over the parent's new view again.
inline void PXReattachChildScreen(kit::ViewController& parent, kit::ViewController& child) {
  child.view()->setFrame(parent.view()->bounds());
  child.attachView(parent.view(), parent.view()->subviews().size());
}
