#include "ui/sidemenu/PXHomeMenuNaviFootCell.h"

#include "core/net/PXGenericRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"

namespace {

// The user id names a file in Documents: only a plain name may.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

PXHomeMenuNaviFootCell::PXHomeMenuNaviFootCell(std::string reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, std::move(reuseIdentifier)) {
  setBackgroundColor(kit::Color::clear());
  contentView()->setBackgroundColor(kit::Color::clear());
  auto qr = std::make_unique<kit::ImageView>();
  qr->setBackgroundColor(kit::Color::clear());
  qrCodeImageView_ = contentView()->addSubview(std::move(qr));
  arrowImageView_ = contentView()->addSubview(
      std::make_unique<kit::ImageView>(kit::ImageLibrary::shared().named("home_menu_qrcode_help.png")));
  loadQRCode();
}

PXHomeMenuNaviFootCell::~PXHomeMenuNaviFootCell() = default;

void PXHomeMenuNaviFootCell::loadQRCode() {
  const std::string userId = PXLiteStorage::sharedInstance().user_id().value_or("");
  if (!isPlainFileName(userId)) return;
  const std::string path = kit::AppContext::current().sandbox().documentsPath() + "/" + userId;
  if (kit::Image stored = kit::Image::fromFile(path)) {
    qrCodeImageView_->setImage(stored);
    return;
  }
  request_ = PXGenericRequest::create("guardian/qrcode?test=1");
  // Safe: request_ is a member; destroying it cancels the request.
  request_->onSuccess = [this](const PXResult& result) {
    if (kit::Image downloaded = kit::Image::fromFile(result.value().stringValue())) {
      qrCodeImageView_->setImage(downloaded);
    }
  };
  request_->doDownloadFile(path, true);
}

void PXHomeMenuNaviFootCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  const double h = bounds().height;
  const double x = (w - 86) / 2;
  qrCodeImageView_->setFrame({x, h - 165, 90, 90});
  arrowImageView_->setFrame({x, qrCodeImageView_->frame().maxY() + 8, 86, 55});
}
