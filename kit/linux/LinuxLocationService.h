#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/services/LocationService.h"

namespace kit {

// The device position on a desktop: a journey replayed from a file, or one
// fixed point, as configured. With neither, location services are off.
//
// A replay file holds one fix a line, its fields separated by commas or
// blanks: seconds since the start, latitude, longitude, then optionally the
// horizontal accuracy in metres, the speed in m/s and the altitude in metres.
// Blank lines and lines starting with '#' are skipped, and so (with a log
// line) is any line that does not read as a fix. The journey runs on the main
// loop's clock while some manager is updating and stands still while none is,
// as a replayed walk waits for someone to follow it: a position looked up
// once now and then does not use it up. A manager that starts gets the
// position of that moment, then each later fix when it is due.
class LinuxLocationService final : public LocationService {
 public:
  struct Config {
    std::string replayFile;              // wins when set
    std::optional<Location> fixedPoint;  // used when there is no replay file
  };

  explicit LinuxLocationService(Config config);
  ~LinuxLocationService() override;

  // "latitude,longitude[,accuracy[,speed[,altitude]]]", e.g. a command-line value.
  static std::optional<Location> parseFixedPoint(std::string_view text);

  struct ReplayFix {
    TimeDelta offset;  // since the start of the journey
    Location location;
  };
  // The fixes of a replay file's text, in time order.
  static std::vector<ReplayFix> parseReplay(std::string_view text);

  // LocationService:
  bool locationServicesEnabled() const override { return enabled_; }
  AuthorizationStatus authorizationStatus() const override;

 protected:
  void managerDidStart(LocationManager& manager) override;
  void managerDidStop(LocationManager& manager) override;

 private:
  // How far the journey has gone: the time some manager was running.
  TimeDelta journeyTime() const;
  // The newest fix due by now, if any.
  std::optional<Location> currentFix() const;
  void scheduleNextFix();
  void deliverDueFixes();

  bool enabled_ = false;
  std::optional<Location> fixedPoint_;
  std::vector<ReplayFix> journey_;
  TimeDelta journeyBefore_{};  // the journey time up to the last time no manager ran
  TimeTicks runningSince_;     // when the managers that run now began, while any runs
  size_t nextFix_ = 0;  // the first fix not yet due (as far as delivery knows)
  OneShotTimer timer_;
};

}  // namespace kit
