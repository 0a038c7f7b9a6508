#pragma once

#include <memory>

#include "kit/gui/ViewController.h"

// Puts `child` over the whole of `parent`'s view as its child screen; the
// child appears now when the parent is shown, and with it later.
template <typename T>
T* PXEmbedChildScreen(kit::ViewController& parent, std::unique_ptr<T> child) {
  const bool visible = parent.isVisible();
  T* shown = parent.addChildViewController(std::move(child));
  shown->view()->setFrame(parent.view()->bounds());
  if (visible) shown->beginAppearanceTransition(true, false);
  shown->attachView(parent.view(), parent.view()->subviews().size());
  if (visible) shown->endAppearanceTransition();
  return shown;
}
