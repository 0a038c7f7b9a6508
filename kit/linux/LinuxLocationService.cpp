#include "kit/linux/LinuxLocationService.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "kit/base/Files.h"
#include "kit/base/Log.h"

namespace kit {
namespace {

constexpr double kDefaultAccuracy = 5;

// Splits at commas and blanks, dropping empty fields.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    const size_t end = line.find_first_of(", \t\r", i);
    const size_t stop = end == std::string_view::npos ? line.size() : end;
    if (stop > i) fields.push_back(line.substr(i, stop - i));
    i = stop + 1;
  }
  return fields;
}

std::optional<double> numberOf(std::string_view field) {
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// latitude, longitude[, accuracy[, speed[, altitude]]]
std::optional<Location> locationOf(std::span<const std::string_view> fields) {
  if (fields.size() < 2 || fields.size() > 5) return std::nullopt;
  std::vector<double> numbers;
  for (std::string_view field : fields) {
    std::optional<double> number = numberOf(field);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  Location location;
  location.coordinate = {numbers[0], numbers[1]};
  if (std::fabs(numbers[0]) > 90 || std::fabs(numbers[1]) > 180) return std::nullopt;
  location.horizontalAccuracy = numbers.size() > 2 ? numbers[2] : kDefaultAccuracy;
  location.speed = numbers.size() > 3 ? numbers[3] : -1;
  if (numbers.size() > 4) {
    location.altitude = numbers[4];
    location.verticalAccuracy = location.horizontalAccuracy;
  }
  return location;
}

}  // namespace

LinuxLocationService::LinuxLocationService(Config config) {
  if (!config.replayFile.empty()) {
    if (std::optional<std::string> text = readOutsideFile(config.replayFile, kReplayFileCap)) {
      journey_ = parseReplay(*text);
      if (journey_.empty()) KIT_LOG(kWarning) << "location: no fix in " << config.replayFile;
    } else {
      KIT_LOG(kError) << "location: cannot read " << config.replayFile;
    }
    enabled_ = !journey_.empty();
  } else if (config.fixedPoint) {
    fixedPoint_ = config.fixedPoint;
    enabled_ = true;
  }
  if (!enabled_) KIT_LOG(kInfo) << "location: no source configured, location services are off";
}

LinuxLocationService::~LinuxLocationService() = default;

std::optional<Location> LinuxLocationService::parseFixedPoint(std::string_view text) {
  const std::vector<std::string_view> fields = fieldsOf(text);
  return locationOf(fields);
}

std::vector<LinuxLocationService::ReplayFix> LinuxLocationService::parseReplay(std::string_view text) {
  std::vector<ReplayFix> fixes;
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.empty() || fields[0].starts_with('#')) continue;
    const std::optional<double> seconds = numberOf(fields[0]);
    std::optional<Location> location = locationOf(std::span(fields).subspan(1));
    if (!seconds || *seconds < 0 || *seconds > 1e9 || !location) {
      KIT_LOG(kWarning) << "location: line " << lineNumber << " of the replay is not a fix, skipped";
      continue;
    }
    fixes.push_back({kit::seconds(*seconds), *location});
  }
  std::stable_sort(fixes.begin(), fixes.end(),
                   [](const ReplayFix& a, const ReplayFix& b) { return a.offset < b.offset; });
  return fixes;
}

AuthorizationStatus LinuxLocationService::authorizationStatus() const {
  // Configuring a source is the user's consent; there is no one to ask.
  return enabled_ ? AuthorizationStatus::kAuthorizedAlways : AuthorizationStatus::kNotDetermined;
}

TimeDelta LinuxLocationService::journeyTime() const {
  return runningManagers().empty() ? journeyBefore_ : journeyBefore_ + (TimeTicks::now() - runningSince_);
}

std::optional<Location> LinuxLocationService::currentFix() const {
  std::optional<Location> fix;
  if (fixedPoint_) {
    fix = fixedPoint_;
  } else {
    const TimeDelta elapsed = journeyTime();
    auto after = std::upper_bound(journey_.begin(), journey_.end(), elapsed,
                                  [](TimeDelta t, const ReplayFix& f) { return t < f.offset; });
    if (after == journey_.begin()) return std::nullopt;
    fix = std::prev(after)->location;
  }
  fix->timestamp = Time::now();
  return fix;
}

void LinuxLocationService::managerDidStart(LocationManager& manager) {
  // The manager is already counted: the first one starts the journey's clock.
  if (runningManagers().size() == 1) runningSince_ = TimeTicks::now();
  if (!isAuthorized()) {
    LocationService::managerDidStart(manager);
    return;
  }
  if (std::optional<Location> fix = currentFix()) postLocationTo(manager, *fix);
  scheduleNextFix();
}

void LinuxLocationService::managerDidStop(LocationManager& /*manager*/) {
  if (!runningManagers().empty()) return;
  journeyBefore_ += TimeTicks::now() - runningSince_;
  timer_.stop();
}

void LinuxLocationService::scheduleNextFix() {
  if (timer_.isRunning() || runningManagers().empty()) return;
  const TimeDelta elapsed = journeyTime();
  while (nextFix_ < journey_.size() && journey_[nextFix_].offset <= elapsed) ++nextFix_;
  if (nextFix_ >= journey_.size()) return;
  // Safe: timer_ is a member and stops in its destructor.
  timer_.start(journey_[nextFix_].offset - elapsed, [this] { deliverDueFixes(); });
}

void LinuxLocationService::deliverDueFixes() {
  const TimeDelta elapsed = journeyTime();
  while (nextFix_ < journey_.size() && journey_[nextFix_].offset <= elapsed) {
    Location fix = journey_[nextFix_++].location;
    fix.timestamp = Time::now();
    deliverLocation(fix);
  }
  scheduleNextFix();
}

}  // namespace kit
