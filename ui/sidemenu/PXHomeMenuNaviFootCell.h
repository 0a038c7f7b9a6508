#pragma once

#include <memory>

#include "kit/gui/TableView.h"

namespace kit {
class ImageView;
}
class PXGenericRequest;

// A footer row with the signed-in user's guardian QR code, downloaded once
// into Documents/<user id> and read from there afterwards, above a help
// picture. Main thread only.
class PXHomeMenuNaviFootCell : public kit::TableViewCell {
 public:
  explicit PXHomeMenuNaviFootCell(std::string reuseIdentifier = "");
  ~PXHomeMenuNaviFootCell() override;

  kit::ImageView* qrCodeImageView() const { return qrCodeImageView_; }
  kit::ImageView* arrowImageView() const { return arrowImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  void loadQRCode();

  kit::ImageView* qrCodeImageView_ = nullptr;
  kit::ImageView* arrowImageView_ = nullptr;
  std::unique_ptr<PXGenericRequest> request_;
};
