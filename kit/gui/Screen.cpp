#include "kit/gui/Screen.h"

#include "kit/base/AppContext.h"

namespace kit {

Screen& Screen::main() { return AppContext::current().singleton<Screen>(); }

void Screen::configure(Size size, double scale, bool pad) {
  size_ = size;
  scale_ = scale > 0 ? scale : 1;
  pad_ = pad;
}

}  // namespace kit
