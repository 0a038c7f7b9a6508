#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "identity/PXAntiFraudLookup.h"
#include "kit/gui/Button.h"
#include "kit/gui/Font.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "kit/gui/View.h"
#include "ui/base/PXBaseViewController.h"

// The look the two-screen fraud lookup shares: picture size, colours, the
// buttons' backgrounds and the small steps of its fades. Main thread only.
namespace PXAntiFraudStyle {

constexpr double kIconSize = 96;
constexpr double kFadeDuration = 0.5;
constexpr double kCrossFadeDuration = 0.25;
constexpr double kSlide = 50;
constexpr uint32_t kOfficialColor = 0xFFF26222;
constexpr uint32_t kNetworkColor = 0xFFF29722;
constexpr uint32_t kTextColor = 0xFF333333;
constexpr uint32_t kGreyText = 0xFF8E8E8E;
constexpr uint32_t kDarkGrey = 0xFF5C5C5E;
constexpr uint32_t kTipBackground = 0x8F000000;
constexpr uint32_t kBoxBorder = 0xFFD4D4D4;
constexpr uint32_t kDisabledTitle = 0x88FFFFFF;
// The count tag under the verdict: its height and the room either side of its text.
constexpr double kTagHeight = 22;
constexpr double kTagPadding = 12;
// Cap insets of the search button's and of the result buttons' backgrounds.
const kit::EdgeInsets kEntryCaps{15, 20, 15, 20};
const kit::EdgeInsets kResultCaps{20, 21.5, 20, 21.5};

// The lookup's title, title view and back item, a white clipping view with
// baseView hidden, and under baseView (so the error page covers it) a white
// content view named `name`, which is returned.
kit::View* setUpScreen(PXBaseViewController& screen, const std::string& name);
// The background picture's size: the screen's width, and its height at the picture's proportions.
kit::Size backgroundImageSize();

// A centred label in `font` and `color`, added to `parent`.
kit::Label* addLabel(kit::View& parent, kit::Font font, uint32_t color);
// The verdict's views, added to `parent` in this order: the status icon
// (safe) under the live icon (the warning, transparent), the number, its type
// and the count tag. The pictures' names go into `statusIconName` and `liveIconName`.
struct VerdictViews {
  kit::ImageView* statusIcon;
  kit::ImageView* liveIcon;
  kit::Label* phoneNumberLabel;
  kit::Label* phoneTypeLabel;
  kit::Label* tagLabel;
};
VerdictViews addVerdictViews(kit::View& parent, std::string& statusIconName, std::string& liveIconName);
// The tip label, added to `parent`: two lines of white text on a rounded
// background, hidden until a tip shows and letting touches through.
kit::Label* addTipLabel(kit::View& parent);
// A button with a white title on the `normal` / `pressed` pictures, added to `parent`.
kit::Button* addButton(kit::View& parent, const std::string& title, const char* normal, const char* pressed,
                       kit::EdgeInsets caps);
// The phone number box named `name`, added to `parent`: it takes at most the
// lookup's length of phone characters (a full box takes only deletions),
// Return closes the keyboard, and each edit keeps only phone characters, then
// calls `changed`.
kit::TextField* addNumberBox(kit::View& parent, const std::string& name, std::function<void()> changed);
// The green search button, calling `search` when tapped, added to `parent`.
// Its title fades while it is off; a tap on it then asks for a number and
// opens `box`.
kit::Button* addSearchButton(kit::View& parent, kit::TextField& box, std::function<void()> search);
// Gives `button` the `normal` / `pressed` pictures as stretched backgrounds.
void setBackgrounds(kit::Button& button, const char* normal, const char* pressed, kit::EdgeInsets caps);
// Dresses the result screen's report button to report the number (green) or,
// once this user has reported it, to withdraw the report (grey).
void setReportLook(kit::Button& button, bool withdraw);
// Shows `picture` in `icon` unless `name`, the picture it shows, is that already.
void setIcon(kit::ImageView& icon, std::string& name, const std::string& picture);
// The verdict's picture: the official mark, the network's warning, or safe.
const char* verdictPicture(bool official, bool network);
// Gives the count tag's text and border the colour `color`.
void setTagColor(kit::Label& tag, uint32_t color);
// The count tag's width for `text`, however many digits the count has.
double tagWidth(const std::string& text, const kit::Font& font);
// Writes `text` into the count tag and returns the tag's width for it.
double setTagText(kit::Label& tag, const std::string& text);
// A safe verdict's look, or the warning it turns into once this user reports
// the number: the live icon over the status icon, the reported type line and a
// count tag of one in the network's colour (its width into `tagWidth`).
void setSafeLook(kit::ImageView& statusIcon, kit::ImageView& liveIcon, kit::Label& type, kit::Label& tag,
                 double& tagWidth, bool warning);
// What a report by this user, or its withdrawal, changes on a verdict page.
struct MarkedPage {
  PXAntiFraudLookup& lookup;
  kit::ImageView& statusIcon;
  kit::ImageView& liveIcon;
  std::string& liveIconName;
  kit::Label& type;
  kit::Label& tag;
  double& tagWidth;
  double& buttonMargin;  // the report button's distance under the verdict
  std::function<void()> layout;
  std::function<void()> turnSafe;  // gives the page the safe verdict
};
// After a report (`reported`) or its withdrawal on a page showing `status`: a
// safe verdict cross-fades to the network's warning and back; another verdict
// counts the report in its tag, and the last report withdrawn leaves the
// number safe.
void markDone(const MarkedPage& page, const std::string& status, bool reported);
// Shows `text` on the tip label's dark background, and fades the tip out a
// second later unless a newer tip took its place. `currentTip` gives the
// screen's tip label then, or null once the screen is gone.
void showTip(kit::Label& tip, const std::string& text, std::function<kit::Label*()> currentTip);
// At the end of a half-turn of the searching flip: the next of its four states
// (`state` 0 to 3, then round again) and the horizontal scale `angle` the next
// half-turn ends at. The picture changes only while the icon is edge-on: to the
// warning on the way to state 1, back to safe on the way to state 3.
void nextHalfTurn(int& state, double& angle, kit::ImageView& icon, std::string& iconName);
// Moves the view's frame by `dy` points.
void slide(kit::View* view, double dy);
// The result's views rise into place from one slide below while they fade in.
void fadeInResult(std::initializer_list<kit::View*> views);

}  // namespace PXAntiFraudStyle
