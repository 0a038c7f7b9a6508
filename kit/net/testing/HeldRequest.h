#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "kit/net/HttpTransfersOnTheirWay.h"

namespace kit::testing {

// A request a test server has received and holds on purpose (a stalled path,
// a delayed answer, the pause between two bytes of a trickle, an address that
// takes the request and never answers), for as long as this object lives.
// It marks the transfer itself, by the ports of the connection the request
// came on: moving virtual time waits for every transfer on its way
// (httpTransfersOnTheirWay()) but for the ones marked held, so a client
// time-out in a test can only fire for a request a server really holds, and a
// held request never stands in for another transfer (one whose client gave
// up, or one from a client that is no transfer of this process). Any thread;
// the server makes one when it starts holding and destroys it when it lets go
// (or when the client has gone away).
//
//   std::optional<kit::testing::HeldRequest> held;
//   held.emplace(request.remote_port, request.local_port);  // on the server's thread
//   ... wait for the release ...
//   held.reset();            // answering now: on its way again
class HeldRequest {
 public:
  // The ports of the request's connection: the client's and the server's.
  HeldRequest(int clientPort, int serverPort);
  ~HeldRequest();
  HeldRequest(const HeldRequest&) = delete;
  HeldRequest& operator=(const HeldRequest&) = delete;

  // Requests held right now, by every server of the process.
  static size_t count();

 private:
  int clientPort_;
  int serverPort_;
};

// The transfers on their way whose request no server holds: those a test
// waits for before it moves virtual time.
std::vector<HttpTransferInFlight> transfersNotHeld();

// True when every transfer on its way is held by its server.
bool onlyHeldTransfersInFlight();

}  // namespace kit::testing
