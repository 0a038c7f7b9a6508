// Tool: draws the pictures the demo server hands out as if they were photos:
// news thumbnails, the wanted persons' portraits and the pictures of a clue.
//   px_draw_demo_pictures DEMO_FOLDER
// writes them next to the replies in DEMO_FOLDER (resources/demo) that serve
// them. Each is drawn in the proportion the screens show it at, as a real
// server's pictures would be: a news thumbnail frame is 4:3, a wanted person's
// photo is a portrait of 85:106, and a clue picture is a photo (4:3) that the
// clue row cuts to a square about its middle. The files are committed; run the
// tool again after changing a drawing here.
#include <cairo.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r, g, b;
};
constexpr Colour hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

void paint(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void box(cairo_t* cr, double x, double y, double w, double h, Colour c) {
  cairo_rectangle(cr, x, y, w, h);
  paint(cr, c);
  cairo_fill(cr);
}

void oval(cairo_t* cr, double cx, double cy, double rx, double ry, Colour c) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
  paint(cr, c);
  cairo_fill(cr);
}

void shape(cairo_t* cr, const std::vector<std::pair<double, double>>& corners, Colour c) {
  for (size_t i = 0; i < corners.size(); ++i) {
    if (i == 0) cairo_move_to(cr, corners[i].first, corners[i].second);
    else cairo_line_to(cr, corners[i].first, corners[i].second);
  }
  cairo_close_path(cr);
  paint(cr, c);
  cairo_fill(cr);
}

void slab(cairo_t* cr, double x, double y, double w, double h, double radius, Colour c) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
  paint(cr, c);
  cairo_fill(cr);
}

// A car seen from the side, `w` long, its wheels standing on `ground`.
void car(cairo_t* cr, double x, double ground, double w, Colour body) {
  const double h = w * 0.42;
  shape(cr, {{x + w * 0.2, ground - h * 0.6}, {x + w * 0.32, ground - h}, {x + w * 0.72, ground - h},
             {x + w * 0.86, ground - h * 0.6}},
        body);
  slab(cr, x, ground - h * 0.62, w, h * 0.45, h * 0.12, body);
  shape(cr, {{x + w * 0.27, ground - h * 0.62}, {x + w * 0.35, ground - h * 0.9}, {x + w * 0.5, ground - h * 0.9},
             {x + w * 0.5, ground - h * 0.62}},
        hex(0xD6ECFA));
  shape(cr, {{x + w * 0.54, ground - h * 0.62}, {x + w * 0.54, ground - h * 0.9}, {x + w * 0.7, ground - h * 0.9},
             {x + w * 0.8, ground - h * 0.62}},
        hex(0xD6ECFA));
  for (double at : {0.24, 0.76}) {
    oval(cr, x + w * at, ground - h * 0.16, h * 0.2, h * 0.2, hex(0x2B2B2B));
    oval(cr, x + w * at, ground - h * 0.16, h * 0.09, h * 0.09, hex(0xB0B0B0));
  }
}

// A person from the knees up, walking, `h` tall from the crown to `feet`.
void walker(cairo_t* cr, double cx, double feet, double h, Colour coat, bool cap) {
  const double u = h / 10;
  shape(cr, {{cx - 0.9 * u, feet}, {cx - 0.5 * u, feet - 3.5 * u}, {cx + 0.5 * u, feet - 3.5 * u}, {cx + 1.1 * u, feet}},
        hex(0x34495E));
  slab(cr, cx - 1.3 * u, feet - 7.6 * u, 2.6 * u, 4.4 * u, 0.8 * u, coat);
  oval(cr, cx, feet - 8.6 * u, 0.9 * u, 1.05 * u, hex(0xF1C9A5));
  if (cap) {
    oval(cr, cx, feet - 9.2 * u, 1.0 * u, 0.65 * u, hex(0x151515));
    box(cr, cx, feet - 9.25 * u, 1.6 * u, 0.3 * u, hex(0x151515));
  }
}

// A head-and-shoulders portrait filling a w x h frame.
struct Sitter {
  Colour backdrop, coat, skin, hair;
  bool longHair;
  bool glasses;
};

void portrait(cairo_t* cr, double w, double h, const Sitter& s) {
  box(cr, 0, 0, w, h, s.backdrop);
  const double cx = w / 2;
  const double headY = h * 0.40, headRx = w * 0.2, headRy = h * 0.2;
  if (s.longHair) slab(cr, cx - headRx * 1.25, headY - headRy * 1.05, headRx * 2.5, headRy * 2.3, headRx, s.hair);
  // Shoulders, neck, head.
  oval(cr, cx, h * 1.02, w * 0.5, h * 0.3, s.coat);
  box(cr, cx - w * 0.08, headY + headRy * 0.6, w * 0.16, h * 0.24, s.skin);
  shape(cr, {{cx - w * 0.1, h * 0.74}, {cx, h * 0.84}, {cx + w * 0.1, h * 0.74}}, hex(0xF4F4F4));
  oval(cr, cx, headY, headRx, headRy, s.skin);
  // Hair over the crown.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, w, headY - headRy * 0.35);
  cairo_clip(cr);
  oval(cr, cx, headY - headRy * 0.08, headRx * 1.08, headRy * 1.02, s.hair);
  cairo_restore(cr);
  // Ears, eyes, brows, nose and mouth.
  oval(cr, cx - headRx, headY + headRy * 0.05, headRx * 0.14, headRy * 0.18, s.skin);
  oval(cr, cx + headRx, headY + headRy * 0.05, headRx * 0.14, headRy * 0.18, s.skin);
  for (double side : {-1.0, 1.0}) {
    oval(cr, cx + side * headRx * 0.42, headY, headRx * 0.1, headRy * 0.07, hex(0x2A2A2A));
    box(cr, cx + side * headRx * 0.42 - headRx * 0.2, headY - headRy * 0.22, headRx * 0.4, headRy * 0.06, s.hair);
  }
  if (s.glasses) {
    cairo_set_line_width(cr, w * 0.012);
    paint(cr, hex(0x222222));
    for (double side : {-1.0, 1.0}) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx + side * headRx * 0.42, headY, headRx * 0.26, 0, 2 * kPi);
    }
    cairo_stroke(cr);
  }
  shape(cr, {{cx, headY + headRy * 0.05}, {cx - headRx * 0.1, headY + headRy * 0.4}, {cx + headRx * 0.1, headY + headRy * 0.4}},
        hex(0xD9A98A));
  box(cr, cx - headRx * 0.3, headY + headRy * 0.6, headRx * 0.6, headRy * 0.06, hex(0xA0574A));
}

void winterRoad(cairo_t* cr, double w, double h) {
  box(cr, 0, 0, w, h, hex(0xA9C6DE));
  box(cr, 0, h * 0.45, w, h * 0.55, hex(0xF2F6FA));
  shape(cr, {{w * 0.42, h * 0.45}, {w * 0.58, h * 0.45}, {w * 0.95, h}, {w * 0.05, h}}, hex(0x7D8790));
  for (int i = 0; i < 3; ++i) {
    const double t = 0.5 + i * 0.1;
    box(cr, w * 0.495, h * t, w * 0.01 * (1 + i), h * 0.05, hex(0xFFFFFF));
  }
  car(cr, w * 0.3, h * 0.9, w * 0.4, hex(0xC0392B));
  for (int i = 0; i < 40; ++i) {
    const double x = (i * 97 % 100) / 100.0 * w, y = (i * 61 % 100) / 100.0 * h * 0.9;
    oval(cr, x, y, w * 0.008, w * 0.008, hex(0xFFFFFF));
  }
}

void phoneFraud(cairo_t* cr, double w, double h) {
  box(cr, 0, 0, w, h, hex(0xFBE3E0));
  slab(cr, w * 0.18, h * 0.12, w * 0.3, h * 0.78, w * 0.04, hex(0x2E3338));
  box(cr, w * 0.205, h * 0.2, w * 0.25, h * 0.6, hex(0x5DADE2));
  slab(cr, w * 0.22, h * 0.3, w * 0.2, h * 0.1, w * 0.02, hex(0xFFFFFF));
  slab(cr, w * 0.22, h * 0.45, w * 0.16, h * 0.1, w * 0.02, hex(0xFFFFFF));
  shape(cr, {{w * 0.72, h * 0.2}, {w * 0.92, h * 0.68}, {w * 0.52, h * 0.68}}, hex(0xF39C12));
  box(cr, w * 0.705, h * 0.34, w * 0.03, h * 0.2, hex(0xFFFFFF));
  oval(cr, w * 0.72, h * 0.6, w * 0.018, w * 0.018, hex(0xFFFFFF));
  box(cr, w * 0.55, h * 0.78, w * 0.34, h * 0.04, hex(0xC0392B));
}

void parkingService(cairo_t* cr, double w, double h) {
  box(cr, 0, 0, w, h, hex(0xDFF3E7));
  box(cr, 0, h * 0.6, w, h * 0.4, hex(0x95A5A6));
  for (int i = 0; i <= 3; ++i) box(cr, w * (0.04 + i * 0.32), h * 0.62, w * 0.012, h * 0.36, hex(0xFFFFFF));
  car(cr, w * 0.07, h * 0.93, w * 0.27, hex(0x2E86C1));
  car(cr, w * 0.39, h * 0.93, w * 0.27, hex(0xF1C40F));
  slab(cr, w * 0.62, h * 0.08, w * 0.32, h * 0.34, w * 0.04, hex(0x27AE60));
  shape(cr, {{w * 0.68, h * 0.4}, {w * 0.74, h * 0.4}, {w * 0.66, h * 0.5}}, hex(0x27AE60));
  box(cr, w * 0.67, h * 0.16, w * 0.22, h * 0.04, hex(0xFFFFFF));
  box(cr, w * 0.67, h * 0.24, w * 0.16, h * 0.04, hex(0xFFFFFF));
  box(cr, w * 0.67, h * 0.32, w * 0.19, h * 0.04, hex(0xFFFFFF));
}

void stationSquare(cairo_t* cr, double w, double h) {
  box(cr, 0, 0, w, h, hex(0x9CC9EC));
  box(cr, w * 0.1, h * 0.22, w * 0.8, h * 0.36, hex(0xD5C4A1));
  shape(cr, {{w * 0.05, h * 0.24}, {w * 0.5, h * 0.08}, {w * 0.95, h * 0.24}}, hex(0x8E5B3E));
  oval(cr, w * 0.5, h * 0.3, w * 0.05, w * 0.05, hex(0xFFFFFF));
  box(cr, w * 0.497, h * 0.26, w * 0.006, h * 0.045, hex(0x222222));
  for (int i = 0; i < 6; ++i) box(cr, w * (0.15 + i * 0.12), h * 0.4, w * 0.07, h * 0.18, hex(0x5D6D7E));
  box(cr, 0, h * 0.58, w, h * 0.42, hex(0xC8C8C8));
  for (int i = 0; i < 8; ++i) box(cr, w * i / 8, h * 0.58, w * 0.004, h * 0.42, hex(0xAFAFAF));
  walker(cr, w * 0.3, h * 0.92, h * 0.3, hex(0x7F8C8D), false);
  walker(cr, w * 0.62, h * 0.86, h * 0.26, hex(0x1F1F1F), true);
}

void manInCap(cairo_t* cr, double w, double h) {
  box(cr, 0, 0, w, h, hex(0xBFD3E6));
  box(cr, 0, h * 0.15, w * 0.3, h * 0.6, hex(0xA3B1BF));
  box(cr, w * 0.72, h * 0.05, w * 0.28, h * 0.7, hex(0x9AA7B4));
  box(cr, 0, h * 0.75, w, h * 0.25, hex(0x8D8D8D));
  walker(cr, w * 0.5, h * 0.98, h * 0.86, hex(0x1F1F1F), true);
}

void busStop(cairo_t* cr, double w, double h) {
  box(cr, 0, 0, w, h, hex(0xA8D0F0));
  box(cr, 0, h * 0.7, w, h * 0.3, hex(0x7F8C8D));
  box(cr, w * 0.06, h * 0.3, w * 0.34, h * 0.05, hex(0x1E8449));
  box(cr, w * 0.08, h * 0.35, w * 0.012, h * 0.35, hex(0x566573));
  box(cr, w * 0.37, h * 0.35, w * 0.012, h * 0.35, hex(0x566573));
  box(cr, w * 0.1, h * 0.38, w * 0.26, h * 0.22, hex(0xD6EAF8));
  box(cr, w * 0.44, h * 0.12, w * 0.015, h * 0.58, hex(0x566573));
  slab(cr, w * 0.41, h * 0.1, w * 0.075, h * 0.1, w * 0.01, hex(0x2874A6));
  slab(cr, w * 0.52, h * 0.36, w * 0.44, h * 0.32, w * 0.03, hex(0xE67E22));
  for (int i = 0; i < 4; ++i) box(cr, w * (0.55 + i * 0.1), h * 0.41, w * 0.08, h * 0.1, hex(0xD6EAF8));
  for (double at : {0.6, 0.88}) oval(cr, w * at, h * 0.69, w * 0.035, w * 0.035, hex(0x2B2B2B));
  walker(cr, w * 0.24, h * 0.8, h * 0.34, hex(0x1F1F1F), true);
}

struct Picture {
  std::string path;  // under the demo folder
  int width, height;
  std::function<void(cairo_t*, double, double)> draw;
};

std::vector<Picture> pictures() {
  auto sitter = [](Sitter s) { return [s](cairo_t* cr, double w, double h) { portrait(cr, w, h, s); }; };
  return {
      {"news/pictures/n1001.png", 480, 360, winterRoad},
      {"news/pictures/n1002.png", 480, 360, phoneFraud},
      {"news/pictures/n1003.png", 480, 360, parkingService},
      {"files/warrants/101.png", 340, 424,
       sitter({hex(0xC9D3DC), hex(0x2C3E50), hex(0xE8B98F), hex(0x1B1B1B), false, false})},
      {"files/warrants/102.png", 340, 424,
       sitter({hex(0xD9D4CC), hex(0x7B2D26), hex(0xF0C8A8), hex(0x3B2A20), true, false})},
      {"files/warrants/103.png", 340, 424,
       sitter({hex(0xCFD8CF), hex(0x4A5A3A), hex(0xD9A57E), hex(0x2A2A2A), false, true})},
      {"warrant/102/file/c1.png", 480, 360, stationSquare},
      {"warrant/102/file/c2.png", 480, 360, manInCap},
      {"warrant/102/file/c3.png", 480, 360, busStop},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DEMO_FOLDER\n", argv[0]);
    return 2;
  }
  int failures = 0;
  for (const Picture& p : pictures()) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    p.draw(cr, p.width, p.height);
    cairo_destroy(cr);
    const std::string path = std::string(argv[1]) + "/" + p.path;
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failures;
    }
    cairo_surface_destroy(surface);
  }
  return failures == 0 ? 0 : 1;
}
