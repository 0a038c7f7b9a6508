#include "travel/PXTrackManager.h"

#include <charconv>
#include <optional>

#include "core/db/PXDBManager.h"
#include "kit/base/AppContext.h"

namespace {

// The id as a whole number; nullopt for anything else ("12 or 1=1", "", "1.5").
std::optional<int64_t> wholeNumber(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
  return value;
}

}  // namespace

PXTrackManager::PXTrackManager() : db_manager(PXDBManager::sharedInstance()) {}

PXTrackManager& PXTrackManager::sharedInstance() { return kit::AppContext::current().singleton<PXTrackManager>(); }

int64_t PXTrackManager::getTrackLastAccessTime(const std::string& moveId) {
  std::optional<int64_t> id = wholeNumber(moveId);
  if (!id) return 0;
  return db_manager.count("select time from app_track_access_time where move_id=?", {*id});
}

void PXTrackManager::saveTrackLastAccessTime(const std::string& moveId, int64_t time) {
  std::optional<int64_t> id = wholeNumber(moveId);
  if (!id) return;
  if (!db_manager.executeUpdate("replace into app_track_access_time(move_id, time) values(?, ?)", {*id, time})) {
    db_manager.executeUpdate("update app_track_access_time set time=? where move_id=?", {time, *id});
  }
}
