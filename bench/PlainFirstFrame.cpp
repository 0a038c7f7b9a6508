// The yardstick for the app's start-up to its first picture: a plain cairo +
// pango program that draws what a fresh installation shows first, the launch
// guide's first page (its colour, the full-width photo from the bundle, the
// title and subtitle in the app's font, the page dots), at 640 x 1136 and
// writes it as a PNG. Like `tollan --screenshot`, it opens no window and
// starts no SDL video driver: the picture is drawn into memory and saved.
//
//   plain_first_frame IMAGES_FOLDER OUT.png
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "PlainPango.h"

namespace {

constexpr double kScale = 2;
constexpr double kWidth = 320;
constexpr double kHeight = 568;

// One line centred across the screen with its top at `y` (points).
void drawCentredText(cairo_t* cr, const PlainPango& pango, const char* text, double y) {
  PangoLayout* layout = pango_layout_new(pango.context);
  pango_layout_set_font_description(layout, pango.font);
  pango_layout_set_text(layout, text, -1);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, (kWidth - width) / 2, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string images = argv[1];
  cairo_surface_t* target =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale));
  cairo_t* cr = cairo_create(target);
  cairo_scale(cr, kScale, kScale);
  cairo_set_source_rgb(cr, 0x39 / 255.0, 0xAC / 255.0, 0xB0 / 255.0);
  cairo_paint(cr);

  // The photo fills the width, 400 points high, at the bottom.
  cairo_surface_t* photo = cairo_image_surface_create_from_png((images + "/launch_guide_0@2x.png").c_str());
  const bool drawn = cairo_surface_status(photo) == CAIRO_STATUS_SUCCESS;
  if (drawn) {
    constexpr double kPictureHeight = 400;
    cairo_save(cr);
    cairo_translate(cr, 0, kHeight - kPictureHeight);
    cairo_scale(cr, kWidth / cairo_image_surface_get_width(photo), kPictureHeight / cairo_image_surface_get_height(photo));
    cairo_set_source_surface(cr, photo, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(photo);

  {
    PlainPango title(22);
    drawCentredText(cr, title, "便捷挪车 简简单单", 40);
    PlainPango subtitle(15);
    drawCentredText(cr, subtitle, "安全便捷，不用留电话也可以挪车", 76);
  }

  // Four page dots, the first one current.
  for (int i = 0; i < 4; ++i) {
    cairo_set_source_rgba(cr, 1, 1, 1, i == 0 ? 1 : 0.5);
    cairo_arc(cr, kWidth / 2 + (i - 1.5) * 16, kHeight - 30, 3.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  cairo_surface_flush(target);
  const bool written = cairo_surface_write_to_png(target, argv[2]) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  return written && drawn ? EXIT_SUCCESS : EXIT_FAILURE;
}
