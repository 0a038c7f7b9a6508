#include "kit/linux/DBusConnection.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>

#include "kit/linux/testing/PrivateBusTestBase.h"

namespace kit {
namespace {

constexpr char kPeer[] = "org.example.Peer";
constexpr char kPeerPath[] = "/org/example/Peer";

class DBusConnectionTest : public testing::PrivateBusTestBase {
 protected:
  DBusConnection::Reply callAndWait(DBusConnection& connection, const char* method, const char* path = kPeerPath) {
    std::optional<DBusConnection::Reply> reply;
    connection.call(kPeer, path, kPeer, method, g_variant_new("(s)", "ping"), "(s)",
                    [&](DBusConnection::Reply r) { reply = std::move(r); });
    EXPECT_TRUE(env_.runUntil([&] { return reply.has_value(); }));
    return reply.value_or(DBusConnection::Reply{});
  }
};

TEST_F(DBusConnectionTest, RepliesAndErrorsReachTheMainLoop) {
  testing::MockBusService peer(kPeer);
  peer.on(kPeer, "Echo", [](const DBusConnection::MethodCall& call) {
    const char* text = "";
    g_variant_get(call.parameters(), "(&s)", &text);
    call.reply(g_variant_new("(s)", (std::string(text) + "-pong").c_str()));
  });
  peer.on(kPeer, "Fail", [](const DBusConnection::MethodCall& call) {
    call.replyError("org.example.Error.Refused", "not today");
  });
  waitUntilOwned(peer);
  DBusConnection connection(DBusConnection::addressOf(DBusConnection::Bus::kSystem));

  DBusConnection::Reply echo = callAndWait(connection, "Echo");
  ASSERT_TRUE(echo.ok()) << echo.errorMessage;
  const char* text = "";
  g_variant_get(echo.body.get(), "(&s)", &text);
  EXPECT_STREQ(text, "ping-pong");

  DBusConnection::Reply refused = callAndWait(connection, "Fail");
  EXPECT_EQ(refused.errorName, "org.example.Error.Refused");
  EXPECT_EQ(refused.errorMessage, "not today");
  EXPECT_EQ(peer.calls().size(), 2u);
}

TEST_F(DBusConnectionTest, AMissingPeerOrBusAnswersWithAnError) {
  DBusConnection connection(DBusConnection::addressOf(DBusConnection::Bus::kSession));
  EXPECT_EQ(callAndWait(connection, "Echo").errorName, "org.freedesktop.DBus.Error.ServiceUnknown");

  DBusConnection nowhere("");
  DBusConnection::Reply reply = callAndWait(nowhere, "Echo");
  EXPECT_FALSE(reply.ok());
  EXPECT_FALSE(reply.errorMessage.empty());
}

TEST_F(DBusConnectionTest, SignalsAndNameChangesArriveUntilUnsubscribed) {
  testing::MockBusService peer(kPeer);
  waitUntilOwned(peer);
  DBusConnection connection(DBusConnection::addressOf(DBusConnection::Bus::kSession));
  std::vector<int> values;
  const auto id = connection.subscribe(kPeer, kPeerPath, kPeer, "Changed", "(i)", [&](const DBusConnection::Signal& signal) {
    int value = 0;
    g_variant_get(signal.parameters.get(), "(i)", &value);
    values.push_back(value);
  });
  std::vector<bool> owned;
  connection.watchName(kPeer, [&](const std::string& owner) { owned.push_back(!owner.empty()); });
  ASSERT_TRUE(env_.runUntil([&] { return owned.size() == 1; }));
  EXPECT_TRUE(owned[0]);

  // Arguments of another type never reach the handler.
  peer.emit(kPeerPath, kPeer, "Changed", g_variant_new("(s)", "seven"));
  peer.emit(kPeerPath, kPeer, "Changed", g_variant_new("(i)", 7));
  ASSERT_TRUE(env_.runUntil([&] { return values.size() == 1; }));
  EXPECT_EQ(values[0], 7);

  connection.unsubscribe(id);
  peer.emit(kPeerPath, kPeer, "Changed", g_variant_new("(i)", 8));
  peer.vanish();
  ASSERT_TRUE(env_.runUntil([&] { return owned.size() == 2; }));
  EXPECT_FALSE(owned[1]);
  EXPECT_EQ(values, std::vector<int>{7});
}

TEST_F(DBusConnectionTest, NothingArrivesAfterCancelOrDestruction) {
  testing::MockBusService peer(kPeer);
  std::vector<DBusConnection::MethodCall> held;
  peer.on(kPeer, "Slow", [&](const DBusConnection::MethodCall& call) { held.push_back(call); });
  waitUntilOwned(peer);
  int replies = 0;
  {
    DBusConnection connection(DBusConnection::addressOf(DBusConnection::Bus::kSession));
    const auto id =
        connection.call(kPeer, kPeerPath, kPeer, "Slow", nullptr, "()", [&](DBusConnection::Reply) { ++replies; });
    connection.call(kPeer, kPeerPath, kPeer, "Slow", nullptr, "()", [&](DBusConnection::Reply) { ++replies; });
    ASSERT_TRUE(env_.runUntil([&] { return held.size() == 2; }));
    connection.cancel(id);
    held[0].reply(nullptr);
    held[1].reply(nullptr);
  }
  // The bus thread is joined: whatever it posted is in the inbox by now.
  env_.runUntilIdle();
  EXPECT_EQ(replies, 0);
}

TEST_F(DBusConnectionTest, AnAnswerOfAnotherTypeIsAnError) {
  testing::MockBusService peer(kPeer);
  peer.on(kPeer, "Echo", [](const DBusConnection::MethodCall& call) { call.reply(g_variant_new("(i)", 7)); });
  peer.on(kPeer, "Nothing", [](const DBusConnection::MethodCall& call) { call.reply(nullptr); });
  waitUntilOwned(peer);
  DBusConnection connection(DBusConnection::addressOf(DBusConnection::Bus::kSession));
  for (const char* method : {"Echo", "Nothing"}) {
    SCOPED_TRACE(method);
    DBusConnection::Reply reply = callAndWait(connection, method);
    EXPECT_EQ(reply.errorName, DBusConnection::kWrongReplyType);
    EXPECT_FALSE(reply.body);
    EXPECT_NE(reply.errorMessage.find("(s)"), std::string::npos) << reply.errorMessage;
  }
}

// What GDBus refuses to send is never answered by it; the connection answers
// instead, and nothing is left for its end to wait for.
TEST_F(DBusConnectionTest, CallsThatCannotBeSentOrAreNeverAnsweredDoNotHoldItsEnd) {
  testing::MockBusService peer(kPeer);
  std::vector<DBusConnection::MethodCall> held;
  peer.on(kPeer, "Slow", [&](const DBusConnection::MethodCall& call) { held.push_back(call); });
  waitUntilOwned(peer);
  auto connection = std::make_shared<DBusConnection>(DBusConnection::addressOf(DBusConnection::Bus::kSession));

  // Paths and names as a peer of another type would leave them: empty.
  EXPECT_EQ(callAndWait(*connection, "Echo", "").errorName, "org.freedesktop.DBus.Error.InvalidArgs");
  std::optional<DBusConnection::Reply> badName;
  connection->call(kPeer, kPeerPath, "", "Echo", nullptr, "()", [&](DBusConnection::Reply r) { badName = r; });
  std::optional<DBusConnection::Reply> badType;
  connection->call(kPeer, kPeerPath, kPeer, "Echo", nullptr, "s", [&](DBusConnection::Reply r) { badType = r; });
  EXPECT_TRUE(env_.runUntil([&] { return badName && badType; }));
  EXPECT_EQ(badName.value_or(DBusConnection::Reply{}).errorName, "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(badType.value_or(DBusConnection::Reply{}).errorName, "org.freedesktop.DBus.Error.InvalidArgs");

  int replies = 0;
  connection->call(kPeer, kPeerPath, kPeer, "Slow", nullptr, "()", [&](DBusConnection::Reply) { ++replies; },
                   DBusConnection::kNoTimeoutMs);
  EXPECT_TRUE(env_.runUntil([&] { return held.size() == 1; }));
  EXPECT_TRUE(closesWithin(std::move(connection), std::chrono::seconds(1)));
  env_.runUntilIdle();
  EXPECT_EQ(replies, 0);
}

}  // namespace
}  // namespace kit
