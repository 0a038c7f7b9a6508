#include "kit/base/SharedLibrary.h"

#include <dlfcn.h>

namespace kit {

SharedLibrary::SharedLibrary(const char* name) : name_(name) {
  handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    error_ = name_ + " cannot be loaded: " + (reason ? reason : "no reason given");
  }
}

void* SharedLibrary::address(const char* symbol) {
  if (!handle_) return nullptr;
  void* found = dlsym(handle_, symbol);
  if (!found && error_.empty()) error_ = name_ + " has no " + symbol;
  return found;
}

}  // namespace kit
