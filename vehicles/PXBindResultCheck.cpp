#include "vehicles/PXBindResultCheck.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/PXNotification.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"

namespace {

// The checks of one application context that still wait for their answer.
struct RunningChecks {
  std::vector<std::unique_ptr<PXBindResultCheck>> checks;
};

RunningChecks& running() { return kit::AppContext::current().singleton<RunningChecks>(); }

}  // namespace

kit::WeakPtr<PXBindResultCheck> PXBindResultCheck::start(std::string path, PXParams params,
                                                         std::optional<PXRecordClass> clz,
                                                         PXGenericRequest::Identity maker, SuccessHandler onSuccess,
                                                         ErrorHandler onError) {
  auto check = std::make_unique<PXBindResultCheck>(std::move(path), std::move(params), std::move(clz),
                                                   std::move(maker), std::move(onSuccess), std::move(onError));
  PXBindResultCheck* raw = check.get();
  if (!raw->makerSignedIn()) return {};
  // Safe: the observation is a member of the check.
  raw->personChange_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSignedInPersonChange, [raw](const kit::Notification&) {
        if (!raw->makerSignedIn()) raw->cancel();
      });
  kit::WeakPtr<PXBindResultCheck> weak = raw->weakFactory_.weakPtr();
  running().checks.push_back(std::move(check));
  // Without a network the answer comes before the first ask returns.
  raw->wait_.start();
  return weak;
}

size_t PXBindResultCheck::runningCount() { return running().checks.size(); }

size_t PXBindResultCheck::askingCount() {
  return static_cast<size_t>(std::count_if(running().checks.begin(), running().checks.end(), [](const auto& check) {
    return check->request_ && !check->request_->isFinished();
  }));
}

PXBindResultCheck::PXBindResultCheck(std::string path, PXParams params, std::optional<PXRecordClass> clz,
                                     PXGenericRequest::Identity maker, SuccessHandler onSuccess, ErrorHandler onError)
    : path_(std::move(path)),
      params_(std::move(params)),
      clz_(std::move(clz)),
      maker_(std::move(maker)),
      onSuccess_(std::move(onSuccess)),
      onError_(std::move(onError)) {}

PXBindResultCheck::~PXBindResultCheck() = default;

bool PXBindResultCheck::makerSignedIn() const {
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  return maker_.uid && !maker_.uid->empty() && maker_.token && maker_.uid == store.user_id() &&
         maker_.token == store.token();
}

void PXBindResultCheck::ask() {
  // A sign-in the maker replaced without a change of person (signed in again) ends it too.
  if (!makerSignedIn()) {
    cancel();
    return;
  }
  request_ = PXGenericRequest::create(path_, params_, nullptr, clz_);
  request_->setIdentity(maker_);
  // Safe: the request is a member; destroying it cancels it.
  request_->onSuccess = [this](const PXResult& result) {
    SuccessHandler done = std::move(onSuccess_);
    finish();
    if (done && makerSignedIn()) done(result);
  };
  request_->onError = [this](int err_no, const std::string& msg) {
    const bool notReady = err_no == kPXNotReady;
    if (wait_.askAgainAfter(err_no)) return;
    ErrorHandler done = std::move(onError_);
    finish();
    // An answer for someone no longer signed in (its own refusal of the sign-in among them) is nobody's now.
    if (!done || !makerSignedIn()) return;
    if (notReady) {
      done(err_no, kStillCheckingText);
    } else {
      done(err_no, msg);
    }
  };
  request_->doGet();
}

void PXBindResultCheck::cancel() {
  onSuccess_ = nullptr;
  onError_ = nullptr;
  finish();
}

void PXBindResultCheck::finish() {
  wait_.stop();
  weakFactory_.invalidateWeakPtrs();
  std::vector<std::unique_ptr<PXBindResultCheck>>& checks = running().checks;
  auto it = std::find_if(checks.begin(), checks.end(), [this](const auto& check) { return check.get() == this; });
  if (it == checks.end()) return;
  // The request may be the one calling back now: the check goes after this task.
  std::unique_ptr<PXBindResultCheck> self = std::move(*it);
  checks.erase(it);
  kit::MainQueue::deleteSoon(std::move(self));
}
