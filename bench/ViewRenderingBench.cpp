// A screen-sized tree of 200 views (100 tiles, each with a two-line CJK
// label) rendered to an image at scale 2, beside plain cairo and pango drawing
// the same rectangles and texts in the same run: our overhead should stay
// within 1.5 times the plain drawing. Also lays out and hit-tests the tree.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/PlainPango.h"
#include "kit/gui/Label.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/View.h"
#include "kit/testing/TestEnvironment.h"

namespace {

constexpr int kColumns = 10;
constexpr int kRows = 10;
constexpr double kWidth = 320;
constexpr double kHeight = 568;
constexpr double kTileWidth = kWidth / kColumns;
constexpr double kTileHeight = kHeight / kRows;
constexpr double kFontSize = 10;
const char* const kTexts[] = {"温馨\n提示", "确定\n取消", "挪车\n服务", "安全\n出行", "违章\n查询"};

kit::Color tileColor(int i) { return kit::Color::fromRGB(i % 2 ? 0xF4F4F4 : 0xE3EEF9); }

struct Tree {
  kit::testing::TestEnvironment env;
  std::unique_ptr<kit::View> root;
  Tree() {
    root = std::make_unique<kit::View>(kit::Rect{0, 0, kWidth, kHeight});
    root->setBackgroundColor(kit::Color::white());
    for (int i = 0; i < kColumns * kRows; ++i) {
      const kit::Rect frame{(i % kColumns) * kTileWidth, (i / kColumns) * kTileHeight, kTileWidth, kTileHeight};
      auto* tile = root->addSubview(std::make_unique<kit::View>(frame));
      tile->setBackgroundColor(tileColor(i));
      tile->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleLeftMargin | kit::kFlexibleRightMargin);
      auto* label = tile->addSubview(std::make_unique<kit::Label>(kit::Rect{2, 2, kTileWidth - 4, kTileHeight - 4}));
      label->setText(kTexts[i % 5]);
      label->setNumberOfLines(2);
      label->setFont(kit::Font::system(kFontSize));
      label->setTextColor(kit::Color::fromRGB(0x333333));
      label->setAutoresizingMask(kit::kFlexibleWidth);
    }
    root->layoutIfNeeded();
  }
};

void BM_RenderTreeToImage(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    kit::Image image = kit::Renderer::renderToImage(*tree.root, 2, true);
    benchmark::DoNotOptimize(image);
  }
  state.counters["views"] = static_cast<double>(1 + 2 * kColumns * kRows);
}
BENCHMARK(BM_RenderTreeToImage)->Unit(benchmark::kMillisecond);

// The same picture with cairo and pango alone: one context and font map made
// once, a layout per text, the same font options.
void BM_RenderPlainCairoPango(benchmark::State& state) {
  PlainPango pango(kFontSize);

  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * 2),
                                                          static_cast<int>(kHeight * 2));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const double x = (i % kColumns) * kTileWidth, y = (i / kColumns) * kTileHeight;
      const kit::Color c = tileColor(i);
      cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
      cairo_rectangle(cr, x, y, kTileWidth, kTileHeight);
      cairo_fill(cr);
      PangoLayout* layout = pango_layout_new(pango.context);
      pango_layout_set_font_description(layout, pango.font);
      pango_layout_set_width(layout, static_cast<int>((kTileWidth - 4) * PANGO_SCALE));
      pango_layout_set_text(layout, kTexts[i % 5], -1);
      cairo_set_source_rgb(cr, 0x33 / 255.0, 0x33 / 255.0, 0x33 / 255.0);
      cairo_move_to(cr, x + 2, y + 2);
      pango_cairo_update_context(cr, pango.context);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
}
BENCHMARK(BM_RenderPlainCairoPango)->Unit(benchmark::kMillisecond);

// Every tile and label follows a change of the root's width.
void BM_LayoutTree(benchmark::State& state) {
  Tree tree;
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    tree.root->setFrame({0, 0, wide ? kWidth + 10 : kWidth, kHeight});
    tree.root->layoutIfNeeded();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LayoutTree)->Unit(benchmark::kMicrosecond);

// One hit test at a point inside a label of the tree (the deepest views).
void BM_HitTestTree(benchmark::State& state) {
  Tree tree;
  int i = 0;
  for (auto _ : state) {
    const kit::Point p{(i % kColumns) * kTileWidth + kTileWidth / 2, (i / kColumns % kRows) * kTileHeight + 10};
    benchmark::DoNotOptimize(tree.root->hitTest(p));
    ++i;
  }
}
BENCHMARK(BM_HitTestTree)->Unit(benchmark::kMicrosecond);

}  // namespace
