#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/launch/PXScreen.h"
#include "kit/base/Value.h"

// Factories of the screens that one part of the application opens in another
// (the sign-in screen from start-up, a feature's screen from home), so that no
// folder includes another feature's headers. app/ fills it at start; a screen
// that nobody registered comes out as a placeholder (and is logged).
// Main thread only.
//
//   PXScreenRegistry::sharedInstance().registerScreen("PXLoginViewController",
//       [](const kit::Value& options) { return makeLogin(options["isFromHome"].boolValue()); });
//   auto login = PXScreenRegistry::sharedInstance().create("PXLoginViewController", {{"isFromHome", true}});
class PXScreenRegistry {
 public:
  using Factory = std::function<std::unique_ptr<PXScreen>(const kit::Value& options)>;
  using NavigationFactory = std::function<std::unique_ptr<PXScreen>(std::unique_ptr<PXScreen> root)>;

  // The screens start-up and the launch-page choice open.
  static constexpr char kLaunchGuide[] = "PXLaunchGuideRootController";
  static constexpr char kHome[] = "PXHomeViewController";
  static constexpr char kLogin[] = "PXLoginViewController";

  static PXScreenRegistry& sharedInstance();

  void registerScreen(const std::string& name, Factory factory);
  void registerNavigationController(NavigationFactory factory);
  bool hasScreen(const std::string& name) const { return factories_.count(name) != 0; }

  // A new screen of that name, made with `options`.
  std::unique_ptr<PXScreen> create(const std::string& name, const kit::Value& options = kit::Value());
  // A new navigation stack with `root` as its root screen.
  std::unique_ptr<PXScreen> createNavigationController(std::unique_ptr<PXScreen> root);

 private:
  std::map<std::string, Factory> factories_;
  NavigationFactory navigationFactory_;
};
