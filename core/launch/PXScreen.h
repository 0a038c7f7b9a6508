#pragma once

#include <memory>
#include <string>

#include "kit/base/Value.h"

// A screen as start-up and routing see it: something the window can show,
// made by a factory of the screen registry. The subsystems' screens come in
// through the registry; until a subsystem's screens exist, a placeholder
// stands in for them.
class PXScreen {
 public:
  virtual ~PXScreen();
  PXScreen(const PXScreen&) = delete;
  PXScreen& operator=(const PXScreen&) = delete;

  // The screen's class name ("PXLoginViewController").
  virtual std::string screenName() const = 0;
  // A navigation stack's root screen; null for other screens.
  virtual PXScreen* rootScreen() const { return nullptr; }
  // "PXNavigationController > PXLoginViewController" for a stack, else the name.
  std::string describe() const;

 protected:
  PXScreen() = default;
};

// The stand-in for a screen whose subsystem is not built yet: it shows
// nothing and keeps the options it was made with.
class PXPlaceholderScreen final : public PXScreen {
 public:
  PXPlaceholderScreen(std::string name, kit::Value options);
  std::string screenName() const override { return name_; }
  const kit::Value& options() const { return options_; }

 private:
  std::string name_;
  kit::Value options_;
};

// The stand-in for a navigation stack: holds its root screen.
class PXPlaceholderNavigationController final : public PXScreen {
 public:
  explicit PXPlaceholderNavigationController(std::unique_ptr<PXScreen> root);
  std::string screenName() const override { return "PXNavigationController"; }
  PXScreen* rootScreen() const override { return root_.get(); }

 private:
  std::unique_ptr<PXScreen> root_;
};
