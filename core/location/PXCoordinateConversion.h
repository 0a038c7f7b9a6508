#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// A point as the conversion routines see it: x is the longitude in degrees
// (or the Baidu Mercator x), y the latitude in degrees (or the Mercator y).
struct PXCoordinatePoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const PXCoordinatePoint&, const PXCoordinatePoint&) = default;
};

// The one place where positions change datum: WGS-84 (the device's fix),
// GCJ-02 (what the application server stores) and BD-09 (the map's system),
// each in degrees ("ll") or Baidu Mercator units ("mc"). The arithmetic is
// kept bit for bit as the map component and the server do it (fixed-point
// degrees, a series sine, time-seeded pseudo-random terms), so the same
// input gives the same last digit on every side. All routines are pure.
namespace PXCoordinateConversion {

// Result of wgsToGcjFixed for a point outside the China box or too high.
inline constexpr int kOutsideChina = -27137;
// Units of the fixed-point degrees: 1/1024 arc-second.
inline constexpr double kFixedPointUnitsPerDegree = 3686400;

// Converts (x, y) from one type name ("wgs84ll", "gcj02mc", "bd09ll", ...)
// to another. 0 on success; -1 on a bad name, a missing output or a failed
// step, and then the outputs are left alone.
int convertCoordinate(std::string_view fromType, std::string_view toType, double* outX, double* outY, double x,
                      double y);

// A name begins with "wgs84", "gcj02" or "bd09" and ends with "ll" or "mc".
bool checkCoordinateTypeName(std::string_view type);

// GCJ-02 <-> BD-09 in degrees. 0, or -1 (nothing written) when out is null.
int gcjToBd(PXCoordinatePoint in, PXCoordinatePoint* out);
int bdToGcj(PXCoordinatePoint in, PXCoordinatePoint* out);

// The WGS-84 -> GCJ-02 offset on fixed-point degrees. 0, or kOutsideChina
// with both outputs 0 outside the China box or at a height of 5001 m or more.
int wgsToGcjFixed(uint32_t longitude, uint32_t latitude, int height, uint32_t time, uint32_t& outLongitude,
                  uint32_t& outLatitude);

// wgsToGcjFixed at height 1 and time 0 on degrees (the results are quantised
// to 1/3686400 degree). 0, or -2 (nothing written) when the transform fails.
int wgsToGcjDegrees(double longitude, double latitude, double& outLongitude, double& outLatitude);
// The same on a point; -1 (nothing written) when out is null.
int wgsToGcjPointDegrees(PXCoordinatePoint in, PXCoordinatePoint* out);

// GCJ-02 -> WGS-84 by searching for the point whose forward transform is
// within 1e-6 degree of `in`. -1 (nothing written) when out is null, when the
// search gives up, or when it meets a point outside the China box.
int gcjToWgsIterative(PXCoordinatePoint in, PXCoordinatePoint* out);

// Degrees <-> Baidu Mercator units, by the banded polynomial tables.
PXCoordinatePoint fixLatLngToMercator(PXCoordinatePoint point);
PXCoordinatePoint fixMercatorToLatLng(PXCoordinatePoint point);
PXCoordinatePoint applyMercatorPolynomial(PXCoordinatePoint point, std::span<const double, 10> row);
// fixLatLngToMercator of (longitude, latitude) into the outputs; always 0.
int latLngToMercatorPair(double* outX, double* outY, double longitude, double latitude);

// The sine by its Taylor series to the 11th power, after reducing the angle
// into [0, pi] with the constants the offset transform was defined with.
double seriesSine(double angle);
// The offsets of the transform before scaling; x and y are degrees minus 105 and 35.
double gcjTransformLongitude(double x, double y);
double gcjTransformLatitude(double x, double y);

}  // namespace PXCoordinateConversion
