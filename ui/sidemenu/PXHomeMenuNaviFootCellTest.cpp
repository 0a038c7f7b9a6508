#include "ui/sidemenu/PXHomeMenuNaviFootCell.h"

#include <gtest/gtest.h>

#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/gui/ImageView.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

class PXHomeMenuNaviFootCellTest : public PXScreenTest {
 protected:
  PXHomeMenuNaviFootCellTest() { PXLiteStorage::sharedInstance().setUser_id("L1001"); }
  static std::string qrFile() { return kit::AppContext::current().sandbox().documentsPath() + "/L1001"; }
};

TEST_F(PXHomeMenuNaviFootCellTest, DownloadsTheCodeOnceThenReadsTheFile) {
  const std::vector<uint8_t> png = kit::Image::filled({90, 90}, kit::Color::black()).pngData();
  server().reply("guardian/qrcode",
                 PXFakeAppServer::Reply::raw(std::string(png.begin(), png.end()), "image/png"));
  PXHomeMenuNaviFootCell first;
  ASSERT_TRUE(env().runUntil([&] { return !first.qrCodeImageView()->image().isNull(); }));
  EXPECT_EQ(server().requestCount("guardian/qrcode"), 1u);

  PXHomeMenuNaviFootCell second;
  EXPECT_FALSE(second.qrCodeImageView()->image().isNull());
  EXPECT_EQ(server().requestCount("guardian/qrcode"), 1u);

  second.setFrame({0, 0, 260, 200});
  second.layoutIfNeeded();
  EXPECT_EQ(second.qrCodeImageView()->frame(), kit::Rect(87, 35, 90, 90));
  EXPECT_EQ(second.arrowImageView()->frame(), kit::Rect(87, 133, 86, 55));
}

TEST_F(PXHomeMenuNaviFootCellTest, FailedDownloadLeavesItEmptyAndAnOddUserIdReadsNothing) {
  PXHomeMenuNaviFootCell failed;  // the server answers 404
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/qrcode") == 1; }));
  env().runUntilIdle();
  EXPECT_TRUE(failed.qrCodeImageView()->image().isNull());

  // A user id that would leave the Documents folder names no file and starts no download.
  PXLiteStorage::sharedInstance().setUser_id("../Library/x");
  PXHomeMenuNaviFootCell odd;
  env().runUntilIdle();
  EXPECT_TRUE(odd.qrCodeImageView()->image().isNull());
  EXPECT_EQ(server().requestCount("guardian/qrcode"), 1u);
}

}  // namespace
