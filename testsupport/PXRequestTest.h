#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/PXSignInAlert.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "core/system/PXModalAlert.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

// Records the sign-in alerts the request layer shows; the test presses the button.
class PXRecordingSignInAlertPresenter : public PXSignInAlertPresenter {
 public:
  struct Shown {
    std::string message;
    std::string buttonTitle;
  };
  void showSignInAlert(const std::string& message, const std::string& buttonTitle) override {
    shown->push_back({message, buttonTitle});
  }
  bool rootIsNavigationStack() const override { return *navigationRoot; }

  std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
  std::shared_ptr<bool> navigationRoot = std::make_shared<bool>(true);
};

// Records the alerts and toasts the core services show; the test presses the buttons.
class PXRecordingModalAlertPresenter : public PXModalAlertPresenter {
 public:
  void showAlert(PXModalAlertRequest request) override { alerts->push_back(std::move(request)); }
  void showToast(const std::string& text) override { toasts->push_back(text); }

  std::shared_ptr<std::vector<PXModalAlertRequest>> alerts = std::make_shared<std::vector<PXModalAlertRequest>>();
  std::shared_ptr<std::vector<std::string>> toasts = std::make_shared<std::vector<std::string>>();
};

// The base of tests that send requests: the test environment, the fake
// application server as the settings' "domain", a fake network (Wi-Fi) that the
// network monitor follows, and a recording sign-in alert presenter.
class PXRequestTest : public ::testing::Test {
 protected:
  PXRequestTest() {
    network_ = &kit::testing::FakeReachabilityProvider::install();
    PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();
    PXLiteStorage::sharedInstance().setDomain_server(server_.baseUrl());
    auto presenter = std::make_unique<PXRecordingSignInAlertPresenter>();
    alerts_ = presenter->shown;
    navigationRoot_ = presenter->navigationRoot;
    PXSignInAlert::installPresenter(std::move(presenter));
    auto modal = std::make_unique<PXRecordingModalAlertPresenter>();
    modalAlerts_ = modal->alerts;
    toasts_ = modal->toasts;
    PXModalAlert::installPresenter(std::move(modal));
  }

  kit::testing::TestEnvironment& env() { return env_; }
  PXFakeAppServer& server() { return server_; }
  kit::testing::FakeReachabilityProvider& network() { return *network_; }
  const std::vector<PXRecordingSignInAlertPresenter::Shown>& alerts() const { return *alerts_; }
  void setRootIsNavigationStack(bool yes) { *navigationRoot_ = yes; }
  std::vector<PXModalAlertRequest>& modalAlerts() { return *modalAlerts_; }
  const std::vector<std::string>& toasts() const { return *toasts_; }
  // Presses button `index` of the alert shown `n`-th (0 = first).
  void pressModalAlertButton(size_t n, int index) {
    PXModalAlertRequest alert = modalAlerts_->at(n);
    if (alert.onButton) alert.onButton(index);
  }

 private:
  kit::testing::TestEnvironment env_;  // First: made first, destroyed last.
  PXFakeAppServer server_;
  kit::testing::FakeReachabilityProvider* network_ = nullptr;
  std::shared_ptr<std::vector<PXRecordingSignInAlertPresenter::Shown>> alerts_;
  std::shared_ptr<bool> navigationRoot_;
  std::shared_ptr<std::vector<PXModalAlertRequest>> modalAlerts_;
  std::shared_ptr<std::vector<std::string>> toasts_;
};
