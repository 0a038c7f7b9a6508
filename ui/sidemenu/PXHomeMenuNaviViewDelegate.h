#pragma once

#include "kit/gui/TableView.h"

class PXHomeMenuNaviView;

// Hears the menu: a chosen row (row 4 is the about button) and a profile edit.
class PXHomeMenuNaviViewDelegate {
 public:
  virtual void didSelectTableViewCell(PXHomeMenuNaviView& /*view*/, kit::IndexPath /*indexPath*/) {}
  virtual void didEditProfileView(PXHomeMenuNaviView& /*view*/) {}

 protected:
  ~PXHomeMenuNaviViewDelegate() = default;
};
