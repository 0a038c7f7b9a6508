#pragma once

#include <SDL.h>

#include <string>

namespace kit {

struct Bitmap;

// The SDL functions the windows and the sound services call. SDL is opened
// when first asked for, not at start-up: it brings some thirty libraries of
// sound and display back ends, which a picture taken without a window or a
// run that never plays a sound has no use for.
#define KIT_SDL_FUNCTIONS(X)                                                                                   \
  X(BlitSurface, UpperBlit)                                                                                    \
  X(CloseAudioDevice, CloseAudioDevice)                                                                        \
  X(CreateRGBSurfaceWithFormatFrom, CreateRGBSurfaceWithFormatFrom)                                            \
  X(CreateWindow, CreateWindow)                                                                                \
  X(DestroyWindow, DestroyWindow)                                                                              \
  X(FreeSurface, FreeSurface)                                                                                  \
  X(FreeWAV, FreeWAV)                                                                                          \
  X(GetDisplayBounds, GetDisplayBounds)                                                                        \
  X(GetDisplayUsableBounds, GetDisplayUsableBounds)                                                            \
  X(GetError, GetError)                                                                                        \
  X(GetModState, GetModState)                                                                                  \
  X(GetMouseState, GetMouseState)                                                                              \
  X(GetWindowBordersSize, GetWindowBordersSize)                                                                \
  X(GetWindowSurface, GetWindowSurface)                                                                        \
  X(InitSubSystem, InitSubSystem)                                                                              \
  X(LoadWAV_RW, LoadWAV_RW)                                                                                    \
  X(MixAudioFormat, MixAudioFormat)                                                                            \
  X(OpenAudioDevice, OpenAudioDevice)                                                                          \
  X(PauseAudioDevice, PauseAudioDevice)                                                                        \
  X(PollEvent, PollEvent)                                                                                      \
  X(PushEvent, PushEvent)                                                                                      \
  X(Quit, Quit)                                                                                                \
  X(QuitSubSystem, QuitSubSystem)                                                                              \
  X(RWFromFile, RWFromFile)                                                                                    \
  X(RaiseWindow, RaiseWindow)                                                                                  \
  X(RegisterEvents, RegisterEvents)                                                                            \
  X(RestoreWindow, RestoreWindow)                                                                              \
  X(SetClipboardText, SetClipboardText)                                                                        \
  X(SetHint, SetHint)                                                                                          \
  X(SetHintWithPriority, SetHintWithPriority)                                                                  \
  X(SetSurfaceBlendMode, SetSurfaceBlendMode)                                                                  \
  X(SetTextInputRect, SetTextInputRect)                                                                        \
  X(SetWindowPosition, SetWindowPosition)                                                                      \
  X(StartTextInput, StartTextInput)                                                                            \
  X(StopTextInput, StopTextInput)                                                                              \
  X(TLSCleanup, TLSCleanup)                                                                                    \
  X(UpdateWindowSurface, UpdateWindowSurface)                                                                  \
  X(WaitEvent, WaitEvent)                                                                                      \
  X(WaitEventTimeout, WaitEventTimeout)                                                                        \
  X(WasInit, WasInit)

struct SdlLibrary {
  // False when SDL could not be opened; `error` says why, and every function is null.
  bool loaded = false;
  std::string error;
#define KIT_SDL_MEMBER(name, symbol) decltype(&::SDL_##symbol) name = nullptr;
  KIT_SDL_FUNCTIONS(KIT_SDL_MEMBER)
#undef KIT_SDL_MEMBER

  // SDL_LoadWAV, a macro over two of the functions above.
  SDL_AudioSpec* LoadWAV(const char* path, SDL_AudioSpec* spec, Uint8** buffer, Uint32* length) const {
    return LoadWAV_RW(RWFromFile(path, "rb"), 1, spec, buffer, length);
  }
};

// Opens SDL on the first call (any thread); later calls return the same table.
const SdlLibrary& sdl();

// Copies an opaque picture (premultiplied ARGB, as cairo draws) into the
// window's top left corner and shows it. False when the window has no surface.
bool showOnWindow(SDL_Window* window, const Bitmap& picture);

}  // namespace kit
