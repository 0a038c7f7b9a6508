#include "kit/testing/GoldenImage.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "kit/base/Files.h"

namespace kit::testing {

namespace {

bool updating() {
  const char* value = std::getenv("PX_UPDATE_GOLDENS");
  return value && std::string(value) == "1";
}

// Golden files live in the source tree, readable like the rest of it.
void writeFile(const std::string& path, const std::string& bytes) {
  makeDirectories(std::filesystem::path(path).parent_path().string(), 0755);
  writeFileAtomically(path, bytes, 0644);
}

int channelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    worst = std::max(worst, d);
  }
  return worst;
}

}  // namespace

std::string goldenFolder() { return std::string(KIT_SOURCE_DIR) + "/testdata/golden"; }

GoldenResult matchesGolden(const Image& image, const std::string& name, int tolerance) {
  if (image.isNull()) return {false, "no image to compare with " + name};
  const std::string path = goldenFolder() + "/" + name + ".png";
  const std::string actualPath = goldenFolder() + "/" + name + ".actual.png";
  const std::vector<uint8_t> png = image.pngData();
  const std::string bytes(png.begin(), png.end());
  if (updating()) {
    writeFile(path, bytes);
    std::filesystem::remove(actualPath);
    return {true, ""};
  }
  const std::optional<std::string> goldenFile = readFile(path);
  if (!goldenFile) {
    writeFile(actualPath, bytes);
    std::ostringstream message;
    message << "no golden " << path << " (wrote " << actualPath
                                         << "; run with PX_UPDATE_GOLDENS=1 to accept)";
    return {false, message.str()};
  }
  const Image golden =
      Image::decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(goldenFile->data()), goldenFile->size()));
  const Bitmap* a = image.bitmap();
  const Bitmap* b = golden.bitmap();
  if (!b || a->width != b->width || a->height != b->height) {
    writeFile(actualPath, bytes);
    std::ostringstream message;
    message << name << ": size " << a->width << "x" << a->height << " differs from golden "
                                         << (b ? b->width : 0) << "x" << (b ? b->height : 0) << " (wrote " << actualPath
                                         << ")";
    return {false, message.str()};
  }
  int differing = 0;
  int worst = 0;
  for (int y = 0; y < a->height; ++y) {
    for (int x = 0; x < a->width; ++x) {
      const int d = channelDifference(a->straightPixel(x, y), b->straightPixel(x, y));
      worst = std::max(worst, d);
      if (d > tolerance) ++differing;
    }
  }
  if (differing > 0) {
    writeFile(actualPath, bytes);
    std::ostringstream message;
    message << name << ": " << differing << " pixels differ (worst by " << worst << "); wrote " << actualPath;
    if (!std::getenv("FONTCONFIG_FILE")) message << " (FONTCONFIG_FILE is not set, so the fonts are not pinned)";
    return {false, message.str()};
  }
  std::filesystem::remove(actualPath);
  return {true, ""};
}

GoldenResult matchesGoldenText(const std::string& text, const std::string& name) {
  const std::string path = goldenFolder() + "/" + name + ".tree.txt";
  const std::string actualPath = goldenFolder() + "/" + name + ".actual.tree.txt";
  if (updating()) {
    writeFile(path, text);
    std::filesystem::remove(actualPath);
    return {true, ""};
  }
  const std::optional<std::string> goldenFile = readFile(path);
  const std::string golden = goldenFile.value_or("");
  if (goldenFile && golden == text) {
    std::filesystem::remove(actualPath);
    return {true, ""};
  }
  writeFile(actualPath, text);
  std::ostringstream message;
    message << name << ": the tree differs from " << path << " (wrote " << actualPath
                                       << ")\n--- actual ---\n" << text << "--- golden ---\n" << golden;
    return {false, message.str()};
}

}  // namespace kit::testing
