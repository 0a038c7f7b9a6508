#include "reports/PXPhotoItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/kit/PXImageUploadData.h"
#include "kit/base/Files.h"
#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/testing/JpegOfRows.h"
#include "kit/testing/TestEnvironment.h"

namespace {

// A phone's "50 MP" photo has more pixels than a whole picture may have; the
// album still hands it over, read reduced, at the size it is uploaded at.
TEST(PXPhotoItemTest, AnAlbumPhotoOverTheWholePictureCapComesReducedToItsUploadSize) {
  kit::testing::TestEnvironment env;
  const std::string folder = kit::joinPath(env.homePath(), "Album");
  ASSERT_TRUE(kit::makeDirectories(folder));
  const std::vector<uint8_t> jpeg = kit::testing::greyJpeg(8160, 6144, 0x80);
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(folder, "big.jpg"),
                                       std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  kit::LinuxPhotoLibrary library(folder);
  std::shared_ptr<const kit::PhotoAsset> asset;
  library.enumerateGroups(
      [&](std::shared_ptr<const kit::PhotoGroup> group) {
        if (group && !group->assets().empty()) asset = group->assets()[0];
      },
      {});
  env.runUntilIdle();
  ASSERT_TRUE(asset);

  bool loaded = false;
  std::shared_ptr<PXPhotoItem> item = PXPhotoItem::parseItemWithAsset(asset, [&](PXPhotoItem&) { loaded = true; });
  ASSERT_TRUE(env.runUntil([&] { return loaded; }, std::chrono::seconds(20)));
  ASSERT_TRUE(item->defaultImage);
  EXPECT_EQ(item->defaultImage.pixelWidth(), 960);
  EXPECT_NEAR(item->defaultImage.pixelHeight(), 723, 1);
  EXPECT_FALSE(PXImageUploadData::encode(item->defaultImage).empty());
}

}  // namespace
