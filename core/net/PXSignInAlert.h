#pragma once

#include <memory>
#include <string>

// Shows the alert that tells the user the sign-in was lost. The interface kit
// installs a presenter that puts a modal alert on its alert stack (which owns
// it); until one is installed the alert is only logged.
class PXSignInAlertPresenter {
 public:
  virtual ~PXSignInAlertPresenter() = default;
  // A modal alert with no title and no image, `message` and the one button
  // `buttonTitle`. Any button press must call PXSignInAlert::buttonPressed().
  virtual void showSignInAlert(const std::string& message, const std::string& buttonTitle) = 0;
  // Whether the window's root screen is a navigation stack (the 6002 alert is
  // shown only then).
  virtual bool rootIsNavigationStack() const = 0;
};

// The process-wide side of the sign-in-lost alert. Its button posts
// "USER_MUST_LOGIN" whether or not the request that showed the alert still
// exists. Main thread.
class PXSignInAlert {
 public:
  static constexpr char kButtonTitle[] = "确定";
  static constexpr char kSessionExpiredMessage[] = "登陆已失效，请重新登陆";

  // Installs the current context's presenter (replacing any earlier one).
  static void installPresenter(std::unique_ptr<PXSignInAlertPresenter> presenter);
  static void show(const std::string& message);
  static bool rootIsNavigationStack();
  static void buttonPressed();
};
