// The yardstick for the app's start-up to its first picture: a plain cairo +
// pango program that draws a frame like the home screen's (navigation bar and
// title, the seven feature buttons with their icons from the bundle and their
// names, a news line, the tab bar) at 640 x 1136 and writes it as a PNG. Like
// `tollan --screenshot`, it opens no window: the picture is drawn into memory
// and saved.
//
//   plain_first_frame IMAGES_FOLDER OUT.png
#include <cairo.h>

#include <cstdlib>
#include <string>

#include "PlainPango.h"

namespace {

void drawText(cairo_t* cr, const PlainPango& pango, const char* text, double x, double y, double r, double g,
              double b) {
  PangoLayout* layout = pango_layout_new(pango.context);
  pango_layout_set_font_description(layout, pango.font);
  pango_layout_set_text(layout, text, -1);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string images = argv[1];
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 1136);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.11, 0.45, 0.86);
  cairo_rectangle(cr, 0, 0, 640, 128);
  cairo_fill(cr);
  PlainPango title(34);
  drawText(cr, title, "首页", 286, 62, 1, 1, 1);

  PlainPango label(26);
  static const char* const kButtons[][2] = {
      {"home_button_icon_move", "挪车"},     {"home_button_icon_vehicle", "车辆"},
      {"home_button_icon_drive_card", "驾驶证"}, {"home_button_icon_id", "身份证明"},
      {"home_button_icon_travel", "出行"},   {"home_button_icon_police", "报警"},
      {"home_button_icon_fraud", "反诈"},
  };
  int drawn = 0;
  for (int i = 0; i < 7; ++i) {
    const double x = 40 + (i % 4) * 150;
    const double y = 180 + (i / 4) * 220;
    cairo_surface_t* icon =
        cairo_image_surface_create_from_png((images + "/" + kButtons[i][0] + "@2x.png").c_str());
    if (cairo_surface_status(icon) == CAIRO_STATUS_SUCCESS) {
      cairo_set_source_surface(cr, icon, x, y);
      cairo_paint(cr);
      ++drawn;
    }
    cairo_surface_destroy(icon);
    drawText(cr, label, kButtons[i][1], x, y + 130, 0.2, 0.2, 0.2);
  }
  drawText(cr, label, "最新消息：文明出行，安全驾驶", 40, 680, 0.2, 0.2, 0.2);

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 1038, 640, 98);
  cairo_fill(cr);
  static const char* const kTabs[] = {"首页", "消息", "服务", "我的"};
  for (int i = 0; i < 4; ++i) drawText(cr, label, kTabs[i], 50 + i * 160, 1070, 0.4, 0.4, 0.4);

  cairo_surface_flush(target);
  const bool written = cairo_surface_write_to_png(target, argv[2]) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  return written && drawn == 7 ? EXIT_SUCCESS : EXIT_FAILURE;
}
