#pragma once

// The server's answer for a result it is still working on ("not ready yet,
// ask again"): the screens that wait for one ask again after their own interval
// instead of reporting it as a failure.
inline constexpr int kPXNotReady = 60401;
