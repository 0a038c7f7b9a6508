#pragma once

#include <string>
#include <vector>

namespace kit {

// The calling thread's stack as readable frames (module, symbol, offset),
// innermost first, for the log line written when an exception ends the app.
std::vector<std::string> callStackSymbols();

}  // namespace kit
