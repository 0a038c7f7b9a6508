#include "kit/linux/SdlLibrary.h"

#include <cstdint>

#include "kit/base/SharedLibrary.h"
#include "kit/gui/Image.h"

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

bool showOnWindow(SDL_Window* window, const Bitmap& picture) {
  SDL_Surface* target = sdl().GetWindowSurface(window);
  if (!target) return false;
  // The picture is opaque, so its premultiplied pixels copy as they are.
  SDL_Surface* source =
      sdl().CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture.pixels.data()), picture.width,
                                           picture.height, 32, picture.stride, SDL_PIXELFORMAT_ARGB8888);
  if (!source) return false;
  sdl().SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  sdl().BlitSurface(source, nullptr, target, nullptr);
  sdl().FreeSurface(source);
  sdl().UpdateWindowSurface(window);
  return true;
}

}  // namespace kit
