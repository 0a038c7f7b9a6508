#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A modal alert as the core services ask for one: optional title, message,
// buttons (index 0 is the cancel button) and what a button press does.
struct PXModalAlertRequest {
  std::string title;  // empty: no title
  std::string message;
  std::vector<std::string> buttons;
  // Called with the index of the pressed button; the alert then closes. May be empty.
  std::function<void(int index)> onButton;
  // Nothing the core services have to say comes between the person and the
  // alarm: it waits while the alarm screen or its sheet is open and never
  // takes a touch on a way to the alarm (PXAlarmGate).
  bool waitsForAlarm = true;
};

// Puts alerts and toasts on the screen. The interface kit installs one that
// uses its alert stack (a newer alert stacks over older ones) and its toast;
// until one is installed, both are only logged.
class PXModalAlertPresenter {
 public:
  virtual ~PXModalAlertPresenter() = default;
  virtual void showAlert(PXModalAlertRequest request) = 0;
  // A short text that goes away by itself.
  virtual void showToast(const std::string& text) = 0;
};

// The process-wide side of the core services' alerts. Main thread.
class PXModalAlert {
 public:
  // Installs the current context's presenter (replacing any earlier one).
  static void installPresenter(std::unique_ptr<PXModalAlertPresenter> presenter);
  static void show(PXModalAlertRequest request);
  static void showToast(const std::string& text);
};
