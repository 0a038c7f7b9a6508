#include "core/kit/PXColor.h"

#include <random>

kit::Color PXColor::randomColor() {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> component(0, 254);
  return kit::Color::fromFloats(static_cast<float>(component(generator)) / 255.0f,
                                static_cast<float>(component(generator)) / 255.0f,
                                static_cast<float>(component(generator)) / 255.0f, 1);
}
