#include "kit/net/testing/HeldRequest.h"

#include <atomic>
#include <thread>

#include "kit/net/HttpTransfersOnTheirWay.h"

namespace kit::testing {
namespace {

std::atomic<size_t> heldRequests{0};

}  // namespace

HeldRequest::HeldRequest() { ++heldRequests; }
HeldRequest::~HeldRequest() { --heldRequests; }

size_t HeldRequest::count() { return heldRequests.load(); }

bool onlyHeldTransfersInFlight() { return httpTransfersOnTheirWay() <= HeldRequest::count(); }

bool waitForTransfersOnTheirWay(std::chrono::milliseconds realTimeout) {
  if (onlyHeldTransfersInFlight()) return true;
  // Polled: the transport pays nothing for a waiter it does not know of, and
  // a reply on loopback arrives in well under a millisecond of a free CPU.
  const auto until = std::chrono::steady_clock::now() + realTimeout;
  while (!onlyHeldTransfersInFlight()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace kit::testing
