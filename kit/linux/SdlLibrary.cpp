#include "kit/linux/SdlLibrary.h"

#include "kit/base/SharedLibrary.h"

namespace kit {

namespace {

SdlLibrary openSdl() {
  SharedLibrary library("libSDL2-2.0.so.0");
  SdlLibrary found;
#define KIT_SDL_FIND(name, symbol) library.find("SDL_" #symbol, found.name);
  KIT_SDL_FUNCTIONS(KIT_SDL_FIND)
#undef KIT_SDL_FIND
  if (!library.isOpen()) {
    SdlLibrary missing;
    missing.error = library.error();
    return missing;
  }
  found.loaded = true;
  return found;
}

}  // namespace

const SdlLibrary& sdl() {
  static const SdlLibrary library = openSdl();
  return library;
}

}  // namespace kit
