#pragma once

#include <cstdint>

// Random numbers from a generator seeded once per thread from the system's
// entropy. Any thread.
struct QKNumber {
  // A uniform random 32-bit number modulo `bound` (so 0 to bound - 1 for a
  // positive bound; a negative bound is taken as its unsigned 32-bit value);
  // the random number itself for 0.
  static uint32_t qk_randomInt(int32_t bound);
  static bool qk_randomBool();
};
