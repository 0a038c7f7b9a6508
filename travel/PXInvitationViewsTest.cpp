#include "travel/PXInvitationViews.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"
#include "travel/PXRelationViews.h"

namespace {

PXUserRelation relation(const std::string& name, const std::string& phone, int target, int observer) {
  PXUserRelation r;
  r.user_info.emplace();
  r.user_info->user_name = name;
  r.user_info->user_phone = phone;
  r.relation.emplace();
  r.relation->target_status = target;
  r.relation->observer_status = observer;
  return r;
}

TEST(PXInvitationViewsTest, ShowsTheNameOrThePhone) {
  kit::testing::TestEnvironment env;
  struct Case {
    const char* name;
    const char* phone;
    const char* shown;
  };
  const Case kCases[] = {{"小王", "13800138000", "小王"}, {"  ", "13800138000", "13800138000"}, {"", "", ""}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    PXInvitationViews card(kit::Rect(15, 14, 290, PXInvitationViews::kHeight));
    card.setData(relation(c.name, c.phone, 0, 0), true);
    EXPECT_EQ(card.userNameLabel()->text(), c.shown);
    // The gender mark stands 10 points after the end of the name centred in the 290-point card.
    const double n = card.userNameLabel()->sizeThatFits({1e6, 1e6}).width;
    EXPECT_NEAR(card.genderImageView()->frame().x, 145 + n / 2 + 10, 0.5);  // n is rounded up
    EXPECT_FALSE(card.genderImageView()->isHidden());
  }
  // Two ideographs of the 13-point name font.
  PXInvitationViews named(kit::Rect(0, 0, 290, PXInvitationViews::kHeight));
  named.setData(relation("小王", "", 0, 0), true);
  EXPECT_DOUBLE_EQ(named.genderImageView()->frame().x, 145 + 13 + 10);
  PXInvitationViews empty(kit::Rect(0, 0, 290, PXInvitationViews::kHeight));
  empty.setData(PXUserRelation(), false);
  EXPECT_EQ(empty.contentLabel()->text(), "");
}

TEST(PXRelationViewsTest, TheTrackButtonFollowsWhoWatchesWhom) {
  kit::testing::TestEnvironment env;
  struct Step {
    int target;
    int observer;
    bool hidden;
  };
  // One card refilled in turn: statuses below 2 leave the button as it was.
  const Step kSteps[] = {{0, 0, false}, {1, 2, true}, {0, 1, true}, {2, 2, false}, {2, 0, false}};
  PXRelationViews card(kit::Rect(15, 14, 290, PXRelationViews::kHeight));
  for (const Step& step : kSteps) {
    SCOPED_TRACE(testing::Message() << step.target << "/" << step.observer);
    card.setData(relation("小王", "", step.target, step.observer), true);
    EXPECT_EQ(card.trackButton()->isHidden(), step.hidden);
  }
}

// A name too long for one line shows whole on two.
TEST(PXRelationViewsTest, ALongNameWrapsOntoASecondLine) {
  kit::testing::TestEnvironment env;
  PXRelationViews card(kit::Rect(15, 14, 290, PXRelationViews::kHeight));
  card.setData(relation("欧阳长名字的用户王小明欧阳长名字的用户王小明", "", 2, 2), true);
  const kit::Label* name = card.targetUserNameLabel();
  const kit::Size needed = name->sizeThatFits({name->frame().width, 1e6});
  EXPECT_GT(needed.height, 1.5 * name->font().lineHeight());
  EXPECT_LE(needed.height, name->frame().height);
  EXPECT_EQ(name->frame().y, 111);
}

}  // namespace
