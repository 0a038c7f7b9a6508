#include "kit/net/HttpTransfersOnTheirWay.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace kit {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<uint64_t, HttpTransferInFlight> transfers;
  uint64_t nextId = 1;
  // Read without the lock by the frequent "anything on its way?" check.
  std::atomic<size_t> count{0};
};

Registry& registry() {
  static Registry* const instance = new Registry;  // Never destroyed: transports may outlive statics.
  return *instance;
}

}  // namespace

std::vector<HttpTransferInFlight> httpTransfersOnTheirWay() {
  Registry& r = registry();
  if (r.count.load() == 0) return {};
  std::lock_guard lock(r.mutex);
  std::vector<HttpTransferInFlight> list;
  list.reserve(r.transfers.size());
  for (const auto& [id, transfer] : r.transfers) list.push_back(transfer);
  return list;
}

size_t httpTransfersOnTheirWayCount() { return registry().count.load(); }

HttpTransferOnItsWay::HttpTransferOnItsWay(const std::string& url) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  id_ = r.nextId++;
  r.transfers.emplace(id_, HttpTransferInFlight{id_, url, 0, 0});
  ++r.count;
}

HttpTransferOnItsWay::HttpTransferOnItsWay(HttpTransferOnItsWay&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

HttpTransferOnItsWay& HttpTransferOnItsWay::operator=(HttpTransferOnItsWay&& other) noexcept {
  if (this != &other) {
    arrived();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void HttpTransferOnItsWay::connected(int localPort, int serverPort) {
  if (id_ == 0) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.transfers.find(id_);
  if (it == r.transfers.end()) return;
  it->second.localPort = localPort;
  it->second.serverPort = serverPort;
}

void HttpTransferOnItsWay::arrived() {
  if (id_ == 0) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.transfers.erase(std::exchange(id_, 0)) > 0) --r.count;
}

}  // namespace kit
