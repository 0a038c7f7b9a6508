#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "kit/base/NotificationCenter.h"

// The two calls that tell the application server about this phone: the
// device registration ("v2/common/pinit", after every push registration
// answer) and the activation call ("common/active", on every activation),
// whose answer updates the settings store and is announced as
// "UPGRADE_NOTIFICATION", "NEW_MESSAGE" and "GET_LATEST_MOVE_ID". At most one
// call of each kind is in flight: a new one cancels the old. Main thread only.
class PXCommonRemoteService {
 public:
  static PXCommonRemoteService& sharedInstance();

  PXCommonRemoteService();
  ~PXCommonRemoteService();
  PXCommonRemoteService(const PXCommonRemoteService&) = delete;
  PXCommonRemoteService& operator=(const PXCommonRemoteService&) = delete;

  void initRequest();
  void activeRequest();
  // Going to the background tells the server nothing.
  void deActiveRequest() {}

  // "2.1.4" gives 20104: the first three parts weighted 10000, 100 and 1.
  static int longVersion(const std::optional<std::string>& version);

  const PXGenericRequest* activeRequestForTesting() const { return activeRequest_.get(); }

 private:
  // `forSignedInPerson`: the activation was sent as the person signed in now.
  // `askedDuring`: the trip this phone ran when it was sent (0: none).
  void didActivate(const kit::Value& data, bool forSignedInPerson, int32_t askedDuring);

  std::unique_ptr<PXGenericRequest> initRequest_;
  std::unique_ptr<PXGenericRequest> activeRequest_;
  std::vector<kit::ObserverToken> observers_;
};
