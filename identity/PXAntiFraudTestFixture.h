#pragma once

#include <string>

#include "identity/PXAntiFraudLookup.h"
#include "kit/gui/Button.h"
#include "testsupport/screen/PXScreenTest.h"

// What the fraud lookup screens' tests share: the server paths, a number to
// look up, and a screen test whose server answers the query with sid "S1".
namespace px_antifraud_test {

using Reply = PXFakeAppServer::Reply;
using Lookup = PXAntiFraudLookup;

constexpr char kQuery[] = "fraud/phone/query";
constexpr char kResult[] = "fraud/phone/result";
constexpr char kMark[] = "fraud/phone/mark";
constexpr char kUnmark[] = "fraud/phone/unmark";
constexpr char kNumber[] = "13800138000";

inline std::string ok(const std::string& data) {
  return R"({"error":0,"message":"","data":)" + data + "}";
}

class PXAntiFraudScreenTest : public PXScreenTest {
 protected:
  PXAntiFraudScreenTest() { server().reply(kQuery, ok(R"({"sid":"S1"})")); }

  static std::string title(kit::Button* button) {
    return button->titleForState(kit::ControlState::kNormal).value_or("");
  }
};

}  // namespace px_antifraud_test
