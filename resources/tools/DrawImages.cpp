// Tool: draws the application's pictures as flat drawings at scale 2 and
// writes their manifest.
//   px_draw_images OUT_FOLDER
// writes OUT_FOLDER/<name>@2x.png for every picture and OUT_FOLDER/manifest.txt
// ("name width height" in points); a picture whose name ends in ".jpg" is a
// JPEG file of that name, drawn at scale 1. The pictures and the manifest are
// committed in resources/images; run the tool again after changing a drawing here.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE

namespace {

constexpr double kScale = 2;
constexpr double kPi = 3.14159265358979323846;

struct Rgba {
  double r, g, b, a;
};
constexpr Rgba rgb(unsigned v, double a = 1) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, a};
}

const Rgba kGreen = rgb(0x21B36B);
const Rgba kDarkGreen = rgb(0x168A50);
const Rgba kBlue = rgb(0x3A8EE6);
const Rgba kRed = rgb(0xE5533D);
const Rgba kOrange = rgb(0xF5A623);
const Rgba kYellow = rgb(0xF8D347);
const Rgba kPurple = rgb(0x8E6CD8);
const Rgba kTeal = rgb(0x26B5C7);
const Rgba kGrey = rgb(0x8C8B8B);
const Rgba kLightGrey = rgb(0xD4D4D4);
const Rgba kDark = rgb(0x35393B);
const Rgba kWhite = rgb(0xFFFFFF);
const Rgba kBlack = rgb(0x000000);

void set(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min(r, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void fillRounded(cairo_t* cr, double x, double y, double w, double h, double r, Rgba c) {
  roundedRect(cr, x, y, w, h, r);
  set(cr, c);
  cairo_fill(cr);
}

void strokeRounded(cairo_t* cr, double x, double y, double w, double h, double r, Rgba c, double width) {
  roundedRect(cr, x + width / 2, y + width / 2, w - width, h - width, r);
  set(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void fillCircle(cairo_t* cr, double cx, double cy, double r, Rgba c) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  set(cr, c);
  cairo_fill(cr);
}

void strokeCircle(cairo_t* cr, double cx, double cy, double r, Rgba c, double width) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  set(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void polyline(cairo_t* cr, std::initializer_list<std::pair<double, double>> points, Rgba c, double width,
              bool close = false, bool fill = false) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
    first = false;
  }
  if (close) cairo_close_path(cr);
  set(cr, c);
  if (fill) {
    cairo_fill(cr);
    return;
  }
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// A chevron inside (x, y, w, h) pointing in `direction` ('l', 'r', 'd', 'u').
void chevron(cairo_t* cr, double x, double y, double w, double h, char direction, Rgba c, double width) {
  const double l = x + width, r = x + w - width, t = y + width, b = y + h - width;
  switch (direction) {
    case 'l': polyline(cr, {{r, t}, {l, y + h / 2}, {r, b}}, c, width); break;
    case 'r': polyline(cr, {{l, t}, {r, y + h / 2}, {l, b}}, c, width); break;
    case 'd': polyline(cr, {{l, t}, {x + w / 2, b}, {r, t}}, c, width); break;
    default: polyline(cr, {{l, b}, {x + w / 2, t}, {r, b}}, c, width); break;
  }
}

// Glyphs, drawn into a square of side s at (x, y).
enum class Glyph { kCar, kCard, kDocument, kSteering, kPhone, kWalker, kShield, kHouse, kPeople, kBubble, kGear,
                   kInfo, kPerson, kBell, kChat, kDrive };

void glyph(cairo_t* cr, Glyph g, double x, double y, double s, Rgba c) {
  const double u = s / 24;  // drawn on a 24-unit grid
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, u, u);
  switch (g) {
    case Glyph::kCar:
      fillRounded(cr, 2, 10, 20, 7, 2, c);
      polyline(cr, {{5, 10}, {7.5, 5}, {16.5, 5}, {19, 10}}, c, 0, true, true);
      fillCircle(cr, 7, 17.5, 2.5, c);
      fillCircle(cr, 17, 17.5, 2.5, c);
      break;
    case Glyph::kCard:
      strokeRounded(cr, 2, 5, 20, 14, 2, c, 2);
      fillCircle(cr, 8, 11, 2.5, c);
      fillRounded(cr, 13, 9, 6, 1.8, 0.9, c);
      fillRounded(cr, 13, 13, 6, 1.8, 0.9, c);
      fillRounded(cr, 5, 15, 6, 1.8, 0.9, c);
      break;
    case Glyph::kDocument:
      strokeRounded(cr, 5, 2, 14, 20, 2, c, 2);
      for (double ly : {8.0, 12.0, 16.0}) fillRounded(cr, 8, ly, 8, 1.8, 0.9, c);
      break;
    case Glyph::kSteering:
    case Glyph::kDrive:
      strokeCircle(cr, 12, 12, 9, c, 2);
      fillCircle(cr, 12, 12, 2.5, c);
      polyline(cr, {{3.5, 12}, {9.5, 12}}, c, 2);
      polyline(cr, {{14.5, 12}, {20.5, 12}}, c, 2);
      polyline(cr, {{12, 14.5}, {12, 21}}, c, 2);
      break;
    case Glyph::kPhone:
      strokeRounded(cr, 6, 2, 12, 20, 2.5, c, 2);
      fillCircle(cr, 12, 18.5, 1.2, c);
      polyline(cr, {{10, 5}, {14, 5}}, c, 1.5);
      break;
    case Glyph::kWalker:
      fillCircle(cr, 13, 4, 2.5, c);
      polyline(cr, {{12, 8}, {10, 14}, {13, 17}, {13, 22}}, c, 2.2);
      polyline(cr, {{10, 14}, {7, 21}}, c, 2.2);
      polyline(cr, {{8, 11}, {12, 8}, {16, 12}}, c, 2.2);
      break;
    case Glyph::kShield:
      polyline(cr, {{12, 2}, {20, 5}, {20, 11}, {12, 22}, {4, 11}, {4, 5}}, c, 0, true, true);
      break;
    case Glyph::kHouse:
      polyline(cr, {{3, 12}, {12, 4}, {21, 12}}, c, 2.2);
      polyline(cr, {{6, 10}, {6, 20}, {18, 20}, {18, 10}}, c, 2.2);
      break;
    case Glyph::kPeople:
      strokeCircle(cr, 8, 9, 3.5, c, 2);
      strokeCircle(cr, 16, 9, 3.5, c, 2);
      polyline(cr, {{2, 20}, {5, 15}, {11, 15}, {14, 20}}, c, 2);
      polyline(cr, {{13, 15}, {19, 15}, {22, 20}}, c, 2);
      break;
    case Glyph::kBubble:
    case Glyph::kChat:
      fillRounded(cr, 2, 4, 20, 13, 4, c);
      polyline(cr, {{7, 16}, {6, 21}, {12, 16}}, c, 0, true, true);
      break;
    case Glyph::kGear:
      strokeCircle(cr, 12, 12, 6.5, c, 2.5);
      for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        polyline(cr, {{12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a)}, {12 + 10 * std::cos(a), 12 + 10 * std::sin(a)}},
                 c, 3);
      }
      break;
    case Glyph::kInfo:
      strokeCircle(cr, 12, 12, 9.5, c, 2);
      fillCircle(cr, 12, 7.5, 1.5, c);
      polyline(cr, {{12, 11}, {12, 17}}, c, 2.2);
      break;
    case Glyph::kPerson:
      fillCircle(cr, 12, 8, 5, c);
      polyline(cr, {{3, 23}, {5, 15}, {19, 15}, {21, 23}}, c, 0, true, true);
      break;
    case Glyph::kBell:
      polyline(cr, {{5, 17}, {6, 9}, {12, 4}, {18, 9}, {19, 17}}, c, 0, true, true);
      fillCircle(cr, 12, 19, 2.2, c);
      break;
  }
  cairo_restore(cr);
}

// A round icon: coloured disc, white glyph.
std::function<void(cairo_t*, double, double)> roundIcon(Rgba background, Glyph g) {
  return [=](cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2;
    fillCircle(cr, w / 2, h / 2, r, background);
    glyph(cr, g, w / 2 - r * 0.6, h / 2 - r * 0.6, r * 1.2, kWhite);
  };
}

// A round icon with a clear margin of `margin` points around its circle, for
// slots that stand edge to edge (one row's icon under the other's).
std::function<void(cairo_t*, double, double)> roundIconWithMargin(Rgba background, Glyph g, double margin) {
  return [=](cairo_t* cr, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, margin, margin);
    roundIcon(background, g)(cr, w - 2 * margin, h - 2 * margin);
    cairo_restore(cr);
  };
}

// A bare glyph in the middle of the picture.
std::function<void(cairo_t*, double, double)> plainGlyph(Glyph g, Rgba c) {
  return [=](cairo_t* cr, double w, double h) {
    const double s = std::min(w, h);
    glyph(cr, g, (w - s) / 2, (h - s) / 2, s, c);
  };
}

std::function<void(cairo_t*, double, double)> buttonBackground(Rgba fill, Rgba border, double radius) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 0, w, h, radius, fill);
    if (border.a > 0) strokeRounded(cr, 0, 0, w, h, radius, border, 1);
  };
}

std::function<void(cairo_t*, double, double)> arrow(char direction, Rgba c, double width) {
  return [=](cairo_t* cr, double w, double h) { chevron(cr, 0, 0, w, h, direction, c, width); };
}

std::function<void(cairo_t*, double, double)> bar(Rgba top, Rgba bottom, bool hairline) {
  return [=](cairo_t* cr, double w, double h) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    if (hairline) {
      cairo_rectangle(cr, 0, h - 0.5, w, 0.5);
      set(cr, rgb(0x000000, 0.15));
      cairo_fill(cr);
    }
  };
}

// A framed picture: a tinted panel with a large glyph on a disc, for illustrations.
std::function<void(cairo_t*, double, double)> illustration(Rgba panel, Rgba accent, Glyph g,
                                                           Rgba disc = rgb(0xFFFFFF, 0.6)) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 0, w, h, std::min(w, h) * 0.06, panel);
    const double s = std::min(w, h) * 0.5;
    fillCircle(cr, w / 2, h / 2, s * 0.75, disc);
    glyph(cr, g, (w - s) / 2, (h - s) / 2, s, accent);
  };
}

// A launch-guide page's picture: the upper part stays clear for the end button that rises
// over it and the bottom for the page dots; the glyph on its disc sits between them.
std::function<void(cairo_t*, double, double)> guideIllustration(Rgba panel, Rgba accent, Glyph g,
                                                                Rgba disc = rgb(0xFFFFFF, 0.6)) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 0, w, h, std::min(w, h) * 0.06, panel);
    const double s = std::min(w, h) * 0.31;
    const double cy = h * 0.72;
    fillCircle(cr, w / 2, cy, s * 0.75, disc);
    glyph(cr, g, (w - s) / 2, cy - s / 2, s, accent);
  };
}

std::function<void(cairo_t*, double, double)> checkBox(bool on, Rgba tone) {
  return [=](cairo_t* cr, double w, double h) {
    if (on) {
      fillRounded(cr, 1, 1, w - 2, h - 2, 4, tone);
      polyline(cr, {{w * 0.27, h * 0.52}, {w * 0.44, h * 0.68}, {w * 0.74, h * 0.34}}, kWhite, 2.2);
    } else {
      fillRounded(cr, 1, 1, w - 2, h - 2, 4, kWhite);
      strokeRounded(cr, 1, 1, w - 2, h - 2, 4, tone, 1.5);
    }
  };
}

void femaleSign(cairo_t* cr, double w, double) {
  strokeCircle(cr, w / 2, 5, 3.5, rgb(0xF06292), 1.5);
  polyline(cr, {{w / 2, 8.5}, {w / 2, 13.5}}, rgb(0xF06292), 1.5);
  polyline(cr, {{w / 2 - 2.5, 11}, {w / 2 + 2.5, 11}}, rgb(0xF06292), 1.5);
}

// A map pin with a white hole.
std::function<void(cairo_t*, double, double)> pin(Rgba c) {
  return [=](cairo_t* cr, double w, double) {
    fillCircle(cr, w / 2, 11, 10, c);
    polyline(cr, {{w / 2 - 6, 18}, {w / 2, 29}, {w / 2 + 6, 18}}, c, 0, true, true);
    fillCircle(cr, w / 2, 11, 4, kWhite);
  };
}

// A round avatar with a person.
std::function<void(cairo_t*, double, double)> avatar(Rgba c) {
  return [=](cairo_t* cr, double w, double h) {
    fillCircle(cr, w / 2, h / 2, w / 2, c);
    glyph(cr, Glyph::kPerson, w * 0.2, h * 0.22, w * 0.6, kWhite);
  };
}

// A five-pointed star centred at (cx, cy), outer radius r.
void star(cairo_t* cr, double cx, double cy, double r, Rgba c, bool filled) {
  for (int i = 0; i < 10; ++i) {
    const double a = -kPi / 2 + i * kPi / 5;
    const double d = i % 2 == 0 ? r : r * 0.4;
    if (i == 0) cairo_move_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
    else cairo_line_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
  }
  cairo_close_path(cr);
  set(cr, c);
  if (filled) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
}

// A portrait frame's stand-in: a grey panel with a person's outline.
std::function<void(cairo_t*, double, double)> portrait() {
  return [](cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    set(cr, rgb(0xEDEDED));
    cairo_fill(cr);
    fillCircle(cr, w / 2, h * 0.38, w * 0.2, rgb(0xC9C9C9));
    polyline(cr, {{w * 0.14, h}, {w * 0.2, h * 0.7}, {w * 0.8, h * 0.7}, {w * 0.86, h}}, rgb(0xC9C9C9), 0, true, true);
  };
}

// A wanted level's round badge: a ring and one star, filled for the A grade.
std::function<void(cairo_t*, double, double)> levelBadge(Rgba c, bool gradeA) {
  return [=](cairo_t* cr, double w, double h) {
    fillCircle(cr, w / 2, h / 2, w / 2 - 1, rgb(0xFFFFFF, 0.85));
    strokeCircle(cr, w / 2, h / 2, w / 2 - 2, c, 2.5);
    strokeCircle(cr, w / 2, h / 2, w / 2 - 7, c, 1);
    star(cr, w / 2, h / 2, w * 0.26, c, gradeA);
    if (!gradeA) star(cr, w / 2, h / 2, w * 0.1, c, true);
  };
}

// A speech bubble with its tail at the top of one side, inside the 10-point
// caps so that it keeps its shape when the middle stretches.
std::function<void(cairo_t*, double, double)> bubble(Rgba c, bool tailLeft) {
  return [=](cairo_t* cr, double w, double h) {
    const double tail = 5;
    fillRounded(cr, tailLeft ? tail : 0, 0, w - tail, h, 6, c);
    if (tailLeft) {
      polyline(cr, {{tail + 1, 3}, {0, 6}, {tail + 1, 9}}, c, 0, true, true);
    } else {
      polyline(cr, {{w - tail - 1, 3}, {w, 6}, {w - tail - 1, 9}}, c, 0, true, true);
    }
  };
}

// The share sheet's platform icons: a rounded square with a white mark.
std::function<void(cairo_t*, double, double)> shareIcon(Rgba background, std::function<void(cairo_t*, double)> mark) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 0, w, h, w * 0.22, background);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    mark(cr, std::min(w, h));
    cairo_restore(cr);
  };
}

// A made-up code of square modules with the three corner marks of a QR code.
void qrCode(cairo_t* cr, double x, double y, double side) {
  constexpr int kModules = 25;
  const double m = side / kModules;
  cairo_rectangle(cr, x, y, side, side);
  set(cr, kWhite);
  cairo_fill(cr);
  unsigned seed = 20150101u;
  for (int row = 0; row < kModules; ++row) {
    for (int col = 0; col < kModules; ++col) {
      seed = seed * 1103515245u + 12345u;
      const bool corner = (row < 8 && col < 8) || (row < 8 && col >= kModules - 8) || (row >= kModules - 8 && col < 8);
      if (corner || ((seed >> 16) & 1) == 0) continue;
      cairo_rectangle(cr, x + col * m, y + row * m, m, m);
    }
  }
  set(cr, kBlack);
  cairo_fill(cr);
  for (auto [cx, cy] : {std::pair{0, 0}, {kModules - 7, 0}, {0, kModules - 7}}) {
    cairo_rectangle(cr, x + cx * m, y + cy * m, 7 * m, 7 * m);
    cairo_rectangle(cr, x + (cx + 1) * m, y + (cy + 1) * m, 5 * m, 5 * m);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_rectangle(cr, x + (cx + 2) * m, y + (cy + 2) * m, 3 * m, 3 * m);
    cairo_fill(cr);
  }
}

bool writeJpeg(cairo_surface_t* surface, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(cairo_image_surface_get_width(surface));
  info.image_height = static_cast<JDIMENSION>(cairo_image_surface_get_height(surface));
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<unsigned char> row(info.image_width * 3);
  while (info.next_scanline < info.image_height) {
    const auto* argb = reinterpret_cast<const uint32_t*>(pixels + info.next_scanline * stride);
    for (JDIMENSION i = 0; i < info.image_width; ++i) {
      // Premultiplied ARGB over white.
      const uint32_t p = argb[i];
      const unsigned a = p >> 24;
      for (int c = 0; c < 3; ++c) row[i * 3 + c] = static_cast<unsigned char>(((p >> (16 - 8 * c)) & 0xFF) + 255 - a);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A gender choice: a ring with the sign, filled when selected.
std::function<void(cairo_t*, double, double)> genderChoice(Rgba tone, bool male, bool selected) {
  return [=](cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2 - 4;
    const double cx = w / 2, cy = h / 2;
    if (selected) {
      fillCircle(cr, cx, cy, r, tone);
    } else {
      strokeCircle(cr, cx, cy, r, kLightGrey, 1.5);
    }
    const Rgba sign = selected ? kWhite : tone;
    if (male) {
      strokeCircle(cr, cx - 3, cy + 3, 8, sign, 2.5);
      polyline(cr, {{cx + 3, cy - 3}, {cx + 11, cy - 11}}, sign, 2.5);
      polyline(cr, {{cx + 4, cy - 11}, {cx + 11, cy - 11}, {cx + 11, cy - 4}}, sign, 2.5);
    } else {
      strokeCircle(cr, cx, cy - 5, 8, sign, 2.5);
      polyline(cr, {{cx, cy + 3}, {cx, cy + 15}}, sign, 2.5);
      polyline(cr, {{cx - 5, cy + 9}, {cx + 5, cy + 9}}, sign, 2.5);
    }
  };
}

struct Picture {
  std::string name;
  double width, height;
  std::function<void(cairo_t*, double, double)> draw;
};

// A map pin: a round head in `c` over a point at the bottom centre, with a
// white dot (or an empty head for a text written over it).
std::function<void(cairo_t*, double, double)> mapPin(Rgba c, bool dot = true) {
  return [c, dot](cairo_t* cr, double w, double h) {
    const double r = w / 2 - 1;
    cairo_move_to(cr, w / 2, h - 0.5);
    cairo_arc(cr, w / 2, r + 1, r, kPi * 0.80, kPi * 0.20);
    cairo_close_path(cr);
    set(cr, c);
    cairo_fill_preserve(cr);
    set(cr, kWhite);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (dot) {
      cairo_arc(cr, w / 2, r + 1, r * 0.35, 0, 2 * kPi);
      set(cr, kWhite);
      cairo_fill(cr);
    }
  };
}

// A round track marker; the selected one has a white ring.
std::function<void(cairo_t*, double, double)> mapMarker(Rgba c, bool ring) {
  return [c, ring](cairo_t* cr, double w, double h) {
    cairo_arc(cr, w / 2, h / 2, w / 2 - 1.5, 0, 2 * kPi);
    set(cr, c);
    cairo_fill_preserve(cr);
    set(cr, kWhite);
    cairo_set_line_width(cr, ring ? 3 : 1.5);
    cairo_stroke(cr);
  };
}

// An identity card: a rounded plate with a photo box and three text lines.
void idCard(cairo_t* cr, double x, double y, double w, double h, Rgba plate, Rgba ink) {
  fillRounded(cr, x, y, w, h, h * 0.1, plate);
  strokeRounded(cr, x, y, w, h, h * 0.1, ink, std::max(1.0, h * 0.04));
  fillRounded(cr, x + w * 0.62, y + h * 0.2, w * 0.28, h * 0.55, h * 0.05, ink);
  for (double line : {0.25, 0.45, 0.65}) fillRounded(cr, x + w * 0.1, y + h * line, w * 0.42, h * 0.08, h * 0.04, ink);
}

// A person holding an identity card in front of the chest.
void personWithCard(cairo_t* cr, double w, double h, Rgba skin, Rgba body, Rgba plate, Rgba ink) {
  fillCircle(cr, w / 2, h * 0.3, w * 0.16, skin);
  polyline(cr, {{w * 0.12, h}, {w * 0.2, h * 0.58}, {w * 0.8, h * 0.58}, {w * 0.88, h}}, body, 0, true, true);
  idCard(cr, w * 0.22, h * 0.62, w * 0.56, h * 0.22, plate, ink);
  fillCircle(cr, w * 0.22, h * 0.8, w * 0.05, skin);
  fillCircle(cr, w * 0.78, h * 0.8, w * 0.05, skin);
}

// The state banner of the own identity page: a green field, a card and a round mark.
std::function<void(cairo_t*, double, double)> identityBanner(std::function<void(cairo_t*, double, double, double)> mark) {
  return [=](cairo_t* cr, double w, double h) {
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0x2B / 255.0, 0xC0 / 255.0, 0x7A / 255.0);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0x16 / 255.0, 0x8A / 255.0, 0x50 / 255.0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    idCard(cr, w / 2 - 70, h / 2 - 42, 140, 84, rgb(0xFFFFFF, 0.95), rgb(0x168A50, 0.6));
    fillCircle(cr, w / 2 + 62, h / 2 + 34, 22, kWhite);
    mark(cr, w / 2 + 62, h / 2 + 34, 22);
  };
}

// `text` in `colour`, regular or bold, centred in the box (x, y, w, h).
void textInBox(cairo_t* cr, const char* text, double size, bool bold, Rgba colour, double x, double y, double w,
               double h) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font =
      pango_font_description_from_string(bold ? "Noto Sans CJK SC Bold" : "Noto Sans CJK SC");
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text, -1);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  set(cr, colour);
  cairo_move_to(cr, x + (w - logical.width) / 2, y + (h - logical.height) / 2);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

// `text` in white bold, centred in the box (x, y, w, h).
void centredText(cairo_t* cr, const char* text, double size, double x, double y, double w, double h) {
  textInBox(cr, text, size, true, kWhite, x, y, w, h);
}

// A tips card: the glyph on its disc above a title and a line saying what it is about.
std::function<void(cairo_t*, double, double)> tipsCard(Rgba panel, Rgba accent, Glyph g, const char* title,
                                                       const char* line) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 0, w, h, std::min(w, h) * 0.06, panel);
    const double s = h * 0.32;
    const double cy = h * 0.3;
    fillCircle(cr, w / 2, cy, s * 0.75, rgb(0xFFFFFF, 0.6));
    glyph(cr, g, (w - s) / 2, cy - s / 2, s, accent);
    textInBox(cr, title, 17, true, rgb(0x5C5C5E), 0, h * 0.56, w, h * 0.16);
    textInBox(cr, line, 12, false, rgb(0x8E8E93), 0, h * 0.74, w, h * 0.14);
  };
}

// A status pill of the trip lists: a coloured capsule with a white mark
// ('!' alarm, 'c' clock, 'v' done).
// A trip state: its mark on the left and its word beside it.
std::function<void(cairo_t*, double, double)> statusPill(Rgba c, char mark, const char* text) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 0, w, h, h / 2, c);
    const double cx = h / 2 + 2, cy = h / 2;
    if (mark == '!') {
      polyline(cr, {{cx, cy - 4.5}, {cx, cy + 1}}, kWhite, 2);
      fillCircle(cr, cx, cy + 4, 1.1, kWhite);
    } else if (mark == 'c') {
      strokeCircle(cr, cx, cy, 5, kWhite, 1.4);
      polyline(cr, {{cx, cy - 3}, {cx, cy}, {cx + 2.5, cy + 1.5}}, kWhite, 1.4);
    } else {
      polyline(cr, {{cx - 4, cy}, {cx - 1, cy + 3}, {cx + 4.5, cy - 3.5}}, kWhite, 1.8);
    }
    centredText(cr, text, 10, h + 2, 0, w - h - 6, h);
  };
}

// A battery filled to `level` tenths; `tone` 0 coloured by charge, 1 white, 2 small grey.
std::function<void(cairo_t*, double, double)> battery(int level, int tone) {
  return [=](cairo_t* cr, double w, double h) {
    const Rgba frame = tone == 1 ? kWhite : kGrey;
    Rgba fill = level <= 2 ? kRed : level <= 5 ? kOrange : kGreen;
    if (tone == 1) fill = kWhite;
    if (tone == 2) fill = rgb(0xA1A1A1);
    const double tip = std::max(1.5, w * 0.08);
    strokeRounded(cr, 0.75, 0.75, w - tip - 1.5, h - 1.5, 1.5, frame, 1.2);
    fillRounded(cr, w - tip - 0.5, h * 0.3, tip, h * 0.4, 0.5, frame);
    const double inner = (w - tip - 4.5) * level / 10.0;
    if (inner > 0) fillRounded(cr, 2.25, 2.25, inner, h - 4.5, 0.8, fill);
  };
}

// One row's piece of the event timeline: a dot with the line going up
// (`up`), down (`down`) or both; `end` marks the trip's end.
std::function<void(cairo_t*, double, double)> routeSegment(bool up, bool down, bool end) {
  return [=](cairo_t* cr, double w, double h) {
    const Rgba line = rgb(0xD8D8D8);
    const double cx = w / 2, cy = 15;
    if (up) polyline(cr, {{cx, 0}, {cx, cy}}, line, 2, false);
    if (down) polyline(cr, {{cx, cy}, {cx, h}}, line, 2, false);
    fillCircle(cr, cx, cy, end ? 6 : 4.5, end ? kRed : kOrange);
    fillCircle(cr, cx, cy, end ? 2.5 : 2, kWhite);
  };
}

// An attachment badge: a rounded bubble with a voice mark of `waves` arcs, or text lines (0).
std::function<void(cairo_t*, double, double)> attachmentBadge(int waves) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0.5, 0.5, w - 1, h - 1, h / 2, rgb(0xF18800));
    if (waves == 0) {
      for (int i = 0; i < 3; ++i) fillRounded(cr, w / 2 - 7, 6.5 + i * 4, i == 2 ? 9 : 14, 1.6, 0.8, kWhite);
      return;
    }
    fillCircle(cr, w / 2 - 6, h / 2, 2, kWhite);
    for (int i = 1; i <= waves; ++i) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, w / 2 - 6, h / 2, 2 + i * 3.2, -kPi / 4, kPi / 4);
      set(cr, kWhite);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }
  };
}

// A verdict of the phone-number lookup: a coloured disc with a white shield
// carrying the verdict's mark ('v' a tick, '!' a warning, '*' a star).
std::function<void(cairo_t*, double, double)> fraudVerdict(Rgba tone, char mark) {
  return [=](cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) / 2;
    fillCircle(cr, w / 2, h / 2, r, tone);
    strokeCircle(cr, w / 2, h / 2, r - 4, rgb(0xFFFFFF, 0.5), 2);
    glyph(cr, Glyph::kShield, w / 2 - r * 0.55, h / 2 - r * 0.55, r * 1.1, kWhite);
    const double cx = w / 2;
    const double cy = h / 2 - r * 0.08;
    const double u = r / 10;
    if (mark == 'v') {
      polyline(cr, {{cx - 2.6 * u, cy}, {cx - 0.6 * u, cy + 2.2 * u}, {cx + 2.8 * u, cy - 2 * u}}, tone, 1.3 * u);
    } else if (mark == '!') {
      polyline(cr, {{cx, cy - 3 * u}, {cx, cy + 1 * u}}, tone, 1.4 * u);
      fillCircle(cr, cx, cy + 2.9 * u, 0.8 * u, tone);
    } else {
      star(cr, cx, cy, 3.4 * u, tone, true);
    }
  };
}

// A driving licence's sample: the pink booklet page with its photo and lines,
// or the archive page with its number box marked in red.
std::function<void(cairo_t*, double, double)> licenceSample(bool archive) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 0, w, h, 6, rgb(archive ? 0xEDE7F6 : 0xFBE4E6));
    strokeRounded(cr, 0, 0, w, h, 6, rgb(0xB0A4B8), 1.5);
    fillRounded(cr, w * 0.3, h * 0.07, w * 0.4, h * 0.07, 2, rgb(0xB0A4B8));
    const double lineX = archive ? w * 0.08 : w * 0.34;
    for (int i = 0; i < 5; ++i) {
      fillRounded(cr, lineX, h * (0.24 + 0.13 * i), w * (archive ? 0.8 : 0.58), h * 0.045, 1, rgb(0xC9BFCF));
    }
    if (!archive) fillRounded(cr, w * 0.07, h * 0.26, w * 0.22, h * 0.42, 3, rgb(0xC9BFCF));
    // The number the form asks for, ringed.
    const double y = archive ? h * 0.2 : h * 0.72;
    strokeRounded(cr, lineX - 4, y, w * 0.5, h * 0.13, 4, kRed, 2);
  };
}

// A check result's stamp: a double ring with a tick or a cross.
std::function<void(cairo_t*, double, double)> resultStamp(bool match) {
  return [=](cairo_t* cr, double w, double h) {
    // The ring keeps a clear margin of 10 points: the stamp is placed over a card's corner
    // and its name line, and only the ring may cover the corner.
    const Rgba c = match ? kGreen : kRed;
    const double r = w / 2 - 11.25;
    strokeCircle(cr, w / 2, h / 2, r, c, 2.5);
    strokeCircle(cr, w / 2, h / 2, r - 6, c, 1);
    const auto at = [&](double fx, double fy) {
      return std::pair{w / 2 + (fx - 0.5) * 2 * r, h / 2 + (fy - 0.5) * 2 * r};
    };
    if (match) {
      polyline(cr, {at(0.3, 0.52), at(0.45, 0.66), at(0.72, 0.36)}, c, 4);
    } else {
      polyline(cr, {at(0.34, 0.34), at(0.66, 0.66)}, c, 4);
      polyline(cr, {at(0.66, 0.34), at(0.34, 0.66)}, c, 4);
    }
  };
}

// An identity card's face with a small tick or cross badge.
std::function<void(cairo_t*, double, double)> idAvatar(bool match) {
  return [=](cairo_t* cr, double w, double h) {
    fillRounded(cr, 0, 4, w - 10, h - 8, 5, rgb(0xE8F0F5));
    glyph(cr, Glyph::kPerson, 6, 8, h - 18, kGrey);
    const Rgba c = match ? kGreen : kRed;
    fillCircle(cr, w - 11, h - 11, 10, c);
    if (match) {
      polyline(cr, {{w - 16, h - 11}, {w - 12, h - 7}, {w - 6, h - 15}}, kWhite, 2.2);
    } else {
      polyline(cr, {{w - 15, h - 15}, {w - 7, h - 7}}, kWhite, 2.2);
      polyline(cr, {{w - 7, h - 15}, {w - 15, h - 7}}, kWhite, 2.2);
    }
  };
}

std::vector<Picture> pictures() {
  std::vector<Picture> list = {
      // Navigation bars, bar items and buttons.
      {"px_nav_bar_default_ios7_green", 320, 64, bar(kGreen, kDarkGreen, true)},
      {"px_nav_bar_default_ios6_green", 320, 44, bar(kGreen, kDarkGreen, true)},
      {"px_nav_bar_translucent", 320, 64, bar(rgb(0x000000, 0), rgb(0x000000, 0), false)},
      {"px_nav_bar_translucent_ios6", 320, 44, bar(rgb(0x000000, 0), rgb(0x000000, 0), false)},
      {"base_navi_back", 13, 22, arrow('l', kWhite, 2.5)},
      {"image_titlebar_back_button_black", 13, 22, arrow('l', kDark, 2.5)},
      {"menu_cancel_back", 22, 22, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{4, 4}, {w - 4, h - 4}}, kWhite, 2.5);
         polyline(cr, {{w - 4, 4}, {4, h - 4}}, kWhite, 2.5);
       }},
      {"report_search_icon", 14, 15, [](cairo_t* cr, double, double) {
         strokeCircle(cr, 6, 6, 4.8, kGrey, 1.6);
         polyline(cr, {{9.6, 9.8}, {13, 13.6}}, kGrey, 1.8);
       }},
      {"menu_list", 22, 22, [](cairo_t* cr, double w, double) {
         for (double y : {5.0, 11.0, 17.0}) fillRounded(cr, 2, y - 1.2, w - 4, 2.4, 1.2, kWhite);
       }},
      {"menu_message", 22, 22, plainGlyph(Glyph::kBubble, kWhite)},
      {"white_btn_bg", 45, 35, buttonBackground(kWhite, kLightGrey, 5)},
      {"white_btn_bg_selected", 45, 35, buttonBackground(rgb(0xE6E6E6), kLightGrey, 5)},
      {"green_btn_bg", 45, 35, buttonBackground(kGreen, rgb(0, 0), 5)},
      {"navi_button_left_normal", 20, 30, buttonBackground(rgb(0xFFFFFF, 0), kWhite, 4)},
      {"navi_button_left_highlight", 20, 30, buttonBackground(kWhite, kWhite, 4)},
      {"navi_button_right_normal", 20, 30, buttonBackground(rgb(0xFFFFFF, 0), kWhite, 4)},
      {"navi_button_right_highlight", 20, 30, buttonBackground(kWhite, kWhite, 4)},
      {"image_newsinfor", 20, 20, [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, w / 2, kRed); }},
      // Overlays, error page, refresh header and footer.
      {"image_progress_hud", 35, 35, [](cairo_t* cr, double w, double h) {
         for (int i = 0; i < 12; ++i) {
           const double a = i * kPi / 6;
           polyline(cr, {{w / 2 + 8 * std::cos(a), h / 2 + 8 * std::sin(a)},
                         {w / 2 + 15 * std::cos(a), h / 2 + 15 * std::sin(a)}},
                    rgb(0xFFFFFF, 0.25 + 0.75 * i / 11), 3);
         }
       }},
      {"base_errorPage_wifi", 120, 100, [](cairo_t* cr, double w, double) {
         for (int i = 0; i < 3; ++i) {
           cairo_new_sub_path(cr);
           cairo_arc(cr, w / 2, 85, 20 + 22 * i, kPi * 1.25, kPi * 1.75);
           set(cr, kLightGrey);
           cairo_set_line_width(cr, 8);
           cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
           cairo_stroke(cr);
         }
         fillCircle(cr, w / 2, 85, 7, kLightGrey);
       }},
      // A plain backdrop in the proportion it is shown at: the screens draw their icons, numbers
      // and texts over it at places of their own, so it carries no picture.
      {"anti_fraud_bg", 375, 338, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, std::min(w, h) * 0.06, rgb(0xE8F3FC));
       }},
      {"refresh", 15, 40, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{w / 2, 2}, {w / 2, h - 3}}, rgb(0x576C89), 2);
         chevron(cr, 1, h - 12, w - 2, 10, 'd', rgb(0x576C89), 2);
       }},
      {"blueArrowLoadMore", 15, 40, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{w / 2, 3}, {w / 2, h - 2}}, rgb(0x576C89), 2);
         chevron(cr, 1, 2, w - 2, 10, 'u', rgb(0x576C89), 2);
       }},
      // Messages.
      {"message_box_arrow", 8, 14, arrow('r', kLightGrey, 1.5)},
      {"message_box_no_data", 79, 53, [](cairo_t* cr, double w, double h) {
         strokeRounded(cr, 1, 1, w - 2, h - 2, 6, kLightGrey, 2);
         polyline(cr, {{2, 3}, {w / 2, h / 2}, {w - 2, 3}}, kLightGrey, 2);
       }},
      {"message_category_system", 45, 45, roundIcon(kBlue, Glyph::kBell)},
      {"message_category_safe_travel", 45, 45, roundIcon(kGreen, Glyph::kWalker)},
      {"message_category_identity", 45, 45, roundIcon(kPurple, Glyph::kCard)},
      {"message_category_move_car", 45, 45, roundIcon(kOrange, Glyph::kCar)},
      {"message_category_police", 45, 45, roundIcon(kRed, Glyph::kShield)},
      {"message_category_driver_license", 45, 45, roundIcon(kTeal, Glyph::kDrive)},
      {"message_category_chat", 50, 40, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 8, kWhite);
         strokeRounded(cr, 0, 0, w, h, 8, kLightGrey, 1);
       }},
      // Move-car conversation.
      {"movecar_comment_left", 36, 30, bubble(rgb(0x5B5B5B), true)},
      {"movecar_comment_right", 36, 30, bubble(kGreen, false)},
      {"movecar_comment_warn", 20, 20, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kRed);
         polyline(cr, {{w / 2, 5}, {w / 2, 11.5}}, kWhite, 2.2);
         fillCircle(cr, w / 2, 15, 1.4, kWhite);
       }},
      {"movecar_comment_arrow_up", 14, 9, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{0, h}, {w / 2, 0}, {w, h}}, rgb(0x373737, 0xE0 / 255.0), 0, true, true);
       }},
      {"movecar_comment_arrow", 6, 10, arrow('r', kWhite, 1.2)},
      // Move-car status: the backdrop's faint rings are centred on the status picture.
      {"movecar_status_bg", 320, 504, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0xFAFAFA));
         cairo_fill(cr);
         for (double r : {90.0, 125.0, 160.0}) strokeCircle(cr, w / 2, 196.5, r, rgb(0xB6D0E3, 0.25), 1);
       }},
      {"movecar_status_send", 94, 94, roundIcon(kBlue, Glyph::kPhone)},
      {"movecar_status_again", 94, 94, roundIcon(kOrange, Glyph::kBell)},
      {"movecar_status_terrible", 94, 94, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kOrange);
         fillCircle(cr, w * 0.36, h * 0.4, 4, kWhite);
         fillCircle(cr, w * 0.64, h * 0.4, 4, kWhite);
         cairo_new_sub_path(cr);
         cairo_arc_negative(cr, w / 2, h * 0.76, w * 0.16, -0.15 * kPi, -0.85 * kPi);
         set(cr, kWhite);
         cairo_set_line_width(cr, 4);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
         cairo_stroke(cr);
       }},
      {"movecar_status_time_done", 70, 70, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kGreen);
         polyline(cr, {{w * 0.28, h * 0.52}, {w * 0.44, h * 0.67}, {w * 0.73, h * 0.36}}, kWhite, 5);
       }},
      {"movecar_status_time_cancle", 70, 70, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kGrey);
         polyline(cr, {{w * 0.34, h * 0.34}, {w * 0.66, h * 0.66}}, kWhite, 5);
         polyline(cr, {{w * 0.66, h * 0.34}, {w * 0.34, h * 0.66}}, kWhite, 5);
       }},
      // Move-car request form.
      {"movecar_card_tips", 237, 236, [](cairo_t* cr, double w, double) {
         // Three plates: blue with white characters, yellow with black ones,
         // and a white one whose first two characters are red.
         struct Plate {
           Rgba panel, frame, mark, lead;
         };
         const Plate plates[] = {{rgb(0x1F4E9E), kWhite, kWhite, kWhite},
                                 {kYellow, kBlack, kBlack, kBlack},
                                 {kWhite, kBlack, kBlack, kRed}};
         for (int i = 0; i < 3; ++i) {
           const Plate& p = plates[i];
           const double x = 18, y = 8 + i * 76, pw = w - 36, ph = 60;
           fillRounded(cr, x, y, pw, ph, 6, p.panel);
           strokeRounded(cr, x + 3, y + 3, pw - 6, ph - 6, 4, p.frame, 1.5);
           if (i == 2) strokeRounded(cr, x, y, pw, ph, 6, kLightGrey, 1);
           for (int c = 0; c < 7; ++c) {
             const double cx = x + 14 + c * 25 + (c >= 2 ? 8 : 0);
             fillRounded(cr, cx, y + 14, 16, ph - 28, 2, c < (i == 2 ? 2 : 1) ? p.lead : p.mark);
           }
           fillCircle(cr, x + 14 + 2 * 25 - 1, y + ph / 2, 2, p.mark);
         }
       }},
      {"report_support_clue_location_normal", 11, 13, [](cairo_t* cr, double w, double) {
         fillCircle(cr, w / 2, 5, 5, rgb(0xA1A1A1));
         polyline(cr, {{w / 2 - 4, 7.5}, {w / 2, 13}, {w / 2 + 4, 7.5}}, rgb(0xA1A1A1), 0, true, true);
         fillCircle(cr, w / 2, 5, 2, kWhite);
       }},
      {"report_support_clue_location_highlight", 11, 13, [](cairo_t* cr, double w, double) {
         fillCircle(cr, w / 2, 5, 5, kGreen);
         polyline(cr, {{w / 2 - 4, 7.5}, {w / 2, 13}, {w / 2 + 4, 7.5}}, kGreen, 0, true, true);
         fillCircle(cr, w / 2, 5, 2, kWhite);
       }},
      // Home screens and the side menu.
      {"home_button_icon_move", 50, 50, roundIcon(kOrange, Glyph::kCar)},
      {"home_button_icon_id", 50, 50, roundIcon(kPurple, Glyph::kCard)},
      {"home_button_icon_vehicle", 50, 50, roundIcon(kBlue, Glyph::kDocument)},
      {"home_button_icon_drive_card", 50, 50, roundIcon(kTeal, Glyph::kSteering)},
      {"home_button_icon_fraud", 50, 50, roundIcon(kRed, Glyph::kPhone)},
      {"home_button_icon_travel", 50, 50, roundIcon(kGreen, Glyph::kWalker)},
      {"home_button_icon_police", 50, 50, roundIcon(rgb(0x2F5DA8), Glyph::kShield)},
      {"home_header_move_car_bg", 160, 160, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kOrange);
         strokeCircle(cr, w / 2, h / 2, w / 2 - 6, rgb(0xFFFFFF, 0.5), 2);
       }},
      {"home_header_move_car_bg_mask", 160, 160,
       [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, w / 2, rgb(0x000000, 0.15)); }},
      {"home_header_move_car", 93, 68, [](cairo_t* cr, double w, double h) { glyph(cr, Glyph::kCar, (w - h) / 2, 0, h, kWhite); }},
      {"home_header_light", 173, 245, [](cairo_t* cr, double w, double h) {
         cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, 0);
         cairo_pattern_add_color_stop_rgba(gradient, 0, 1, 1, 1, 0);
         cairo_pattern_add_color_stop_rgba(gradient, 0.5, 1, 1, 1, 0.55);
         cairo_pattern_add_color_stop_rgba(gradient, 1, 1, 1, 1, 0);
         cairo_move_to(cr, w * 0.35, 0);
         cairo_line_to(cr, w, 0);
         cairo_line_to(cr, w * 0.65, h);
         cairo_line_to(cr, 0, h);
         cairo_close_path(cr);
         cairo_set_source(cr, gradient);
         cairo_fill(cr);
         cairo_pattern_destroy(gradient);
       }},
      {"home_tips_alert", 240, 160,
       tipsCard(rgb(0xFFF4E0), kOrange, Glyph::kCar, "驾照查分上线啦", "添加驾驶证，随时查看记分和扣分明细")},
      {"home_menu_icon_home", 18, 18, plainGlyph(Glyph::kHouse, kGrey)},
      {"home_menu_icon_home_pressed", 18, 18, plainGlyph(Glyph::kHouse, kWhite)},
      {"home_menu_icon_circle", 18, 18, plainGlyph(Glyph::kPeople, kGrey)},
      {"home_menu_icon_circle_pressed", 18, 18, plainGlyph(Glyph::kPeople, kWhite)},
      {"home_menu_icon_info", 18, 18, plainGlyph(Glyph::kBubble, kGrey)},
      {"home_menu_icon_info_pressed", 18, 18, plainGlyph(Glyph::kBubble, kWhite)},
      {"home_menu_icon_setting", 18, 18, plainGlyph(Glyph::kGear, kGrey)},
      {"home_menu_icon_setting_pressed", 18, 18, plainGlyph(Glyph::kGear, kWhite)},
      {"home_menu_gender_girl", 14, 14, femaleSign},
      {"invite_gender_female", 14, 14, femaleSign},
      {"invite_gender_male", 14, 14, [](cairo_t* cr, double, double) {
         strokeCircle(cr, 5.5, 8.5, 3.8, kBlue, 1.5);
         polyline(cr, {{8.3, 5.7}, {12.5, 1.5}}, kBlue, 1.5);
         polyline(cr, {{8.5, 1.5}, {12.5, 1.5}, {12.5, 5.5}}, kBlue, 1.5);
       }},
      {"login_avatar_male", 70, 70, avatar(rgb(0xBFD7F2))},
      {"login_avatar_female", 70, 70, avatar(rgb(0xF6C6D6))},
      {"home_menu_qrcode_help", 16, 16, [](cairo_t* cr, double w, double h) {
         for (auto [x, y] : {std::pair{1.0, 1.0}, {9.0, 1.0}, {1.0, 9.0}}) strokeRounded(cr, x, y, 6, 6, 1, kWhite, 1.2);
         fillRounded(cr, 10, 10, 2.5, 2.5, 0.5, kWhite);
         fillRounded(cr, w - 3, h - 3, 2.5, 2.5, 0.5, kWhite);
       }},
      // News.
      {"pic_placeholder", 80, 60, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0xEDEDED));
         cairo_fill(cr);
         polyline(cr, {{w * 0.2, h * 0.75}, {w * 0.42, h * 0.45}, {w * 0.58, h * 0.62}, {w * 0.68, h * 0.5},
                       {w * 0.82, h * 0.75}},
                  kLightGrey, 0, true, true);
         fillCircle(cr, w * 0.7, h * 0.3, h * 0.08, kLightGrey);
       }},
      {"news_good", 20, 20, [](cairo_t* cr, double, double) {
         polyline(cr, {{3, 9}, {6, 9}, {6, 18}, {3, 18}}, kGrey, 1.5, true);
         polyline(cr, {{6, 9}, {10, 2}, {12, 3.5}, {11, 8}, {17, 8}, {17.5, 10}, {15.5, 18}, {6, 18}}, kGrey, 1.5, true);
       }},
      {"news_good_clicked", 20, 20, [](cairo_t* cr, double, double) {
         polyline(cr, {{3, 9}, {6, 9}, {6, 18}, {3, 18}}, kRed, 0, true, true);
         polyline(cr, {{6, 9}, {10, 2}, {12, 3.5}, {11, 8}, {17, 8}, {17.5, 10}, {15.5, 18}, {6, 18}}, kRed, 0, true, true);
       }},
      {"base_share_icon", 60, 60, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 12, kGreen);
         glyph(cr, Glyph::kShield, w * 0.2, h * 0.2, w * 0.6, kWhite);
       }},
      // Share sheet, WeChat prompt and the picture of Weibo shares.
      {"setting_share_wechat_friend", 50, 50, shareIcon(rgb(0x44B549), [](cairo_t* cr, double s) {
         glyph(cr, Glyph::kChat, -s * 0.3, -s * 0.3, s * 0.6, kWhite);
       })},
      {"setting_share_wechat", 50, 50, shareIcon(kWhite, [](cairo_t* cr, double s) {
         const Rgba petals[] = {rgb(0x44B549), kBlue, kYellow, kRed, kPurple, kOrange};
         for (int i = 0; i < 6; ++i) {
           cairo_new_sub_path(cr);
           cairo_arc(cr, 0, 0, s * 0.36, i * kPi / 3, (i + 1) * kPi / 3);
           cairo_arc_negative(cr, 0, 0, s * 0.14, (i + 1) * kPi / 3, i * kPi / 3);
           cairo_close_path(cr);
           set(cr, petals[i]);
           cairo_fill(cr);
         }
       })},
      {"setting_share_qq", 50, 50, shareIcon(rgb(0x12B7F5), [](cairo_t* cr, double s) {
         glyph(cr, Glyph::kPerson, -s * 0.3, -s * 0.3, s * 0.6, kWhite);
       })},
      {"setting_share_weibo", 50, 50, shareIcon(rgb(0xE6162D), [](cairo_t* cr, double s) {
         cairo_save(cr);
         cairo_scale(cr, 1, 0.75);
         fillCircle(cr, 0, s * 0.04, s * 0.3, kWhite);
         cairo_restore(cr);
         fillCircle(cr, -s * 0.04, s * 0.04, s * 0.1, kBlack);
         strokeCircle(cr, s * 0.2, -s * 0.2, s * 0.12, kOrange, s * 0.05);
       })},
      {"setting_wechat_qrcode", 270, 415, [](cairo_t* cr, double w, double) {
         cairo_rectangle(cr, 0, 0, w, 70);
         set(cr, rgb(0x44B549));
         cairo_fill(cr);
         fillRounded(cr, 20, 18, 34, 34, 7, kWhite);
         glyph(cr, Glyph::kChat, 24, 22, 26, rgb(0x44B549));
         for (double y : {24.0, 40.0}) fillRounded(cr, 66, y, y < 30 ? 120 : 170, 7, 3.5, rgb(0xFFFFFF, 0.85));
         qrCode(cr, 45, 95, 180);
         for (double y : {295.0, 315.0}) fillRounded(cr, 40, y, w - 80, 7, 3.5, kLightGrey);
       }},
      {"invite_btn_green_low", 45, 35, buttonBackground(kGreen, rgb(0, 0), 5)},
      {"weibo_share.jpg", 440, 330, [](cairo_t* cr, double w, double h) {
         cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
         cairo_pattern_add_color_stop_rgb(gradient, 0, 0.13, 0.70, 0.42);
         cairo_pattern_add_color_stop_rgb(gradient, 1, 0.09, 0.54, 0.31);
         cairo_rectangle(cr, 0, 0, w, h);
         cairo_set_source(cr, gradient);
         cairo_fill(cr);
         cairo_pattern_destroy(gradient);
         fillCircle(cr, w / 2, h * 0.42, h * 0.26, rgb(0xFFFFFF, 0.25));
         glyph(cr, Glyph::kShield, w / 2 - h * 0.18, h * 0.24, h * 0.36, kWhite);
         const Glyph row[] = {Glyph::kCar, Glyph::kCard, Glyph::kDocument, Glyph::kWalker, Glyph::kSteering};
         for (int i = 0; i < 5; ++i) {
           const double x = w * (i + 0.5) / 5;
           fillCircle(cr, x, h * 0.83, 24, kWhite);
           glyph(cr, row[i], x - 14, h * 0.83 - 14, 28, kDarkGreen);
         }
       }},
      // Vehicles: violation queries.
      {"movecar_filter_arrow_down", 8, 5, arrow('d', kGrey, 1.2)},
      {"idReco_add_image_tips", 18, 18, plainGlyph(Glyph::kInfo, rgb(0x5897D5))},
      {"setting_share", 22, 22, [](cairo_t* cr, double w, double h) {
         const std::pair<double, double> left{5, h / 2}, top{w - 5, 5}, bottom{w - 5, h - 5};
         polyline(cr, {top, left, bottom}, kWhite, 1.6);
         for (const auto& [x, y] : {left, top, bottom}) fillCircle(cr, x, y, 3, kWhite);
       }},
      {"vehicle_list_car", 46, 28, [](cairo_t* cr, double w, double h) {
         glyph(cr, Glyph::kCar, (w - 2 * h) / 2 + h / 2, 0, h, kBlue);
       }},
      {"vehicle_list_none", 136, 102, illustration(rgb(0xE8F3FC), kBlue, Glyph::kCar)},
      {"vehicle_detail_good", 120, 112, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, h / 2 - 2, rgb(0xE4F6EC));
         glyph(cr, Glyph::kShield, w / 2 - 34, h / 2 - 34, 68, kGreen);
         polyline(cr, {{w / 2 - 13, h / 2 - 2}, {w / 2 - 3, h / 2 + 8}, {w / 2 + 14, h / 2 - 10}}, kWhite, 5);
       }},
      {"vehicle_detail_none", 55, 50, [](cairo_t* cr, double w, double h) {
         glyph(cr, Glyph::kCar, (w - 40) / 2, 2, 40, kLightGrey);
         fillRounded(cr, 6, h - 6, w - 12, 3, 1.5, kLightGrey);
       }},
      {"move_car_engineNumber_tips", 230, 162, [](cairo_t* cr, double w, double h) {
         // A vehicle licence with the engine number marked.
         fillRounded(cr, 0, 0, w, h, 6, rgb(0xEEF3EA));
         strokeRounded(cr, 1, 1, w - 2, h - 2, 6, rgb(0x9DB39A), 1.5);
         fillRounded(cr, w / 2 - 50, 10, 100, 8, 4, rgb(0x9DB39A));
         for (int i = 0; i < 6; ++i) {
           const double y = 32 + i * 20;
           fillRounded(cr, 14, y, 46, 7, 3.5, rgb(0xB8C9B5));
           fillRounded(cr, 70, y, i == 4 ? 90 : 130, 7, 3.5, rgb(0xC9D6C6));
         }
         strokeRounded(cr, 64, 32 + 4 * 20 - 6, 102, 19, 4, kRed, 2);
         fillCircle(cr, w - 34, h - 34, 20, rgb(0xD9534F, 0.25));
       }},
      // Check box.
      {"button-checkbox-on", 22, 22, checkBox(true, kGreen)},
      {"button-checkbox-on-select", 22, 22, checkBox(true, kDarkGreen)},
      {"button-checkbox-on-disable", 22, 22, checkBox(true, kLightGrey)},
      {"button-checkbox-off", 22, 22, checkBox(false, kGrey)},
      {"button-checkbox-off-select", 22, 22, checkBox(false, kDark)},
      {"button-checkbox-off-disable", 22, 22, checkBox(false, kLightGrey)},
      // Launch guide and the animated guide.
      {"launch_guide_0", 320, 400, guideIllustration(rgb(0xFFF4E0), kOrange, Glyph::kCar)},
      {"launch_guide_1", 320, 400, guideIllustration(rgb(0xE0F5F7), kTeal, Glyph::kSteering)},
      {"launch_guide_2", 320, 400, guideIllustration(rgb(0xE8F3FC), kBlue, Glyph::kDocument)},
      // The end button, white, shows over the last page: a deep tone, the
      // glyph darker still, so that white reads over any part of it.
      {"launch_guide_3", 320, 400, guideIllustration(rgb(0xC44A38), rgb(0x7A2418), Glyph::kPhone, rgb(0x000000, 0.08))},
      {"guide_page0", 320, 300, illustration(rgb(0xFFF4E0), kOrange, Glyph::kCar)},
      {"guide_page1", 320, 300, illustration(rgb(0xE4F6EC), kGreen, Glyph::kWalker)},
      {"guide_page2", 320, 300, illustration(rgb(0xEFE9FA), kPurple, Glyph::kCard)},
      {"guide_page3", 320, 300, illustration(rgb(0xFDE9E6), kRed, Glyph::kPhone)},
      {"guide_bg", 320, 22, [](cairo_t* cr, double w, double h) {
         for (double x = 10; x < w; x += 60) {
           fillCircle(cr, x + 10, h * 0.6, 7, rgb(0xFFFFFF, 0.8));
           fillCircle(cr, x + 20, h * 0.45, 9, rgb(0xFFFFFF, 0.8));
           fillCircle(cr, x + 31, h * 0.6, 7, rgb(0xFFFFFF, 0.8));
         }
       }},
      {"guide_dot_normal", 8, 8, [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, 3.5, kLightGrey); }},
      {"guide_dot_indicator", 8, 8, [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, 3.5, kGreen); }},
      {"guide_button_cancel", 22, 22, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, rgb(0x000000, 0.3));
         polyline(cr, {{7, 7}, {w - 7, h - 7}}, kWhite, 2);
         polyline(cr, {{w - 7, 7}, {7, h - 7}}, kWhite, 2);
       }},
      {"guide_start_arrow", 9, 16, arrow('r', kWhite, 1.8)},
      {"guide_page0_car1", 90, 50, plainGlyph(Glyph::kCar, kYellow)},
      {"guide_page0_car2", 90, 50, plainGlyph(Glyph::kCar, kRed)},
      {"guide_page0_car3", 90, 50, plainGlyph(Glyph::kCar, kBlue)},
      {"guide_page0_text1", 120, 40, buttonBackground(kGreen, rgb(0, 0), 20)},
      {"guide_page0_text2", 120, 40, buttonBackground(kYellow, rgb(0, 0), 20)},
      {"guide_page0_red_line", 40, 60, [](cairo_t* cr, double w, double h) { polyline(cr, {{2, h - 2}, {w - 2, 2}}, kRed, 2); }},
      {"guide_page0_black_line", 40, 60, [](cairo_t* cr, double w, double h) { polyline(cr, {{w - 2, h - 2}, {2, 2}}, kDark, 2); }},
      {"guide_page0_icon", 60, 60, roundIcon(kOrange, Glyph::kCar)},
      {"guide_page1_phone", 150, 260, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 18, kDark);
         fillRounded(cr, 8, 30, w - 16, h - 60, 2, rgb(0xE4F6EC));
         fillCircle(cr, w / 2, h - 15, 8, rgb(0x4A4F52));
       }},
      {"guide_page1_star", 24, 30, pin(kGreen)},
      {"guide_page1_finish", 24, 30, pin(kRed)},
      {"guide_page1_user", 40, 40, roundIcon(kBlue, Glyph::kPerson)},
      {"guide_page1_image1", 40, 40, roundIcon(kOrange, Glyph::kPerson)},
      {"guide_page1_image2", 40, 40, roundIcon(kGreen, Glyph::kPerson)},
      {"guide_page1_image3", 40, 40, roundIcon(kPurple, Glyph::kPerson)},
      {"guide_page1_image4", 40, 40, roundIcon(kTeal, Glyph::kPerson)},
      {"guide_page1_image5", 40, 40, roundIcon(kRed, Glyph::kPerson)},
      {"guide_page1_image6", 40, 40, roundIcon(kYellow, Glyph::kPerson)},
      {"guide_page1_image7", 40, 40, roundIcon(kDarkGreen, Glyph::kPerson)},
      {"guide_page2_start_button", 145, 60, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 10, w + 30, h - 20, (h - 20) / 2, kGreen);
       }},
      {"guide_page2_arrow_normal", 8, 14, arrow('r', kWhite, 1.5)},
      {"guide_page2_arrow_opacity", 8, 14, arrow('r', rgb(0xFFFFFF, 0.5), 1.5)},
      {"guide_page2_big_idcard", 200, 126, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 10, rgb(0xEFE9FA));
         strokeRounded(cr, 0, 0, w, h, 10, kPurple, 2);
         fillCircle(cr, w * 0.75, h * 0.45, h * 0.22, kPurple);
         for (double y : {0.3, 0.5, 0.7}) fillRounded(cr, w * 0.1, h * y, w * 0.45, 6, 3, rgb(0x8E6CD8, 0.5));
       }},
      {"guide_page2_question", 40, 60, [](cairo_t* cr, double w, double h) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, w / 2, 18, 12, kPi, kPi * 2.3);
         cairo_line_to(cr, w / 2, 40);
         set(cr, kOrange);
         cairo_set_line_width(cr, 6);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
         cairo_stroke(cr);
         fillCircle(cr, w / 2, h - 8, 4, kOrange);
       }},
      {"guide_page2_big_iphone", 130, 240, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 16, kDark);
         fillRounded(cr, 7, 28, w - 14, h - 56, 2, rgb(0x8E6CD8));
         fillCircle(cr, w / 2, h - 14, 7, rgb(0x4A4F52));
       }},
      {"guide_page2_right", 50, 50, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kGreen);
         polyline(cr, {{w * 0.27, h * 0.52}, {w * 0.44, h * 0.68}, {w * 0.74, h * 0.34}}, kWhite, 5);
       }},
      {"guide_page2_small_idcard", 80, 50, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 5, kWhite);
         fillCircle(cr, w * 0.75, h * 0.45, h * 0.22, kPurple);
         for (double y : {0.3, 0.5, 0.7}) fillRounded(cr, w * 0.1, h * y, w * 0.45, 3, 1.5, rgb(0x8E6CD8, 0.5));
       }},
      {"guide_page2_sign", 60, 30, [](cairo_t* cr, double, double) {
         cairo_move_to(cr, 4, 22);
         cairo_curve_to(cr, 12, 0, 18, 30, 26, 12);
         cairo_curve_to(cr, 32, 0, 40, 28, 56, 10);
         set(cr, kBlack);
         cairo_set_line_width(cr, 2.5);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
         cairo_stroke(cr);
       }},
      // Wanted persons.
      {"report_filter_arrow_down", 7, 4, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{0, 0}, {w, 0}, {w / 2, h}}, rgb(0xA1A1A1), 0, true, true);
       }},
      {"report_search_white", 32, 44, [](cairo_t* cr, double w, double h) {
         strokeCircle(cr, w / 2 - 2, h / 2 - 2, 6.5, kWhite, 2);
         polyline(cr, {{w / 2 + 2.8, h / 2 + 2.8}, {w / 2 + 7.5, h / 2 + 7.5}}, kWhite, 2.4);
       }},
      {"report_my_report", 40, 44, [](cairo_t* cr, double w, double h) {
         glyph(cr, Glyph::kDocument, w / 2 - 10, h / 2 - 10, 20, kWhite);
       }},
      {"report_search_no_result", 59, 44, [](cairo_t* cr, double w, double h) {
         strokeCircle(cr, w / 2 - 4, h / 2 - 4, 13, kLightGrey, 3);
         polyline(cr, {{w / 2 + 5.5, h / 2 + 5.5}, {w / 2 + 14, h / 2 + 14}}, kLightGrey, 4);
         polyline(cr, {{w / 2 - 9, h / 2 - 9}, {w / 2 + 1, h / 2 + 1}}, kLightGrey, 2);
         polyline(cr, {{w / 2 + 1, h / 2 - 9}, {w / 2 - 9, h / 2 + 1}}, kLightGrey, 2);
       }},
      {"report_avatar_default", 85, 106, portrait()},
      {"report_detail_avatar_default", 110, 137, portrait()},
      {"report_award_bg", 60, 20, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 2, rgb(0xFFF2F2));
         strokeRounded(cr, 0, 0, w, h, 2, rgb(0xFFCCCE), 1);
         fillRounded(cr, 0, 0, 30, h, 2, rgb(0xFE434C));
         polyline(cr, {{30, 0}, {34, h / 2}, {30, h}}, rgb(0xFE434C), 0, true, true);
         strokeCircle(cr, 15, h / 2, 6.5, kWhite, 1.5);
         polyline(cr, {{12, 6.5}, {15, 10}, {18, 6.5}}, kWhite, 1.3);
         polyline(cr, {{15, 10}, {15, 14}}, kWhite, 1.3);
         polyline(cr, {{12.5, 11}, {17.5, 11}}, kWhite, 1.1);
       }},
      {"report_detail_paper", 300, 280, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0xFFFEFB));
         cairo_fill(cr);
         for (double y = 8; y < h; y += 16) {
           cairo_rectangle(cr, 0, y, w, 0.5);
           set(cr, rgb(0xF3EBDF, 0.6));
           cairo_fill(cr);
         }
       }},
      {"report_detail_word", 88, 29, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 3, rgb(0xC62828));
         strokeRounded(cr, 2.5, 2.5, w - 5, h - 5, 2, rgb(0xFFFFFF, 0.8), 1);
         for (int i = 0; i < 3; ++i) star(cr, w / 2 + (i - 1) * 22, h / 2, 6, kWhite, true);
       }},
      {"report_pub_a", 61, 61, levelBadge(rgb(0xC62828), true)},
      {"report_pub_b", 61, 61, levelBadge(rgb(0xC62828), false)},
      {"report_pro_a", 61, 61, levelBadge(rgb(0x2F5DA8), true)},
      {"report_pro_b", 61, 61, levelBadge(rgb(0x2F5DA8), false)},
      {"invite_btn_green_low_selected", 45, 35, buttonBackground(kDarkGreen, rgb(0, 0), 5)},
      {"invite_btn_lightgreen_low", 45, 35, buttonBackground(rgb(0x9ED9BB), rgb(0, 0), 5)},
      // Alarm.
      {"alarm_bg", 320, 568, [](cairo_t* cr, double w, double h) {
         bar(rgb(0xE8694A), rgb(0x8E2A1E), false)(cr, w, h);
         cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h / 2 - 32, 0, w / 2, h / 2 - 32, w * 0.75);
         cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.22);
         cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
         cairo_rectangle(cr, 0, 0, w, h);
         cairo_set_source(cr, glow);
         cairo_fill(cr);
         cairo_pattern_destroy(glow);
       }},
      {"alarm_indicator_arrow", 24, 30, [](cairo_t* cr, double w, double) {
         chevron(cr, 3, 2, w - 6, 12, 'u', kWhite, 2);
         chevron(cr, 3, 12, w - 6, 12, 'u', rgb(0xFFFFFF, 0.6), 2);
       }},
      {"message_box_arrow_white", 8, 14, arrow('r', kWhite, 1.5)},
      {"ararm_success_check", 40, 33, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{3, h * 0.52}, {w * 0.38, h - 4}, {w - 3, 4}}, kWhite, 4);
       }},
      {"alarm_hint_button_corner", 44, 44, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 20, rgb(0xFFFFFF, 0.15));
         strokeRounded(cr, 0, 0, w, h, 20, kWhite, 1.5);
       }},
      // Trip map pins.
      {"pin_start", 25, 33, mapPin(kGreen)},
      {"pin_end", 25, 33, mapPin(kRed)},
      {"ico_pos", 14, 14, mapMarker(kBlue, false)},
      {"ico_pos_event", 16, 16, mapMarker(kOrange, false)},
      {"pin_end_unexcept", 25, 33, mapPin(kGrey)},
      {"pin_boy", 36, 44, mapPin(kBlue, false)},
      {"pin_girl", 36, 44, mapPin(rgb(0xF06292), false)},
      {"pin_new", 20, 20, mapMarker(rgb(0x2AB1FA), false)},
      {"pin_new_selected", 20, 20, mapMarker(rgb(0x2AB1FA), true)},
      {"pin_old", 20, 20, mapMarker(rgb(0xE1AA1A), false)},
      {"pin_old_selected", 20, 20, mapMarker(rgb(0xE1AA1A), true)},
      {"pin_end_set", 72, 38, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h - 6, 6, kGreen);
         cairo_move_to(cr, w / 2 - 6, h - 6);
         cairo_line_to(cr, w / 2, h);
         cairo_line_to(cr, w / 2 + 6, h - 6);
         cairo_close_path(cr);
         cairo_fill(cr);
       }},
      {"pin_alarm", 20, 20, mapMarker(rgb(0xC94106), false)},
      {"pin_alarm_selected", 20, 20, mapMarker(rgb(0xC94106), true)},
      {"pin_boy_me", 30, 38, mapPin(kBlue)},
      {"pin_girl_me", 30, 38, mapPin(rgb(0xF06292))},
      // Destination search rows.
      {"search_result_history", 18, 18, [](cairo_t* cr, double w, double h) {
         cairo_arc(cr, w / 2, h / 2, w / 2 - 1.5, 0, 2 * kPi);
         cairo_move_to(cr, w / 2, 4.5);
         cairo_line_to(cr, w / 2, h / 2);
         cairo_line_to(cr, w / 2 + 3.5, h / 2 + 2);
         set(cr, kGrey);
         cairo_set_line_width(cr, 1.5);
         cairo_stroke(cr);
       }},
      {"search_result_poi", 18, 18, mapPin(kGrey)},
      // Sign-in, registration, phone binding and about.
      {"login_logo", 96, 121, [](cairo_t* cr, double w, double) {
         fillRounded(cr, 0, 0, w, w, 20, kGreen);
         glyph(cr, Glyph::kShield, w * 0.2, w * 0.2, w * 0.6, kWhite);
         fillRounded(cr, w * 0.1, 104, w * 0.8, 6, 3, kGreen);
         fillRounded(cr, w * 0.25, 114, w * 0.5, 5, 2.5, kLightGrey);
       }},
      {"login_wechat_login", 55, 55, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, rgb(0x44B549));
         fillRounded(cr, 11, 15, 22, 15, 7, kWhite);
         fillRounded(cr, 23, 24, 21, 14, 7, rgb(0xDFF3DF));
       }},
      {"login_qq_login", 55, 55, roundIcon(rgb(0x12B7F5), Glyph::kPerson)},
      {"login_weibo_login", 55, 55, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, rgb(0xE6162D));
         cairo_save(cr);
         cairo_translate(cr, w / 2, h / 2 + 3);
         cairo_scale(cr, 1, 0.7);
         fillCircle(cr, 0, 0, 15, kWhite);
         cairo_restore(cr);
         fillCircle(cr, w / 2 - 2, h / 2 + 4, 5, rgb(0x35393B));
       }},
      {"invite_btn_green", 45, 40, buttonBackground(kGreen, rgb(0, 0), 5)},
      {"invite_btn_green_selected", 45, 40, buttonBackground(kDarkGreen, rgb(0, 0), 5)},
      {"invite_btn_gray", 45, 40, buttonBackground(rgb(0xBDBDBD), rgb(0, 0), 5)},
      {"home_icon_arrow_normal", 8, 14, arrow('r', kGrey, 1.5)},
      {"login_gender_female_normal", 72, 68, genderChoice(rgb(0xF06292), false, false)},
      {"login_gender_female_selected", 72, 68, genderChoice(rgb(0xF06292), false, true)},
      {"login_gender_male_normal", 72, 68, genderChoice(kBlue, true, false)},
      {"login_gender_male_selected", 72, 68, genderChoice(kBlue, true, true)},
      {"base_keyboard_disappear_button", 40, 40, [](cairo_t* cr, double w, double) {
         strokeRounded(cr, 8, 9, w - 16, 14, 2, kWhite, 1.5);
         for (double x = 12; x < w - 12; x += 4) fillRounded(cr, x, 13, 2, 2, 0.5, kWhite);
         fillRounded(cr, 14, 18, w - 28, 2, 1, kWhite);
         chevron(cr, 15, 26, w - 30, 7, 'd', kWhite, 1.5);
       }},
      {"base_verifyCode_place_holder", 59, 40, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0xEDEDED));
         cairo_fill(cr);
         cairo_new_sub_path(cr);
         cairo_arc(cr, w / 2, h / 2, 9, kPi * 0.25, kPi * 1.85);
         set(cr, kGrey);
         cairo_set_line_width(cr, 2);
         cairo_stroke(cr);
         polyline(cr, {{w / 2 + 9, h / 2 - 9}, {w / 2 + 9, h / 2 - 3}, {w / 2 + 3, h / 2 - 3}}, kGrey, 2);
       }},
      {"setting_app_icon", 65, 65, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 14, kGreen);
         glyph(cr, Glyph::kShield, w * 0.2, h * 0.2, w * 0.6, kWhite);
       }},
      {"report_my_photo_number_bg", 45, 35, buttonBackground(kGreen, rgb(0, 0), 5)},
      {"report_my_photo_camera", 24, 20, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 1, 4, w - 2, h - 5, 3, kWhite);
         fillRounded(cr, w / 2 - 5, 1.5, 10, 4, 1.5, kWhite);
         fillCircle(cr, w / 2, h / 2 + 1.5, 5.2, kGreen);
         fillCircle(cr, w / 2, h / 2 + 1.5, 3.4, kWhite);
       }},
      {"report_my_photo_header", 6, 9, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{1, 1}, {w - 1.2, h / 2}, {1, h - 1}}, kGrey, 1.4);
       }},
      {"report_my_photo_header_selected", 9, 6, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{1, 1}, {w / 2, h - 1.2}, {w - 1, 1}}, kGrey, 1.4);
       }},
      {"report_my_photo_select_normal", 22, 22, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, 10, rgb(0x000000, 0.25));
         strokeCircle(cr, w / 2, h / 2, 10, kWhite, 1.4);
       }},
      {"report_my_photo_select_selected", 22, 22, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, 10.5, kGreen);
         polyline(cr, {{6, 11.5}, {9.5, 15}, {16, 8}}, kWhite, 2);
       }},
      {"report_my_photo_no_photo", 50, 41, [](cairo_t* cr, double w, double h) {
         strokeRounded(cr, 1, 1, w - 2, h - 2, 4, kLightGrey, 2);
         fillCircle(cr, 14, 13, 4.5, kLightGrey);
         polyline(cr, {{5, h - 6}, {18, 22}, {27, 30}, {36, 18}, {w - 5, h - 6}}, kLightGrey, 2);
       }},

      // Trip screen and running trips.
      {"move_textfield_bg", 60, 30, buttonBackground(kWhite, rgb(0xCFCFCF), 6)},
      // Stretched with 4-point caps: the middle must keep some pixels to stretch.
      {"tip_bg", 10, 10, [](cairo_t* cr, double w, double h) { fillRounded(cr, 0, 0, w, h, 3.5, rgb(0x000000, 0.7)); }},
      {"move_recording", 55, 55, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kGreen);
         fillRounded(cr, w / 2 - 6, 12, 12, 20, 6, kWhite);
         cairo_new_sub_path(cr);
         cairo_arc_negative(cr, w / 2, 26, 11, kPi, 0);
         set(cr, kWhite);
         cairo_set_line_width(cr, 2.2);
         cairo_stroke(cr);
         polyline(cr, {{w / 2, 37}, {w / 2, 43}}, kWhite, 2.2);
         polyline(cr, {{w / 2 - 7, 43}, {w / 2 + 7, 43}}, kWhite, 2.2);
       }},
      {"move_watcher", 44, 44, roundIcon(kGreen, Glyph::kPeople)},
      {"move_alarm", 44, 44, roundIcon(kRed, Glyph::kBell)},
      {"move_delay", 44, 44, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, kOrange);
         strokeCircle(cr, w / 2, h / 2, 12, kWhite, 2.2);
         polyline(cr, {{w / 2, h / 2 - 7}, {w / 2, h / 2}, {w / 2 + 5, h / 2 + 4}}, kWhite, 2.2);
       }},
      {"move_locate_me", 44, 44, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2 - 1, kWhite);
         strokeCircle(cr, w / 2, h / 2, w / 2 - 1, rgb(0xCFCFCF), 1);
         strokeCircle(cr, w / 2, h / 2, 8, kBlue, 2);
         fillCircle(cr, w / 2, h / 2, 3, kBlue);
         polyline(cr, {{w / 2, 8}, {w / 2, 14}}, kBlue, 2);
         polyline(cr, {{w / 2, h - 14}, {w / 2, h - 8}}, kBlue, 2);
         polyline(cr, {{8, h / 2}, {14, h / 2}}, kBlue, 2);
         polyline(cr, {{w - 14, h / 2}, {w - 8, h / 2}}, kBlue, 2);
       }},
      {"move_alt_keyboard", 30, 30, [](cairo_t* cr, double w, double h) {
         strokeRounded(cr, 3, 7, w - 6, h - 14, 3, kGrey, 1.6);
         for (double x = 7; x < w - 7; x += 4.5) fillRounded(cr, x, 11, 2.5, 2.5, 0.5, kGrey);
         fillRounded(cr, 9, 17, w - 18, 2.5, 1, kGrey);
       }},
      {"move_alt_record", 30, 30, [](cairo_t* cr, double w, double h) {
         strokeCircle(cr, w / 2, h / 2, 13, kGrey, 1.6);
         fillRounded(cr, w / 2 - 3.5, 7, 7, 11, 3.5, kGrey);
         polyline(cr, {{w / 2 - 6, 16}, {w / 2, 21}, {w / 2 + 6, 16}}, kGrey, 1.6);
         polyline(cr, {{w / 2, 21}, {w / 2, 24}}, kGrey, 1.6);
       }},
      {"move_keypress_done", 20, 20, buttonBackground(rgb(0xE0E0E0), rgb(0xBABABA), 4)},

      // Safe-travel home, trip list and track.
      {"move_home_loucs", 70, 70, roundIcon(kBlue, Glyph::kWalker)},
      {"move_home_friend", 70, 70, roundIcon(kPurple, Glyph::kPeople)},
      {"move_home_walk", 70, 70, roundIcon(kTeal, Glyph::kWalker)},
      {"move_home_car", 70, 70, roundIcon(kOrange, Glyph::kCar)},
      {"move_home_time", 20, 20, buttonBackground(rgb(0xFFF6EC), rgb(0xEC8031), 6)},
      {"track_status_alarm", 61, 16, statusPill(kRed, '!', "报警")},
      {"track_status_delay", 61, 16, statusPill(kOrange, 'c', "延时")},
      {"track_status_timeout", 61, 16, statusPill(rgb(0xE07B39), 'c', "超时")},
      {"track_status_end", 61, 16, statusPill(kGreen, 'v', "已结束")},
      {"track_pin_start", 16, 16, mapMarker(kGreen, false)},
      {"track_pin_start_gray", 16, 16, mapMarker(rgb(0xB5B4B4), false)},
      {"track_pin_end", 16, 16, mapMarker(kRed, false)},
      {"track_pin_end_gray", 16, 16, mapMarker(rgb(0xB5B4B4), false)},
      {"track_pin_walk", 22, 22, roundIcon(kBlue, Glyph::kWalker)},
      {"track_pin_car", 22, 22, roundIcon(kBlue, Glyph::kCar)},
      {"track_arrow_right", 14, 10, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{1, h / 2}, {w - 2, h / 2}}, kGrey, 1.4);
         polyline(cr, {{w - 6, 1.5}, {w - 1.5, h / 2}, {w - 6, h - 1.5}}, kGrey, 1.4);
       }},
      {"track_map_bg", 290, 120, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 3, rgb(0xF2EFE9));
         for (double x = 18; x < w; x += 46) polyline(cr, {{x, 0}, {x + 14, h}}, kWhite, 3, false);
         for (double y = 22; y < h; y += 38) polyline(cr, {{0, y}, {w, y - 8}}, kWhite, 4, false);
         fillRounded(cr, w * 0.62, h * 0.55, 40, 26, 4, rgb(0xCFE6C4));
       }},
      {"track_header_bg", 20, 20, buttonBackground(kWhite, rgb(0xDCDCDC), 6)},
      {"track_header_error_bg", 20, 20, buttonBackground(rgb(0xF6575C), rgb(0xE04349), 6)},
      {"track_event_newflag", 8, 8, [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, w / 2, kRed); }},
      {"track_event_newflag_white", 8, 8,
       [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, w / 2, kWhite); }},
      {"track_event_openlist", 40, 40, [](cairo_t* cr, double, double) {
         for (int i = 0; i < 3; ++i) {
           fillCircle(cr, 12, 13 + i * 7, 1.6, kGrey);
           fillRounded(cr, 16, 12 + i * 7, 13, 2, 1, kGrey);
         }
       }},
      {"track_event_openlist_white", 40, 40, [](cairo_t* cr, double, double) {
         for (int i = 0; i < 3; ++i) {
           fillCircle(cr, 12, 13 + i * 7, 1.6, kWhite);
           fillRounded(cr, 16, 12 + i * 7, 13, 2, 1, kWhite);
         }
       }},
      {"track_event_closelist", 39, 39, [](cairo_t* cr, double w, double h) {
         chevron(cr, w / 2 - 7, h / 2 - 4, 14, 8, 'd', kGrey, 2);
       }},
      {"track_footer_bg", 10, 10, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, kWhite);
         cairo_fill(cr);
         cairo_rectangle(cr, 0, 0, w, 0.5);
         set(cr, rgb(0xDCDCDC));
         cairo_fill(cr);
       }},
      {"track_footer_gray_bg", 10, 10, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0xF9F9F9));
         cairo_fill(cr);
         cairo_rectangle(cr, 0, 0, w, 0.5);
         set(cr, rgb(0xDBDBDB));
         cairo_fill(cr);
       }},
      {"track_move_type_walk", 24, 24, roundIcon(kTeal, Glyph::kWalker)},
      {"track_move_type_car", 24, 24, roundIcon(kOrange, Glyph::kCar)},
      {"track_call", 64, 64, roundIcon(kGreen, Glyph::kPhone)},
      {"track_call_disable", 64, 64, roundIcon(kLightGrey, Glyph::kPhone)},
      {"track_call_110", 64, 64, roundIcon(kBlue, Glyph::kShield)},
      {"track_ask_rec", 64, 64, roundIcon(kOrange, Glyph::kBubble)},
      {"track_last_loc", 40, 40, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2 - 1, kWhite);
         strokeCircle(cr, w / 2, h / 2, w / 2 - 1, kLightGrey, 1);
         strokeCircle(cr, w / 2, h / 2, 7, kBlue, 2);
         fillCircle(cr, w / 2, h / 2, 3, kBlue);
         polyline(cr, {{w / 2, 7}, {w / 2, 11}}, kBlue, 2);
         polyline(cr, {{w / 2, h - 11}, {w / 2, h - 7}}, kBlue, 2);
         polyline(cr, {{7, h / 2}, {11, h / 2}}, kBlue, 2);
         polyline(cr, {{w - 11, h / 2}, {w - 7, h / 2}}, kBlue, 2);
       }},
      {"track_route_first_only", 16, 50, routeSegment(false, false, false)},
      {"track_route_first", 16, 50, routeSegment(true, false, false)},
      {"track_route_middle", 16, 50, routeSegment(true, true, false)},
      {"track_route_middle_end", 16, 50, routeSegment(false, true, false)},
      {"track_route_last", 16, 50, routeSegment(false, true, true)},
      {"track_event_file", 35, 23, attachmentBadge(0)},
      {"track_event_vol_1", 35, 23, attachmentBadge(1)},
      {"track_event_vol_2", 35, 23, attachmentBadge(2)},
      {"track_event_vol_3", 35, 23, attachmentBadge(3)},
      {"ele_big_color_0", 24, 12, battery(0, 0)}, {"ele_big_color_1", 24, 12, battery(1, 0)}, {"ele_big_color_2", 24, 12, battery(2, 0)},
      {"ele_big_color_3", 24, 12, battery(3, 0)}, {"ele_big_color_4", 24, 12, battery(4, 0)}, {"ele_big_color_5", 24, 12, battery(5, 0)},
      {"ele_big_color_6", 24, 12, battery(6, 0)}, {"ele_big_color_7", 24, 12, battery(7, 0)}, {"ele_big_color_8", 24, 12, battery(8, 0)},
      {"ele_big_color_9", 24, 12, battery(9, 0)}, {"ele_big_color_10", 24, 12, battery(10, 0)},
      {"ele_big_0", 24, 12, battery(0, 1)}, {"ele_big_1", 24, 12, battery(1, 1)}, {"ele_big_2", 24, 12, battery(2, 1)},
      {"ele_big_3", 24, 12, battery(3, 1)}, {"ele_big_4", 24, 12, battery(4, 1)}, {"ele_big_5", 24, 12, battery(5, 1)},
      {"ele_big_6", 24, 12, battery(6, 1)}, {"ele_big_7", 24, 12, battery(7, 1)}, {"ele_big_8", 24, 12, battery(8, 1)},
      {"ele_big_9", 24, 12, battery(9, 1)}, {"ele_big_10", 24, 12, battery(10, 1)},
      {"ele_0", 20, 11, battery(0, 2)}, {"ele_1", 20, 11, battery(1, 2)}, {"ele_2", 20, 11, battery(2, 2)},
      {"ele_3", 20, 11, battery(3, 2)}, {"ele_4", 20, 11, battery(4, 2)}, {"ele_5", 20, 11, battery(5, 2)},
      {"ele_6", 20, 11, battery(6, 2)}, {"ele_7", 20, 11, battery(7, 2)}, {"ele_8", 20, 11, battery(8, 2)},
      {"ele_9", 20, 11, battery(9, 2)}, {"ele_10", 20, 11, battery(10, 2)},

      // Guardians and the circle.
      {"invite_invitation_bg", 40, 40, buttonBackground(kWhite, kLightGrey, 8)},
      {"invite_message_nonepeople", 40, 40, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 3, rgb(0xE0E0E0));
         glyph(cr, Glyph::kPerson, w * 0.15, h * 0.15, w * 0.7, kWhite);
       }},
      {"invite_error_no_user", 88, 78, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2 - 4, 34, rgb(0xEEEEEE));
         glyph(cr, Glyph::kPerson, w / 2 - 22, h / 2 - 26, 44, kLightGrey);
         fillCircle(cr, w - 20, h - 16, 12, rgb(0xFF5C5C));
         polyline(cr, {{w - 25, h - 21}, {w - 15, h - 11}}, kWhite, 2.5);
         polyline(cr, {{w - 15, h - 21}, {w - 25, h - 11}}, kWhite, 2.5);
       }},
      {"watcher_call", 40, 40, roundIcon(kGreen, Glyph::kPhone)},
      {"watcher_call_disable", 40, 40, roundIcon(rgb(0xCFCFCF), Glyph::kPhone)},
      {"move_watcher_list_bg", 30, 30, buttonBackground(kWhite, kLightGrey, 6)},
      {"circle_item_delete", 20, 20, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2, rgb(0xFF5C5C));
         polyline(cr, {{5, h / 2}, {w - 5, h / 2}}, kWhite, 2.5);
       }},
      {"circle_babys_no_data", 114, 68, [](cairo_t* cr, double w, double h) {
         for (int i = 0; i < 3; ++i) {
           fillCircle(cr, w / 2 + (i - 1) * 36, h / 2 - 2, i == 1 ? 30 : 24, rgb(i == 1 ? 0xE3E3E3 : 0xEEEEEE));
         }
         glyph(cr, Glyph::kPeople, w / 2 - 20, h / 2 - 22, 40, kLightGrey);
       }},
      {"invite_qrcode", 60, 60, roundIcon(kBlue, Glyph::kCard)},
      {"invite_send_quto", 60, 60, roundIcon(kOrange, Glyph::kBubble)},
      {"invite_check_quto", 60, 60, roundIcon(kGreen, Glyph::kChat)},
      {"invite_qrcode_none", 126, 126, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 6, rgb(0xF2F2F2));
         strokeRounded(cr, 8, 8, w - 16, h - 16, 6, kLightGrey, 2);
         glyph(cr, Glyph::kPerson, w / 2 - 22, h / 2 - 22, 44, kLightGrey);
       }},
      {"invite_holder_qrcode_encolse_male", 170, 170, buttonBackground(kWhite, rgb(0x3E82F8), 10)},
      {"invite_holder_qrcode_encolse_female", 170, 170, buttonBackground(kWhite, rgb(0x7E53C5), 10)},
      {"invite_qrcode_scan_rect", 240, 238, [](cairo_t* cr, double w, double h) {
         const double l = 24;
         for (auto [x, y, dx, dy] : {std::tuple{2.0, 2.0, 1.0, 1.0}, {w - 2, 2.0, -1.0, 1.0}, {2.0, h - 2, 1.0, -1.0},
                                     {w - 2, h - 2, -1.0, -1.0}}) {
           polyline(cr, {{x, y + dy * l}, {x, y}, {x + dx * l, y}}, kGreen, 4);
         }
       }},
      {"invite_qrcode_scan_line", 240, 331, [](cairo_t* cr, double w, double h) {
         cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 0, h);
         cairo_pattern_add_color_stop_rgba(fade, 0, 0.0, 0.75, 0.45, 0);
         cairo_pattern_add_color_stop_rgba(fade, 1, 0.0, 0.75, 0.45, 0.45);
         cairo_rectangle(cr, 0, 0, w, h);
         cairo_set_source(cr, fade);
         cairo_fill(cr);
         cairo_pattern_destroy(fade);
         polyline(cr, {{0, h - 1}, {w, h - 1}}, kGreen, 2);
       }},
      // The secret-code sheet's rows are as high as their icons: the margin keeps the circles apart.
      {"invite_icon_wechat", 43, 43, roundIconWithMargin(rgb(0x44B549), Glyph::kBubble, 6)},
      {"invite_icon_qq", 43, 43, roundIconWithMargin(rgb(0x12B7F5), Glyph::kPerson, 6)},
      {"invite_icon_message", 43, 43, roundIconWithMargin(kOrange, Glyph::kChat, 6)},

      // Sign-in and move-car roads.

      // Own driving licence.
      // The card and the veil of an overdue card; both are stretched with caps of 100 points.
      {"drive_license_my_license_bg", 240, 240, buttonBackground(rgb(0xFBF9EE), rgb(0xD8D0AE), 8)},
      {"drive_license_expire_bg", 240, 240, buttonBackground(rgb(0xFFFFFF), rgb(0, 0), 8)},

      // Licence points, cars, identity results.
      {"drive_license_license_tips", 281, 198, licenceSample(false)},
      {"drive_license_archive_tips", 281, 198, licenceSample(true)},
      {"drive_license_cell_arrow_down", 14, 8, arrow('d', kLightGrey, 1.5)},
      {"drive_license_search_arrow_up", 14, 15, [](cairo_t* cr, double w, double h) {
         chevron(cr, 0, 0, w, h / 2, 'u', rgb(0x5897D5), 1.5);
         chevron(cr, 0, h / 2, w, h / 2, 'u', rgb(0x5897D5, 0.5), 1.5);
       }},
      {"drive_license_my_arrow_up", 14, 15, [](cairo_t* cr, double w, double h) {
         chevron(cr, 0, 0, w, h / 2, 'u', kWhite, 1.5);
         chevron(cr, 0, h / 2, w, h / 2, 'u', rgb(0xFFFFFF, 0.5), 1.5);
       }},
      {"driver_license_expire", 142, 86, [](cairo_t* cr, double w, double h) {
         cairo_save(cr);
         cairo_translate(cr, w / 2, h / 2);
         cairo_rotate(cr, -0.2);
         strokeRounded(cr, -w / 2 + 8, -h / 2 + 16, w - 16, h - 32, 8, kRed, 3);
         strokeRounded(cr, -w / 2 + 13, -h / 2 + 21, w - 26, h - 42, 5, kRed, 1);
         for (double x = -36; x <= 36; x += 24) fillCircle(cr, x, 0, 5, kRed);
         cairo_restore(cr);
       }},
      {"movecar_manage_none_add", 29, 37, [](cairo_t* cr, double w, double h) {
         strokeRounded(cr, 1, 1, w - 2, h - 2, 3, kLightGrey, 1.5);
         polyline(cr, {{w / 2, h * 0.3}, {w / 2, h * 0.7}}, kLightGrey, 2);
         polyline(cr, {{w * 0.25, h / 2}, {w * 0.75, h / 2}}, kLightGrey, 2);
       }},
      {"vehicle_list_select_normal", 20, 20, [](cairo_t* cr, double w, double h) {
         strokeCircle(cr, w / 2, h / 2, w / 2 - 1, kLightGrey, 1.5);
       }},
      {"vehicle_list_select_select", 20, 20, [](cairo_t* cr, double w, double h) {
         fillCircle(cr, w / 2, h / 2, w / 2 - 0.5, kGreen);
         polyline(cr, {{w * 0.28, h * 0.52}, {w * 0.44, h * 0.68}, {w * 0.74, h * 0.36}}, kWhite, 2);
       }},
      {"idReco_result_bg", 120, 120, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 1, 1, w - 2, h - 2, 8, kWhite);
         strokeRounded(cr, 0, 0, w, h, 8, rgb(0xDCDCDC), 1);
       }},
      {"idReco_result_avatar_correct", 59, 51, idAvatar(true)},
      {"idReco_result_avatar_error", 59, 51, idAvatar(false)},
      {"idReco_result_correct", 82, 82, resultStamp(true)},
      {"idReco_result_error", 82, 82, resultStamp(false)},
      {"idReco_result_times_left", 71, 59, illustration(rgb(0xE6F7EE), kGreen, Glyph::kCard)},
      {"idReco_result_need_auth", 71, 59, illustration(rgb(0xE8F0FB), rgb(0x5897D5), Glyph::kShield)},
      {"idReco_result_times_used", 71, 59, illustration(rgb(0xF0F0F0), kGrey, Glyph::kCard)},
      {"idReco_result_medal", 16, 18, [](cairo_t* cr, double w, double) {
         polyline(cr, {{w * 0.3, 0}, {w * 0.42, 7}, {w * 0.58, 7}, {w * 0.7, 0}}, rgb(0x5897D5), 0, true, true);
         fillCircle(cr, w / 2, 11.5, 6, kOrange);
         star(cr, w / 2, 11.5, 3.6, kWhite, true);
       }},

      // Fraud lookup and clue lists.
      {"anti_fraud_safe", 96, 96, fraudVerdict(kGreen, 'v')},
      {"anti_fraud_warn", 96, 96, fraudVerdict(rgb(0xF29722), '!')},
      {"anti_fraud_official", 96, 96, fraudVerdict(rgb(0xF26222), '*')},
      {"invite_btn_gray_selected", 45, 40, buttonBackground(rgb(0xA6A6A6), rgb(0, 0), 5)},
      {"report_image_default", 60, 60, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0, 0, w, h, 0, rgb(0xEDEDED));
         fillCircle(cr, w * 0.34, h * 0.36, w * 0.08, kLightGrey);
         polyline(cr, {{w * 0.18, h * 0.74}, {w * 0.42, h * 0.5}, {w * 0.56, h * 0.62}, {w * 0.68, h * 0.46},
                       {w * 0.84, h * 0.74}},
                  kLightGrey, 0, true, true);
       }},
      {"report_filter_choosed", 20, 20, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{w * 0.2, h * 0.52}, {w * 0.42, h * 0.72}, {w * 0.82, h * 0.3}}, kGreen, 2);
       }},
      {"report_my_clue_no_data", 117, 67, [](cairo_t* cr, double w, double h) {
         strokeRounded(cr, 22, 6, 56, h - 12, 4, kLightGrey, 2);
         for (int i = 0; i < 3; ++i) polyline(cr, {{32, 20.0 + 12 * i}, {66, 20.0 + 12 * i}}, kLightGrey, 2);
         strokeCircle(cr, 80, 38, 13, kLightGrey, 3);
         polyline(cr, {{89, 47}, {w - 12, h - 8}}, kLightGrey, 4);
       }},

      // Clue submission and own identity.
      {"report_support_clue_warning", 17, 13, [](cairo_t* cr, double w, double h) {
         polyline(cr, {{w / 2, 0.5}, {w - 0.5, h - 0.5}, {0.5, h - 0.5}}, rgb(0xE8A47E), 0, true, true);
         fillRounded(cr, w / 2 - 0.9, 4, 1.8, 5, 0.9, kWhite);
         fillCircle(cr, w / 2, h - 2.6, 1, kWhite);
       }},
      {"report_support_clue_location_bg", 30, 26, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 0.5, 0.5, w - 1, h - 1, (h - 1) / 2, kWhite);
         strokeRounded(cr, 0.5, 0.5, w - 1, h - 1, (h - 1) / 2, rgb(0xE0E0E0), 1);
       }},
      {"report_support_clue_photo_normal", 24, 20, [](cairo_t* cr, double w, double h) {
         fillRounded(cr, 1, 4, w - 2, h - 5, 3, rgb(0xA1A1A1));
         fillRounded(cr, w / 2 - 5, 1.5, 10, 4, 1.5, rgb(0xA1A1A1));
         fillCircle(cr, w / 2, h / 2 + 1.5, 5.2, kWhite);
         fillCircle(cr, w / 2, h / 2 + 1.5, 3.4, rgb(0xA1A1A1));
       }},
      {"idReco_status_not_reco", 320, 189, identityBanner([](cairo_t* cr, double x, double y, double r) {
         fillRounded(cr, x - 2, y - r * 0.55, 4, r * 0.7, 2, kOrange);
         fillCircle(cr, x, y + r * 0.45, 2.4, kOrange);
       })},
      {"idReco_status_recoing", 320, 189, identityBanner([](cairo_t* cr, double x, double y, double r) {
         strokeCircle(cr, x, y, r * 0.62, kBlue, 2.5);
         polyline(cr, {{x, y - r * 0.4}, {x, y}, {x + r * 0.3, y + r * 0.2}}, kBlue, 2.5);
       })},
      {"idReco_status_recoed", 320, 189, identityBanner([](cairo_t* cr, double x, double y, double r) {
         polyline(cr, {{x - r * 0.45, y}, {x - r * 0.1, y + r * 0.35}, {x + r * 0.5, y - r * 0.35}}, kGreen, 3.5);
       })},
      {"idReco_status_fail", 64, 48, [](cairo_t* cr, double w, double h) {
         idCard(cr, 2, 4, w - 16, h - 14, kWhite, rgb(0xC9C9C9));
         fillCircle(cr, w - 13, h - 12, 11, rgb(0xDE704E));
         polyline(cr, {{w - 17, h - 16}, {w - 9, h - 8}}, kWhite, 2.4);
         polyline(cr, {{w - 9, h - 16}, {w - 17, h - 8}}, kWhite, 2.4);
       }},
      {"idReco_add_image_face", 150, 190, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0xF8F8F8));
         cairo_fill(cr);
         const double dash[] = {6, 4};
         cairo_set_dash(cr, dash, 2, 0);
         strokeRounded(cr, 1, 1, w - 2, h - 2, 6, rgb(0xC9C9C9), 1.5);
         cairo_set_dash(cr, nullptr, 0, 0);
         fillCircle(cr, w / 2, h / 2 - 12, 22, rgb(0xE0E0E0));
         fillRounded(cr, w / 2 - 12, h / 2 - 14, 24, 4, 2, kWhite);
         fillRounded(cr, w / 2 - 2, h / 2 - 24, 4, 24, 2, kWhite);
         idCard(cr, w / 2 - 24, h / 2 + 22, 48, 30, kWhite, rgb(0xC9C9C9));
       }},
      {"idReco_model_image_sign", 149, 44, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0x000000, 0.45));
         cairo_fill(cr);
         fillRounded(cr, w / 2 - 12, h / 2 - 7, 24, 16, 3, kWhite);
         fillRounded(cr, w / 2 - 5, h / 2 - 10, 10, 4, 1.5, kWhite);
         fillCircle(cr, w / 2, h / 2 + 1, 5, rgb(0x555555));
         fillCircle(cr, w / 2, h / 2 + 1, 3, kWhite);
       }},
      {"idReco_model_image_face", 210, 260, [](cairo_t* cr, double w, double h) {
         cairo_rectangle(cr, 0, 0, w, h);
         set(cr, rgb(0xEAF3FB));
         cairo_fill(cr);
         personWithCard(cr, w, h, rgb(0xF2C9A5), rgb(0x5897D5), kWhite, rgb(0x8C8B8B));
       }},
      {"idReco_upload_success", 79, 50, [](cairo_t* cr, double w, double h) {
         idCard(cr, 1, 3, w - 20, h - 8, kWhite, rgb(0xC9C9C9));
         fillCircle(cr, w - 16, h - 15, 14, kGreen);
         polyline(cr, {{w - 23, h - 15}, {w - 18, h - 10}, {w - 9, h - 20}}, kWhite, 2.6);
       }},
  };
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string manifestPath = folder + "/manifest.txt";
  FILE* manifest = std::fopen(manifestPath.c_str(), "w");
  if (!manifest) {
    std::fprintf(stderr, "cannot write %s\n", manifestPath.c_str());
    return 1;
  }
  std::fprintf(manifest,
               "# name width height (points); files are <name>@2x.png (<name> itself for a .jpg, at scale 1), drawn by "
               "resources/tools/DrawImages.cpp\n");
  int failures = 0;
  for (const Picture& p : pictures()) {
    const bool jpeg = endsWith(p.name, ".jpg");
    const double scale = jpeg ? 1 : kScale;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(p.width * scale),
                                                          static_cast<int>(p.height * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    p.draw(cr, p.width, p.height);
    cairo_destroy(cr);
    const std::string path = folder + "/" + p.name + (jpeg ? "" : "@2x.png");
    const bool written = jpeg ? writeJpeg(surface, path) : cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!written) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failures;
    }
    cairo_surface_destroy(surface);
    std::fprintf(manifest, "%s %g %g\n", p.name.c_str(), p.width, p.height);
  }
  return std::fclose(manifest) == 0 && failures == 0 ? 0 : 1;
}
