#include "kit/net/testing/HeldRequest.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

namespace kit::testing {
namespace {

struct Held {
  std::mutex mutex;
  // (client port, server port) of each held request's connection.
  std::multiset<std::pair<int, int>> connections;
};

Held& held() {
  static Held* const instance = new Held;  // Never destroyed: servers' threads may outlive statics.
  return *instance;
}

}  // namespace

HeldRequest::HeldRequest(int clientPort, int serverPort) : clientPort_(clientPort), serverPort_(serverPort) {
  std::lock_guard lock(held().mutex);
  held().connections.emplace(clientPort_, serverPort_);
}

HeldRequest::~HeldRequest() {
  std::lock_guard lock(held().mutex);
  auto it = held().connections.find({clientPort_, serverPort_});
  if (it != held().connections.end()) held().connections.erase(it);
}

size_t HeldRequest::count() {
  std::lock_guard lock(held().mutex);
  return held().connections.size();
}

std::vector<HttpTransferInFlight> transfersNotHeld() {
  std::vector<HttpTransferInFlight> transfers = httpTransfersOnTheirWay();
  if (transfers.empty()) return transfers;
  std::lock_guard lock(held().mutex);
  // A transfer not yet connected has no request any server could hold.
  std::erase_if(transfers, [](const HttpTransferInFlight& t) {
    return t.localPort != 0 && held().connections.contains({t.localPort, t.serverPort});
  });
  return transfers;
}

bool onlyHeldTransfersInFlight() {
  return httpTransfersOnTheirWayCount() == 0 || transfersNotHeld().empty();
}

}  // namespace kit::testing
