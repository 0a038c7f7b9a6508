#pragma once

#include <memory>
#include <string>

#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/View.h"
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
// The name when it is not blank, else the phone when it is not, else "".
std::string displayName(const PXUser& user);

}  // namespace PXInvitationCardParts
