#pragma once

#include <chrono>
#include <cstddef>

namespace kit::testing {

// A request a test server has received and holds on purpose (a stalled path,
// a delayed answer, the pause between two bytes of a trickle, an address that
// takes the request and never answers), for as long as this object lives.
// Moving virtual time waits for every transfer on its way
// (httpTransfersOnTheirWay()) but for held ones, so a client time-out
// in a test can only fire for a request a server really holds. Any thread;
// the server makes one when it starts holding and destroys it when it lets go
// (or when the client has gone away).
//
//   std::optional<kit::testing::HeldRequest> held;
//   held.emplace();          // on the server's thread, the request received
//   ... wait for the release ...
//   held.reset();            // answering now: on its way again
class HeldRequest {
 public:
  HeldRequest();
  ~HeldRequest();
  HeldRequest(const HeldRequest&) = delete;
  HeldRequest& operator=(const HeldRequest&) = delete;

  // Requests held right now, by every server of the process.
  static size_t count();
};

// Waits (real time, virtual time standing still) until every transfer on its
// way has its outcome posted to the main loop or is held by its server; true
// then, false when `realTimeout` passed first. Does not run the main loop.
bool waitForTransfersOnTheirWay(std::chrono::milliseconds realTimeout);

// True when no transfer is on its way but held ones.
bool onlyHeldTransfersInFlight();

}  // namespace kit::testing
