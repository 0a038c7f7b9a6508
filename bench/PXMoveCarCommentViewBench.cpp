// The conversation panel reloading 200 replies (a new row for each one on
// screen, every bubble measured for its row height) beside plain pango
// measuring the same 200 texts at the same widths with the same font options,
// in the same run: the reload should stay within 2 times the plain measuring.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/PlainPango.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/gui/Screen.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/TestEnvironment.h"
#include "movecar/PXMoveCarCommentView.h"
#include "testsupport/PXFakeAppServer.h"

namespace {

constexpr int kReplies = 200;
constexpr double kScreenWidth = 320;
constexpr double kFontSize = 15;
const char* const kTexts[] = {"马上到", "好的，谢谢", "我在楼下的停车场入口，车停在第三排靠近电梯口的位置",
                              "五分钟", "请稍等一下，我正在下楼，大概还需要三四分钟"};

struct Reply {
  std::string text;
  bool mine;
};

std::vector<Reply> replies() {
  std::vector<Reply> out;
  for (int i = 0; i < kReplies; ++i) out.push_back({kTexts[i % 5], i % 3 == 0});
  return out;
}

// A panel that has fetched the 200 replies from the loopback server.
struct Panel {
  Panel() {
    kit::testing::FakeReachabilityProvider::install();
    PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();
    PXLiteStorage::sharedInstance().setDomain_server(server.baseUrl());
    kit::Value::Array comments;
    for (const Reply& reply : replies()) {
      comments.push_back(kit::Value{{"time", 1700000000}, {"time_hr", "08:53"}, {"content", reply.text},
                                    {"me", reply.mine ? 1 : 0}});
    }
    server.reply("car/shift/comments",
                 PXFakeAppServer::Reply::envelope(0, "", kit::Value{{"session_flag", 1}, {"comments", comments}}));
    view = std::make_unique<PXMoveCarCommentView>(kit::Screen::main().bounds(), 1, "s1", 3, "");
    view->getCommentInfo(false);
    env.runUntil([&] { return view->request()->isFinished(); });
  }
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  std::unique_ptr<PXMoveCarCommentView> view;
};

void BM_ReloadCommentPanel(benchmark::State& state) {
  Panel panel;
  if (panel.view->dataArray().size() != static_cast<size_t>(kReplies)) {
    state.SkipWithError("the replies did not arrive");
    return;
  }
  for (auto _ : state) {
    panel.view->tableView()->reloadData();
    panel.view->layoutIfNeeded();
    benchmark::ClobberMemory();
  }
  state.counters["replies"] = kReplies;
}
BENCHMARK(BM_ReloadCommentPanel)->Unit(benchmark::kMillisecond);

// The same texts measured with pango alone: one context made once, a layout
// per text at its side's width, 2 points between lines.
void BM_MeasurePlainPango(benchmark::State& state) {
  PlainPango pango(kFontSize);
  const std::vector<Reply> texts = replies();

  for (auto _ : state) {
    double total = 0;
    for (const Reply& reply : texts) {
      PangoLayout* layout = pango_layout_new(pango.context);
      pango_layout_set_font_description(layout, pango.font);
      pango_layout_set_width(layout, static_cast<int>((kScreenWidth / 2 - (reply.mine ? 42 : 37)) * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_spacing(layout, 2 * PANGO_SCALE);
      pango_layout_set_text(layout, reply.text.data(), static_cast<int>(reply.text.size()));
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      total += logical.height;
      g_object_unref(layout);
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["replies"] = kReplies;
}
BENCHMARK(BM_MeasurePlainPango)->Unit(benchmark::kMillisecond);

}  // namespace
