#pragma once

#include <string>
#include <vector>

#include "core/model/PXCluesItem.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "ui/views/PXTapImageView.h"

class PXReportMyClueTableViewCell;

class PXReportMyClueCellDelegate {
 public:
  // A picture of the row was tapped; `imageArray` holds the row's pictures in order.
  virtual void myClueCell(PXReportMyClueTableViewCell& /*cell*/, PXTapImageView& /*currentView*/,
                          const std::vector<PXTapImageView*>& /*imageArray*/) {}

 protected:
  ~PXReportMyClueCellDelegate() = default;
};

// One clue given on a wanted person: a grey strip with the time it was given,
// its text, and its pictures as squares in two columns, loaded from the
// server and cropped to fit. A reused row drops the pictures it showed
// before. Main thread only.
class PXReportMyClueTableViewCell : public kit::TableViewCell, public PXTapImageViewDelegate {
 public:
  static constexpr char kIdentifier[] = "CluesCellIdenfier";
  static constexpr char kImagePlaceholder[] = "report_image_default";
  static constexpr int kImageTagBase = 200;
  static constexpr double kTextTop = 52;

  PXReportMyClueTableViewCell();
  ~PXReportMyClueTableViewCell() override;

  kit::WeakPtr<PXReportMyClueCellDelegate> delegate;

  // Fills the row with `item` of the wanted person `criminalId`.
  void setData(const PXCluesItem& item, const std::string& criminalId);
  // The row's height for `item`, without a row.
  static double getHeight(const PXCluesItem& item, const std::string& criminalId);
  // The gap between pictures (5 pixels' worth of points per scale) and a picture's side, on this screen.
  static double pictureMargin();
  static double pictureSide();
  // "MM/dd HH:mm 参与了举报" in the device's zone; empty without a time.
  static std::string timeText(const PXCluesItem& item);
  // The picture `fileId` of the wanted person's clues on the current server,
  // with the signed-in user's id and token, every value percent-encoded.
  static std::string imageURL(const std::string& criminalId, const std::string& fileId);

  // PXTapImageViewDelegate:
  void tappedWithObject(PXTapImageView& view) override;

  kit::Label* timeLabel() const { return timeLabel_; }
  kit::Label* descLabel() const { return descLabel_; }
  const std::vector<PXTapImageView*>& imageViewArray() const { return imageViewArray_; }

 private:
  void createPlaceHolderView();

  kit::View* headerView_ = nullptr;
  kit::Label* timeLabel_ = nullptr;
  kit::Label* descLabel_ = nullptr;
  std::vector<PXTapImageView*> imageViewArray_;
  kit::WeakPtrFactory<PXReportMyClueTableViewCell> weakFactory_{this};  // Last member.
};
