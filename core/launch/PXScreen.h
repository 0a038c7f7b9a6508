#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"

// A screen as start-up and routing see it: something the window can show,
// made by a factory of the screen registry. The subsystems' screens come in
// through the registry; until a subsystem's screens exist, a placeholder
// stands in for them.
class PXMessageScreen;
class PXNavigationStack;

class PXScreen {
 public:
  virtual ~PXScreen();
  PXScreen(const PXScreen&) = delete;
  PXScreen& operator=(const PXScreen&) = delete;

  // The screen's class name ("PXLoginViewController").
  virtual std::string screenName() const = 0;
  // A navigation stack's root screen; null for other screens.
  virtual PXScreen* rootScreen() const { return nullptr; }
  // A navigation stack's own operations; null for other screens.
  virtual PXNavigationStack* navigationStack() { return nullptr; }
  // What message routing may ask of this screen (a refresh on a message of
  // its kind); null when the screen answers none of it. By default the
  // screen itself, when it implements PXMessageScreen.
  virtual PXMessageScreen* messageScreen();
  // "PXNavigationController > PXLoginViewController" for a stack, else the name.
  std::string describe() const;

  // Turns null when the screen is destroyed: whoever shows a screen it does
  // not own compares against this, never against a stored raw pointer.
  kit::WeakPtr<PXScreen> weakPtr() { return weakFactory_.weakPtr(); }

 protected:
  PXScreen() = default;

 private:
  kit::WeakPtrFactory<PXScreen> weakFactory_{this};
};

// What routing does with a navigation stack: look at its top screen, push
// onto it and pop from it.
class PXNavigationStack {
 public:
  // The last screen of the stack (the root when nothing was pushed).
  virtual PXScreen* topScreen() const = 0;
  // The pushed screen as it now stands on top of the stack, so that the
  // caller can go on talking to it; null when nothing was pushed.
  virtual PXScreen* pushScreen(std::unique_ptr<PXScreen> screen, bool animated) = 0;
  // Pops the top screen unless it is the root.
  virtual void popScreen(bool animated) = 0;

 protected:
  ~PXNavigationStack() = default;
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

// The stand-in for a navigation stack: holds its root screen and the
// screens pushed onto it.
class PXPlaceholderNavigationController final : public PXScreen, public PXNavigationStack {
 public:
  explicit PXPlaceholderNavigationController(std::unique_ptr<PXScreen> root);
  ~PXPlaceholderNavigationController() override;
  std::string screenName() const override { return "PXNavigationController"; }
  PXScreen* rootScreen() const override { return root_.get(); }
  PXNavigationStack* navigationStack() override { return this; }

  // PXNavigationStack:
  PXScreen* topScreen() const override;
  PXScreen* pushScreen(std::unique_ptr<PXScreen> screen, bool animated) override;
  void popScreen(bool animated) override;

  const std::vector<std::unique_ptr<PXScreen>>& pushedScreens() const { return pushed_; }

 private:
  std::unique_ptr<PXScreen> root_;
  std::vector<std::unique_ptr<PXScreen>> pushed_;
};
