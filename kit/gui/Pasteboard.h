#pragma once

#include <functional>
#include <string>

namespace kit {

// The general pasteboard: the last copied text, one per AppContext. The shell
// may connect the system's clipboard, which is then handed every copied text
// too (the desktop window does, through SDL). Main thread only.
//
//   kit::Pasteboard::general().setString(label.text());
class Pasteboard {
 public:
  static Pasteboard& general();

  const std::string& string() const { return string_; }
  void setString(std::string text);

  // Told every text set here; empty when no system clipboard is connected.
  std::function<void(const std::string& text)> systemClipboard;

 private:
  std::string string_;
};

}  // namespace kit
