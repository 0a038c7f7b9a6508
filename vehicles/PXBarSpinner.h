#pragma once

#include <memory>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Controls.h"
#include "kit/gui/ViewController.h"

// The white spinner at the right end of the navigation bar: it lives in the
// navigation controller's view and its screen keeps it weakly.
class PXBarSpinner : public kit::ActivityIndicatorView {
 public:
  PXBarSpinner() : kit::ActivityIndicatorView(Style::kWhite) {}
  // Puts a spinning one on the screen's navigation controller; none without one.
  static kit::WeakPtr<PXBarSpinner> start(kit::ViewController& screen);
  kit::WeakPtr<PXBarSpinner> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  kit::WeakPtrFactory<PXBarSpinner> weakFactory_{this};  // Last member.
};
