#include "travel/PXGuardianRequests.h"

#include "core/kit/QKURL.h"
#include "core/move/PXMoveContext.h"
#include "travel/PXUserRelation.h"

namespace {

std::string currentPosition() { return PXMoveContext::sharedInstance().curr_pos().toJSONString(); }

}  // namespace

std::string PXGuardianRequests::path(std::string_view format, std::string_view userID) {
  std::string segment = qk_URLEncodedString(userID);
  // "." and ".." are dot segments an HTTP client may resolve away.
  if (segment == "." || segment == "..") {
    segment.clear();
    for (size_t i = 0; i < userID.size(); ++i) segment += "%2E";
  }
  std::string out(format);
  if (const size_t at = out.find("%@"); at != std::string::npos) out.replace(at, 2, segment);
  return out;
}

std::unique_ptr<PXGenericRequest> PXGuardianRequests::fetchUser(std::string_view userID) {
  return PXGenericRequest::create(path("user/%@", userID), std::nullopt, {}, PXUserRelation::recordClass());
}

std::unique_ptr<PXGenericRequest> PXGuardianRequests::accept(std::string_view observerID) {
  return PXGenericRequest::create(path("guardian/audit/%@", observerID),
                                  PXParams{{"pos", currentPosition()}, {"observer_id", std::string(observerID)}});
}

std::unique_ptr<PXGenericRequest> PXGuardianRequests::refuse(std::string_view observerID) {
  return PXGenericRequest::create(path("guardian/deny/%@", observerID),
                                  PXParams{{"pos", currentPosition()}, {"user_id", std::string(observerID)}});
}

std::unique_ptr<PXGenericRequest> PXGuardianRequests::apply(std::string_view targetID, const std::string& nickname) {
  return PXGenericRequest::create(
      path("guardian/apply/%@", targetID),
      PXParams{{"pos", currentPosition()}, {"target_id", std::string(targetID)}, {"nickname", nickname}});
}
