#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/model/PXCriminalItem.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/ScrollView.h"
#include "ui/base/PXBaseViewController.h"

// "通缉详情": one wanted person as a card on a scrolling page, above a bottom
// bar whose "提供线索" opens the clue form. It shows at once what the record
// it was opened with holds, asks the server once for the full record
// ("warrant/<id>") and fills the page again from the answer. Failures are
// silent: the page keeps what it shows. Main thread only.
class PXReportDetailViewController : public PXBaseViewController, public PXRequestDelegate {
 public:
  static constexpr char kTitle[] = "通缉详情";
  static constexpr char kSupportClueTitle[] = "提供线索";
  static constexpr char kAvatarPlaceholder[] = "report_detail_avatar_default";
  // The level badge is turned 26 degrees anticlockwise.
  static constexpr double kBadgeAngle = -0.4537856;

  explicit PXReportDetailViewController(std::shared_ptr<PXCriminalItem> data);
  ~PXReportDetailViewController() override;

  void viewDidLoad() override;
  // Asks for the full record; the answer fills the page again.
  void getInfo();
  // Fills the page from the record (the second fill) and lays out its lower part again.
  void setViewWithData();
  void supportClueButtonClicked();

  // The record shown: the one given, then the server's once it has arrived.
  const std::shared_ptr<PXCriminalItem>& dataModel() const { return dataModel_; }
  // The server path of the record's detail: its id as one path segment.
  static std::string detailPath(const std::string& itemId);
  // The badge picture of a level code; empty for a code without one.
  static std::string levelImageName(std::optional<int64_t> rank);

  kit::ScrollView* scrollView() const { return scrollView_; }
  kit::View* supportClueView() const { return supportClueView_; }
  kit::Button* supportClueButton() const { return supportClueButton_; }
  kit::View* backgroundColorView() const { return backgroundColorView_; }
  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::ImageView* levelImageView() const { return levelImageView_; }
  kit::Label* nameLabel() const { return nameLabel_; }
  kit::Label* awardLabel() const { return awardLabel_; }
  kit::Label* criminalIDLabel() const { return criminalIDLabel_; }
  kit::Label* genderLabel() const { return genderLabel_; }
  kit::Label* birthdayLabel() const { return birthdayLabel_; }
  kit::Label* heightLabel() const { return heightLabel_; }
  kit::Label* birthPlaceLabel() const { return birthPlaceLabel_; }
  kit::Label* criminalDateLabel() const { return criminalDateLabel_; }
  kit::Label* bodyCharacterLabel() const { return bodyCharacterLabel_; }
  kit::Label* specialSymbolsLabel() const { return specialSymbolsLabel_; }
  kit::Label* criminalDescLabel() const { return criminalDescLabel_; }
  bool isLoading() const { return request_ && !request_->isFinished(); }

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

 private:
  void buildPage();
  void buildCard();
  // A labelled row at `y`: its title from `x`, its value label up to `valueEnd`.
  kit::Label* addRow(const std::string& title, double x, double y, double valueEnd);
  void addSeparator(double y);
  // The avatar from the record's picture, the placeholder meanwhile (or alone).
  void showAvatar(const std::string& url);
  // The bounty text, its label as wide as the text plus 26 points, centred.
  void showAward(int32_t award);
  void showDescription(const std::string& description);
  // The card's height from the description, then the page's content size.
  void layoutCard(bool secondFill);

  std::shared_ptr<PXCriminalItem> dataModel_;
  std::unique_ptr<PXGenericRequest> request_;
  kit::ScrollView* scrollView_ = nullptr;
  kit::View* supportClueView_ = nullptr;
  kit::Button* supportClueButton_ = nullptr;
  kit::View* backgroundColorView_ = nullptr;
  kit::ImageView* avatarImageView_ = nullptr;
  kit::ImageView* levelImageView_ = nullptr;
  kit::Label* nameLabel_ = nullptr;
  kit::Label* awardLabel_ = nullptr;
  kit::Label* criminalIDLabel_ = nullptr;
  kit::Label* genderLabel_ = nullptr;
  kit::Label* birthdayLabel_ = nullptr;
  kit::Label* heightLabel_ = nullptr;
  kit::Label* birthPlaceLabel_ = nullptr;
  kit::Label* criminalDateLabel_ = nullptr;
  kit::Label* bodyCharacterLabel_ = nullptr;
  kit::Label* specialSymbolsLabel_ = nullptr;
  kit::Label* criminalDescLabel_ = nullptr;
  kit::WeakPtrFactory<PXReportDetailViewController> weakFactory_{this};  // Last member.
};
