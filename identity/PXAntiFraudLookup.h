#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "kit/base/WeakPtr.h"

// The server side of the phone-number fraud lookup, apart from any view: the
// query that hands out a lookup id, the result request polled every second
// while the server answers "not ready yet", the verdict it maps to,
// and the report and withdrawal of the user's own mark with the mark count.
// Each kind of request replaces (and so cancels) the previous one of its kind.
// Destroying the lookup cancels the query and its polls; a report or a
// withdrawal already sent still reaches the server. Main thread only.
class PXAntiFraudLookup {
 public:
  // The screen states a verdict maps to (identifiers, never shown).
  static constexpr char kStatusSearch[] = "PXAntiFraudStatusSearch";
  static constexpr char kStatusSearching[] = "PXAntiFraudStatusSearching";
  static constexpr char kStatusSafe[] = "PXAntiFraudStatusSafe";
  static constexpr char kStatusFraudOfficial[] = "PXAntiFraudStatusFraudOfficial";
  static constexpr char kStatusFraudNetwork[] = "PXAntiFraudStatusFraudNetwork";

  static constexpr int kResultNotReady = kPXNotReady;
  static constexpr char kQueryPath[] = "fraud/phone/query";
  static constexpr char kResultPath[] = "fraud/phone/result";
  static constexpr char kMarkPath[] = "fraud/phone/mark";
  static constexpr char kUnmarkPath[] = "fraud/phone/unmark";
  static constexpr char kOfficialTag[] = "官方标记";
  static constexpr char kReportedType[] = "疑似诈骗电话";
  static constexpr char kSafeType[] = "无诈骗记录";
  static constexpr char kWithdrawnTip[] = "已取消举报";

  struct Verdict {
    std::string status;                    // one of the kStatus verdicts
    std::optional<std::string> phoneType;  // the server's description; unset: keep the shown one
    std::string tag;                       // empty: no tag
  };

  // A verdict arrived.
  std::function<void(const Verdict& verdict)> onVerdict;
  // A request failed ("not ready" on the result excepted: that one is polled). An
  // answer the lookup cannot go on from counts as a server error without a
  // message.
  std::function<void(int code, const std::string& message)> onFailure;
  // Every successful answer to a report or a withdrawal, done or not.
  std::function<void()> onMarkAnswered;
  // A report (`reported`) or withdrawal the server did; `tip` is what to tell the user.
  std::function<void(bool reported, const std::string& tip)> onMarkDone;

  PXAntiFraudLookup();
  ~PXAntiFraudLookup();
  PXAntiFraudLookup(const PXAntiFraudLookup&) = delete;
  PXAntiFraudLookup& operator=(const PXAntiFraudLookup&) = delete;

  // Starts a lookup of `phoneNumber`; a poll of an earlier lookup stops. A
  // report or withdrawal still on its way still reaches the server, but its
  // answer concerns the number looked up before and reaches nobody.
  void query(const std::string& phoneNumber);
  // Withdraws the user's own report when there is one, else reports the number.
  void mark(const std::string& phoneNumber);

  // "1" when this user has reported the number: the one rule for the report
  // button's look and for which request its tap sends.
  bool isMarkedBySelf() const { return markSelf_ == "1"; }
  const std::string& markCount() const { return markCount_; }
  const std::string& markSelf() const { return markSelf_; }
  const std::string& sid() const { return sid_; }
  // A result request is due again (the server said "not ready").
  bool isPolling() const { return poll_.isWaitingToAskAgain(); }
  // Adds `delta` to the count (as an integer, text that is none counts 0) and returns the new count.
  int changeMarkCount(int delta);

  // "被网友举报<count>次".
  static std::string networkTag(const std::string& count);
  // No network or a failed transfer: the screen shows its error page for these.
  static bool isNetworkError(int code);

 private:
  void requestFraudSearch();
  void queryAnswered(const PXResult& result);
  void resultAnswered(const PXResult& result);
  void markAnswered(bool report, const PXResult& result);
  void fail(int code, const std::string& message);
  std::unique_ptr<PXGenericRequest> replace(std::unique_ptr<PXGenericRequest>& slot, const std::string& path,
                                            PXParams params);

  std::unique_ptr<PXGenericRequest> fraudQueryRequest_;
  std::unique_ptr<PXGenericRequest> fraudSearchRequest_;
  std::unique_ptr<PXGenericRequest> fraudMarkRequest_;
  std::unique_ptr<PXGenericRequest> fraudMarkCancelRequest_;
  // Safe: the wait is a member and stops when the lookup goes.
  PXNotReadyWait poll_{{.interval = kit::seconds(1)}, [this] { requestFraudSearch(); }};
  std::string sid_;
  uint64_t lookups_ = 0;  // lookups started; a mark's answer counts only for its own
  std::string markCount_;
  std::string markSelf_;
  kit::WeakPtrFactory<PXAntiFraudLookup> weakFactory_{this};  // Last member.
};
