#include "kit/linux/CallStack.h"

#include <execinfo.h>

#include <cstdlib>

namespace kit {

std::vector<std::string> callStackSymbols() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  std::vector<std::string> symbols;
  char** names = backtrace_symbols(frames, count);
  if (!names) return symbols;
  symbols.assign(names, names + count);
  std::free(names);
  return symbols;
}

}  // namespace kit
