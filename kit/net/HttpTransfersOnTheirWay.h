#pragma once

#include <cstddef>

namespace kit {

// Transfers on their way in this process, over every HTTP client, synchronous
// sends included: counted by the transport from a transfer's start until its
// outcome is posted to the main loop (or it is dropped). Only counted, never
// acted on here: a test moves virtual time once each of these has arrived or
// is held by its server on purpose, so a client time-out never overtakes a
// reply. Any thread.
size_t httpTransfersOnTheirWay();

// For transports: a transfer set out, and `count` whose outcome is posted or dropped.
void httpTransferSetOut();
void httpTransfersArrived(size_t count = 1);

}  // namespace kit
