#pragma once

#include <cstdio>
#include <cstdlib>

namespace kit {
bool isMainThread();
[[noreturn]] void checkFailed(const char* file, int line, const char* condition);
}  // namespace kit

// Checks that hold in every build: a failure is a bug, so the process stops.
#define KIT_CHECK(condition) \
  ((condition) ? (void)0 : ::kit::checkFailed(__FILE__, __LINE__, #condition))

#ifdef NDEBUG
#define KIT_DCHECK(condition) ((void)0)
#define KIT_DCHECK_ON_MAIN_THREAD() ((void)0)
#else
#define KIT_DCHECK(condition) KIT_CHECK(condition)
#define KIT_DCHECK_ON_MAIN_THREAD() KIT_CHECK(::kit::isMainThread())
#endif
