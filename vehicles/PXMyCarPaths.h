#pragma once

#include <string>
#include <string_view>

#include "core/net/PXRequestPath.h"

// The server paths of one of the user's cars, "car/mycars/<car id>/...": the
// id comes from a server record and is sent as one escaped path segment.
struct PXMyCarPaths {
  // Unbinds the car.
  static std::string unbind(std::string_view carID) { return base(carID) + "unbind"; }
  // Marks the user as the car's owner (1) or not (0).
  static std::string owner(std::string_view carID, bool isOwner) {
    return base(carID) + (isOwner ? "1" : "0");
  }

 private:
  static std::string base(std::string_view carID) {
    return "car/mycars/" + PXRequestPath::segment(carID) + "/";
  }
};
