#pragma once

#include <string>

namespace kit {
class View;
}

namespace kit::testing {

// A text picture of a view tree, one line per view (and per extra layer),
// indented two spaces a level: class, name, frame, then what differs from the
// defaults (tag, hidden, alpha, background, clipping, corners, border) and
// the view's own fields (texts, titles, states). Compare it with a golden
// ".tree.txt" where layout is what a test is about.
//
//   kit::Label frame=(10,20,100,21) text="确定" font=".SystemFont 17" color=#FF000000
struct DumpOptions {
  bool includeHidden = true;
  bool includeLayers = true;
};
std::string dumpViewTree(const View& root, DumpOptions options = {});

}  // namespace kit::testing
