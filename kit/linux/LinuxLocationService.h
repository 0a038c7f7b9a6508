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
// loop's clock from the moment this service is made; a manager that starts
// gets the position of that moment, then each later fix when it is due.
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
  // The newest fix due by now, if any.
  std::optional<Location> currentFix() const;
  void scheduleNextFix();
  void deliverDueFixes();

  bool enabled_ = false;
  std::optional<Location> fixedPoint_;
  std::vector<ReplayFix> journey_;
  TimeTicks start_;
  size_t nextFix_ = 0;  // the first fix not yet due (as far as delivery knows)
  OneShotTimer timer_;
};

}  // namespace kit
