// Storing 10,000 push messages one by one as the message handler does, then the
// unread counts per category, beside plain sqlite3 prepared statements doing the
// same inserts and counts on the same schema in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "core/db/PXDBManager.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Files.h"
#include "kit/testing/TestEnvironment.h"

namespace {

constexpr int kMessages = 10'000;
constexpr int kCategories = 6;

std::vector<PXPushMessage> makeMessages() {
  std::vector<PXPushMessage> messages(kMessages);
  for (int i = 0; i < kMessages; ++i) {
    PXPushMessage& m = messages[static_cast<size_t>(i)];
    m.msg_id = i + 1;
    m.msg_type = 2018;
    m.move_id = 800 + i % 50;
    m.category = static_cast<uint32_t>(1 + i % kCategories);
    m.content = "您的挪车请求已被处理，请查看详情。";
    m.sid = "S" + std::to_string(i);
    m.message_user_id = "L1001";
    m.is_feedback = 1;
  }
  return messages;
}

void BM_MessageHandlerStore(benchmark::State& state) {
  int64_t unread = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto env = std::make_unique<kit::testing::TestEnvironment>();
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    PXDBManager::sharedInstance().setupDatabase();
    PXMessageHandler& handler = PXMessageHandler::sharedInstance();
    const std::vector<PXPushMessage> messages = makeMessages();
    state.ResumeTiming();

    for (const PXPushMessage& m : messages) handler.saveMessage(m);
    for (int category = 1; category <= kCategories; ++category) {
      unread += handler.queryUnreadCategoryMessageCount(category);
    }

    state.PauseTiming();
    env.reset();
    state.ResumeTiming();
  }
  if (unread != kMessages * static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong counts");
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MessageHandlerStore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainSqliteStore(benchmark::State& state) {
  int64_t unread = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The same shipped file in the same kind of home folder.
    auto env = std::make_unique<kit::testing::TestEnvironment>();
    const std::string path = env->context().sandbox().documentsPath() + "/tollan.db";
    kit::writeFileAtomically(path, *kit::readFile(env->context().sandbox().bundlePath() + "/tollan.db"));
    const std::vector<PXPushMessage> messages = makeMessages();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    state.ResumeTiming();

    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert or ignore into app_messages(msg_id,msg_type,move_id,event_id,lat,lng,time,is_read,"
                       "is_feedback,observer_user_id,target_user_id,content,category,sid,status,message_user_id) "
                       "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    for (const PXPushMessage& m : messages) {
      sqlite3_bind_int64(insert, 1, m.msg_id);
      sqlite3_bind_int64(insert, 2, m.msg_type);
      sqlite3_bind_int64(insert, 3, m.move_id);
      sqlite3_bind_int64(insert, 4, m.event_id);
      sqlite3_bind_int64(insert, 5, m.lat);
      sqlite3_bind_int64(insert, 6, m.lng);
      sqlite3_bind_int64(insert, 7, m.time);
      sqlite3_bind_int64(insert, 8, m.is_read);
      sqlite3_bind_int64(insert, 9, m.is_feedback);
      sqlite3_bind_int64(insert, 10, m.observer_user_id);
      sqlite3_bind_int64(insert, 11, m.target_user_id);
      sqlite3_bind_text(insert, 12, m.content.c_str(), static_cast<int>(m.content.size()), SQLITE_STATIC);
      sqlite3_bind_int64(insert, 13, m.category);
      sqlite3_bind_text(insert, 14, m.sid.c_str(), static_cast<int>(m.sid.size()), SQLITE_STATIC);
      sqlite3_bind_int64(insert, 15, m.status);
      sqlite3_bind_text(insert, 16, m.message_user_id.c_str(), static_cast<int>(m.message_user_id.size()),
                        SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db,
                       "select count(1) from app_messages where is_read=0 and message_user_id = ? and category = ?",
                       -1, &count, nullptr);
    for (int category = 1; category <= kCategories; ++category) {
      sqlite3_bind_text(count, 1, "L1001", -1, SQLITE_STATIC);
      sqlite3_bind_int(count, 2, category);
      if (sqlite3_step(count) == SQLITE_ROW) unread += sqlite3_column_int64(count, 0);
      sqlite3_reset(count);
    }
    sqlite3_finalize(count);

    state.PauseTiming();
    sqlite3_close(db);
    env.reset();
    state.ResumeTiming();
  }
  if (unread != kMessages * static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong counts");
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PlainSqliteStore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
