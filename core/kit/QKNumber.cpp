#include "core/kit/QKNumber.h"

#include <random>

uint32_t QKNumber::qk_randomInt(int32_t bound) {
  thread_local std::mt19937 generator{std::random_device{}()};
  const uint32_t r = static_cast<uint32_t>(generator());
  return bound == 0 ? r : r % static_cast<uint32_t>(bound);
}

bool QKNumber::qk_randomBool() { return qk_randomInt(2) != 0; }
