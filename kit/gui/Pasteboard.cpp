#include "kit/gui/Pasteboard.h"

#include "kit/base/AppContext.h"

namespace kit {

Pasteboard& Pasteboard::general() { return AppContext::current().singleton<Pasteboard>(); }

void Pasteboard::setString(std::string text) {
  string_ = std::move(text);
  if (systemClipboard) systemClipboard(string_);
}

}  // namespace kit
