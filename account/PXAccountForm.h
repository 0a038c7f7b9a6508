#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "kit/gui/Button.h"
#include "kit/gui/TextField.h"
#include "kit/gui/View.h"
#include "ui/alerts/PXProgressOverlay.h"

// The pieces the sign-in road's forms share: the framed field boxes, the
// SMS-code button with its countdown look, the green buttons, and the line
// that links to the service agreement. Main thread only.
namespace PXAccountForm {

inline constexpr uint32_t kGreen = 0xFF35C284;
inline constexpr uint32_t kGrey = 0xFFE1E1E1;
inline constexpr uint32_t kFieldTextColor = 0xFF5C5C5E;
inline constexpr char kVerifyTitle[] = "验证码";
inline constexpr char kPhonePlaceholder[] = "手机号";
inline constexpr char kAgreementTitle[] = "《Tollan软件许可及服务协议》";
// Sends a verification code by SMS to "phone_number".
inline constexpr char kSmsCodePath[] = "common/smscode";

// The form's width on this screen (270 points of a 320-point screen) and its left edge.
double formWidth();
double formLeft();
// 18 on screens of scale 3, else 16.
double fieldFontSize();

// A white box with a 1-point 0xFFD8D8D8 border and corner radius 2.
kit::View* addFieldBox(kit::View& parent, const kit::Rect& frame);
// A field of the forms inside `box`: 10 points in, the box's height, the
// number pad in the dark look, "Done", a clear button while editing.
kit::TextField* addField(kit::View& box, double width, const std::string& placeholder, double fontSize,
                         kit::KeyboardType keyboard = kit::KeyboardType::kDecimalPad);
// The grey "验证码" button.
kit::Button* addVerifyButton(kit::View& parent, const kit::Rect& frame);
// One step of the SMS-code countdown: n < 0 ends it (enabled, "验证码",
// green); otherwise "<n>秒" on grey, disabled.
void updateVerifyButtonText(kit::Button& button, int n);
// Green while usable, grey otherwise; the button keeps its enabled state.
void tintVerifyButton(kit::Button& button, bool valid);
// A button on stretchable pictures (cap insets 15 and 20), white title in
// "STHeitiSC-Light".
kit::Button* addPictureButton(kit::View& parent, const kit::Rect& frame, const std::string& title, double fontSize,
                              const char* normal, const char* highlighted, const char* disabled = nullptr);
// The grey line `text` (13 points high, full width at `top`) and under it the
// blue agreement link, centred; answers the link.
kit::Button* addAgreementLine(kit::View& parent, double top, double width, const std::string& text);

// The screens' own loading overlay over `view`, made on first use ("  加载中  "),
// brought to the front and shown.
void showLoading(kit::View& view, PXProgressOverlay*& hub);
void hideLoading(PXProgressOverlay* hub);

// Sets `key` only when there is a value: a parameter without one is left out.
void setParam(PXParams& params, const std::string& key, const std::optional<std::string>& value);
// A text from the platforms' records as a parameter value: an empty one is none.
std::optional<std::string> nonEmpty(const std::string& text);

// The "xtoken" of an error answer's data: its text trimmed, or a number's
// description; nothing when it is missing or of another kind.
std::optional<std::string> xtokenOf(const kit::Value& data);

}  // namespace PXAccountForm
