// 100,000 violations from the server opening the violations screen: the
// reply arrives, the table lays out every row, the result is kept in the
// settings. Reported: the whole process's CPU time, the peak resident memory
// the load added and that per row, beside the size of the reply. The rows
// repeat their places and rules as real lists do (a few hundred roads, a few
// dozen rules).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "kit/base/Json.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXVehicleDetailViewController.h"

namespace {

constexpr int kRows = 100'000;
constexpr char kPlate[] = "皖A12345";

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKilobytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// Starts the peak resident memory over from the current one.
void resetPeak() {
  if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
}

std::string replyWithRows() {
  kit::Value::Array records;
  records.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    records.push_back(kit::Value{{"time", 1431734400 - i * 3600},
                                 {"address", "合肥市蜀山区长江西路" + std::to_string(i % 300) + "号路口往东约一百米"},
                                 {"rule_str", "驾驶机动车违反道路交通信号灯通行的第" + std::to_string(i % 40) + "类"},
                                 {"money", "200"},
                                 {"point", 6},
                                 {"deal_status", i % 2},
                                 {"pay_status", 0}});
  }
  const kit::Value data{{"vio_id", "88"},
                        {"hphm", kPlate},
                        {"punish_count", kRows},
                        {"records", kit::Value(std::move(records))}};
  return R"({"error":0,"message":"","data":)" + kit::Json::write(data) + "}";
}

// The screen test's window, server and environment, outside a test.
class ViolationScreen : public PXScreenTest {
 public:
  void TestBody() override {}

  bool load(const std::string& reply) {
    server().reply("violation/record/queryid", R"({"error":0,"message":"","data":{}})");
    server().reply("violation/record/result", reply);
    push(kit::ViewController::create<PXBaseViewController>());
    PXViolationListItem item;
    item.vio_id = "88";
    item.hphm = kPlate;
    auto created = kit::ViewController::create<PXVehicleDetailViewController>(item);
    created->setPage_source(0);
    PXVehicleDetailViewController* screen = push(std::move(created));
    const bool answered = env().runUntil(
        [&] { return server().requestCount("violation/record/result") >= 1 && !screen->isAsking(); },
        std::chrono::minutes(5));
    return answered && screen->tableView()->numberOfRows(0) == kRows;
  }
};

void BM_ViolationListOf100000Rows(benchmark::State& state) {
  const std::string reply = replyWithRows();
  long added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<ViolationScreen>();
    const long before = statusKilobytes("VmRSS");
    resetPeak();
    state.ResumeTiming();
    if (!screen->load(reply)) state.SkipWithError("the rows did not arrive");
    state.PauseTiming();
    added = statusKilobytes("VmHWM") - before;
    screen.reset();
    state.ResumeTiming();
  }
  state.counters["peak_added_MB"] = static_cast<double>(added) / 1024;
  state.counters["bytes_per_row"] = static_cast<double>(added) * 1024 / kRows;
  state.counters["reply_MB"] = static_cast<double>(reply.size()) / (1024 * 1024);
}
BENCHMARK(BM_ViolationListOf100000Rows)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
