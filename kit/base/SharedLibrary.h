#pragma once

#include <string>

namespace kit {

// A library opened when first needed rather than at start-up, so that one
// with many dependencies costs nothing until its feature is used. It stays
// open for the life of the process: its threads may run its code at exit.
class SharedLibrary {
 public:
  // An unopened library when `name` cannot be loaded; error() says why.
  explicit SharedLibrary(const char* name);

  bool isOpen() const { return handle_ != nullptr && error_.empty(); }
  const std::string& error() const { return error_; }

  // Sets `function` to the library's `symbol`. A missing one leaves the
  // library unusable (isOpen() false) with the first such name as its error.
  template <typename Function>
  void find(const char* symbol, Function*& function) {
    function = reinterpret_cast<Function*>(address(symbol));
  }

 private:
  void* address(const char* symbol);

  std::string name_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace kit
