#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/PXGenericRequest.h"

// The guardian requests that settle one relation with another user. Each
// puts the user id into its path as one percent-escaped segment, so an id
// read from a scanned code ("1/../x", "1?a=b") can only name a user, never
// another server path. "pos" is the phone's latest position stamped with the
// current time (only the time when no position is known). The caller sends:
// doGet for the fetch, doPost for the others.
struct PXGuardianRequests {
  // Where an answer to a guardian (audit, deny) waits in the retry store: with
  // the trips' ends, after the alarms and the trips' changes.
  static constexpr int kAnswerLevel = 2;

  // "user/<id>": the user with the relations, read as a PXUserRelation.
  static std::unique_ptr<PXGenericRequest> fetchUser(std::string_view userID);
  // "guardian/audit/<id>": lets the user who asked watch the signed-in user.
  static std::unique_ptr<PXGenericRequest> accept(std::string_view observerID);
  // "guardian/deny/<id>": refuses the user who asked.
  static std::unique_ptr<PXGenericRequest> refuse(std::string_view observerID);
  // The invitation an answer (audit or deny) settles, as the user who
  // answers it and the user who asked; nullopt for any other request. Two
  // answers with the same invitation answer the same question.
  static std::optional<std::string> invitationOf(const PXGenericRequest& request);
  // Picks the other answers to the invitation `answer` settles (nothing when
  // it is no answer): those a newer answer supersedes.
  static std::function<bool(const PXGenericRequest& other)> sameInvitationAs(const PXGenericRequest& answer);
  // "guardian/apply/<id>": asks to watch the user, under `nickname` as typed.
  static std::unique_ptr<PXGenericRequest> apply(std::string_view targetID, const std::string& nickname);
};
