#include "travel/PXGuardianRequests.h"

#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestPath.h"
#include "core/storage/PXLiteStorage.h"
#include "travel/PXUserRelation.h"

namespace {

// Where the phone is by a recent fix of this run, as of that fix; no
// position without one.
kit::Value currentPosition() { return PXMoveContext::sharedInstance().recentPositionParameter(); }

}  // namespace

std::unique_ptr<PXGenericRequest> PXGuardianRequests::fetchUser(std::string_view userID) {
  return PXGenericRequest::create(PXRequestPath::fill("user/%@", userID), std::nullopt, {}, PXUserRelation::recordClass());
}

std::unique_ptr<PXGenericRequest> PXGuardianRequests::accept(std::string_view observerID) {
  return PXGenericRequest::create(PXRequestPath::fill("guardian/audit/%@", observerID),
                                  PXParams{{"pos", currentPosition()}, {"observer_id", std::string(observerID)}});
}

std::unique_ptr<PXGenericRequest> PXGuardianRequests::refuse(std::string_view observerID) {
  return PXGenericRequest::create(PXRequestPath::fill("guardian/deny/%@", observerID),
                                  PXParams{{"pos", currentPosition()}, {"user_id", std::string(observerID)}});
}

std::unique_ptr<PXGenericRequest> PXGuardianRequests::apply(std::string_view targetID, const std::string& nickname) {
  return PXGenericRequest::create(
      PXRequestPath::fill("guardian/apply/%@", targetID),
      PXParams{{"pos", currentPosition()}, {"target_id", std::string(targetID)}, {"nickname", nickname}});
}

std::optional<std::string> PXGuardianRequests::invitationOf(const PXGenericRequest& request) {
  const std::string& url = request.url();
  for (std::string_view answer : {"guardian/audit/", "guardian/deny/"}) {
    if (!url.starts_with(answer) || url.size() == answer.size()) continue;
    // The identity is the one who answers; unset, whoever is signed in now.
    const std::optional<PXGenericRequest::Identity>& who = request.identity();
    const std::string uid = who ? who->uid.value_or("") : PXLiteStorage::sharedInstance().user_id().value_or("");
    return uid + "/" + url.substr(answer.size());
  }
  return std::nullopt;
}

std::function<bool(const PXGenericRequest&)> PXGuardianRequests::sameInvitationAs(const PXGenericRequest& answer) {
  return [invitation = invitationOf(answer)](const PXGenericRequest& other) {
    return invitation && invitationOf(other) == invitation;
  };
}
