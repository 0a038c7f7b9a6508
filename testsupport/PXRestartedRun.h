#pragma once

#include <optional>
#include <string>

#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

// The launch of a run in a test that kills one (a context destroyed without
// its orderly end, then a new one made over the same folder): the network
// state follows a fake reachability, the app talks to `server`, and `uid`,
// when given, is signed in with the token "t-<uid>". Call it again after
// env.restartContext().
inline void PXStartRun(kit::testing::TestEnvironment& env, const PXFakeAppServer& server,
                       const std::optional<std::string>& uid = std::nullopt) {
  kit::testing::FakeReachabilityProvider::install();
  PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setDomain_server(server.baseUrl());
  if (uid) {
    store.setUser_id(*uid);
    store.setToken("t-" + *uid);
  }
  env.runUntilIdle();
}
