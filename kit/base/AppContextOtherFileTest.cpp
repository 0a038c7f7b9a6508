#include <string>

#include "kit/base/AppContext.h"

namespace kit {
namespace {

// Named as AppContextTest.cpp's own `Holder`, on purpose.
struct Holder {
  std::string text = "made in the other file";
};

}  // namespace

std::string& otherFileHolderText(AppContext& context) { return context.singleton<Holder>().text; }

}  // namespace kit
