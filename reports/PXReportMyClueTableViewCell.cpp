#include "reports/PXReportMyClueTableViewCell.h"

#include <cmath>

#include "core/PXBuildConstants.h"
#include "core/kit/PXImageResizing.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKDateFormatter.h"
#include "core/kit/QKString.h"
#include "core/kit/QKURL.h"
#include "core/net/PXRequestPath.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Screen.h"

namespace {

constexpr double kStripHeight = 37;

kit::AttributedString clueText(const std::string& text) {
  kit::AttributedString attributed(qk_isBlank(text) ? std::string() : text, kit::Font::system(16),
                                   kit::Color::fromARGB(0xFF5C5C5E));
  attributed.lineSpacing = 2;
  return attributed;
}

double screenWidth() { return kit::Screen::main().bounds().width; }

double textHeight(const std::string& text) {
  return sizeWithConstrainedToSize(clueText(text), {screenWidth() - 20, 0}).height;
}

bool showsPictures(const PXCluesItem& item, const std::string& criminalId) {
  return !qk_isBlank(criminalId) && !item.imgs.empty();
}

kit::View* addLine(kit::View& parent, double y) {
  auto line = std::make_unique<kit::View>(kit::Rect{0, y, screenWidth(), 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFBCBCBC));
  return parent.addSubview(std::move(line));
}

}  // namespace

PXReportMyClueTableViewCell::PXReportMyClueTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setBackgroundColor(kit::Color::white());
  contentView()->setBackgroundColor(kit::Color::white());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  createPlaceHolderView();
}

PXReportMyClueTableViewCell::~PXReportMyClueTableViewCell() = default;

void PXReportMyClueTableViewCell::createPlaceHolderView() {
  const double W = screenWidth();
  auto strip = std::make_unique<kit::View>(kit::Rect{0, 0, W, kStripHeight});
  strip->setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  headerView_ = contentView()->addSubview(std::move(strip));
  addLine(*headerView_, 0);
  addLine(*headerView_, kStripHeight - 1 / kit::Screen::main().scale());
  auto time = std::make_unique<kit::Label>(kit::Rect{10, 0, W - 20, kStripHeight});
  time->setFont(kit::Font::system(12));
  time->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  time->setName("timeLabel");
  timeLabel_ = headerView_->addSubview(std::move(time));
  auto text = std::make_unique<kit::Label>(kit::Rect{10, kTextTop, W - 20, 0});
  text->setNumberOfLines(0);
  text->setVerticalAlignment(kit::VerticalAlignment::kTop);
  text->setName("descLabel");
  descLabel_ = contentView()->addSubview(std::move(text));
}

double PXReportMyClueTableViewCell::pictureMargin() { return 5 * kit::Screen::main().scale(); }

double PXReportMyClueTableViewCell::pictureSide() { return 2 * (screenWidth() - 3 * pictureMargin()) / 5; }

std::string PXReportMyClueTableViewCell::timeText(const PXCluesItem& item) {
  if (!item.pos || item.pos->time <= 0) return {};
  static const QKDateFormatter formatter("MM/dd HH:mm");
  return formatter.stringFromDate(kit::Time::fromSecondsSince1970(item.pos->time)) + " 参与了举报";
}

std::string PXReportMyClueTableViewCell::imageURL(const std::string& criminalId, const std::string& fileId) {
  const PXLiteStorage& storage = PXLiteStorage::sharedInstance();
  std::string base = storage.domain_server();
  if (base.empty() || base.back() != '/') base += '/';
  return base + "warrant/" + PXRequestPath::segment(criminalId) + "/file/" + PXRequestPath::segment(fileId) +
         "?uid=" + qk_URLEncodedString(storage.user_id().value_or("")) +
         "&token=" + qk_URLEncodedString(storage.token().value_or("")) +
         "&version=" + qk_URLEncodedString(kPXShortVersion);
}

double PXReportMyClueTableViewCell::getHeight(const PXCluesItem& item, const std::string& criminalId) {
  double height = textHeight(item.text) + kTextTop + 10;
  if (showsPictures(item, criminalId)) {
    const double rows = std::ceil(static_cast<double>(item.imgs.size()) / 2);
    height += (pictureMargin() + pictureSide()) * rows;
  }
  return height;
}

void PXReportMyClueTableViewCell::setData(const PXCluesItem& item, const std::string& criminalId) {
  timeLabel_->setText(timeText(item));
  descLabel_->setAttributedText(clueText(item.text));
  kit::Rect frame = descLabel_->frame();
  frame.height = textHeight(item.text);
  descLabel_->setFrame(frame);

  // A reused row drops the pictures of the clue it showed before.
  for (PXTapImageView* old : imageViewArray_) old->removeFromSuperview();
  imageViewArray_.clear();
  if (!showsPictures(item, criminalId)) return;
  const double m = pictureMargin();
  const double s = pictureSide();
  for (size_t i = 0; i < item.imgs.size(); ++i) {
    auto picture = std::make_unique<PXTapImageView>(
        kit::Rect{m + (m + s) * static_cast<double>(i % 2), frame.maxY() + 10 + (m + s) * static_cast<double>(i / 2),
                  s, s});
    picture->setTag(kImageTagBase + static_cast<int>(i));
    picture->t_delegate = weakFactory_.weakPtr();
    PXTapImageView* view = contentView()->addSubview(std::move(picture));
    imageViewArray_.push_back(view);
    // Safe: the load belongs to the picture view; a dropped load tells nothing.
    view->setImageWithURL(imageURL(criminalId, item.imgs[i]), kit::Image::named(kImagePlaceholder),
                          [view, s](const kit::Image& image, kit::ImageCacheType) {
                            view->setImage(image ? PXImageResizing::cutToResize(image, {s, s}) : kit::Image());
                          });
  }
}

void PXReportMyClueTableViewCell::tappedWithObject(PXTapImageView& view) {
  if (PXReportMyClueCellDelegate* target = delegate.get()) target->myClueCell(*this, view, imageViewArray_);
}
