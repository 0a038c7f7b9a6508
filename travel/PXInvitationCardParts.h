#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/gui/Button.h"
#include "kit/gui/Font.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/View.h"
#include "kit/gui/Window.h"
#include "travel/PXUserRelation.h"

// What the invitation and relation cards share: the background, the round
// avatar, the green and grey buttons, and the name shown for a user.
namespace PXInvitationCardParts {

inline constexpr char kMaleAvatar[] = "login_avatar_male";
inline constexpr char kFemaleAvatar[] = "login_avatar_female";
inline constexpr char kMaleGender[] = "invite_gender_male";
inline constexpr char kFemaleGender[] = "invite_gender_female";

// An empty image view with that frame.
std::unique_ptr<kit::ImageView> imageViewWithFrame(kit::Rect frame);
// The background picture over the whole card.
kit::ImageView* addBackground(kit::View& card);
// The 70 x 70 round avatar centred across the card at y 25.
kit::ImageView* addAvatar(kit::View& card);
// A 40 points high button at (45, y), 90 narrower than the card.
kit::Button* addButton(kit::View& card, double y, bool green);
// The parts of a card in a window of its own over a dark veil.
struct ModalCard {
  std::unique_ptr<kit::Window> window;  // full screen, hidden
  kit::Control* veil = nullptr;         // clear, over the whole window
  kit::View* card = nullptr;            // on the veil, opaque white, corner radius 5, clipping
};
// A tap on the veil outside the card runs `tappedOutside`, which must not
// outlive what it points to (the window's owner). The window gives way to the
// alarm (PXAlarmYieldingWindow). The card is opaque: its
// texts sit over codes, pictures and icons that must not show through them.
ModalCard makeModalCard(double level, const std::string& name, std::function<void()> tappedOutside);
// The name when it is not blank, else the phone when it is not, else "".
std::string displayName(const PXUser& user);
// The height of a card's name label: 34 points, or two lines of `font` where
// those need more, so that a long name wraps onto a second line instead of
// being cut to one.
double nameLabelHeight(const kit::Font& font);

}  // namespace PXInvitationCardParts
