// The yardstick for the app's start-up: a minimal SDL2 + cairo program that
// starts, opens a window of the same size, draws one frame (a background, a
// button-like box and a line of text) into it and exits.
#include <SDL.h>
#include <cairo.h>

#include <cstdlib>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("frame", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 1136, 0);
  if (!window) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return 1;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 1136);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.3, 0.84, 0.49);
  cairo_rectangle(cr, 120, 856, 400, 88);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 34);
  cairo_move_to(cr, 80, 480);
  cairo_show_text(cr, "one frame");
  cairo_surface_flush(target);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(target), 640, 1136, 32,
                                                          cairo_image_surface_get_stride(target),
                                                          SDL_PIXELFORMAT_ARGB8888);
  SDL_BlitSurface(frame, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(window);
  SDL_FreeSurface(frame);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return EXIT_SUCCESS;
}
