#include "core/system/PXSignature.h"

#include <gtest/gtest.h>

#include "core/storage/PXLiteStorage.h"
#include "core/system/PXSystemService.h"
#include "kit/testing/TestEnvironment.h"

namespace {

constexpr char kDigestOfNothing[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

class PXSignatureTest : public ::testing::Test {
 protected:
  kit::testing::TestEnvironment env_;
};

// The expected digests are SHA-1 of the sorted texts joined, computed apart:
// "device-1iPhone 6tollan 2.1.4" and so on.
TEST_F(PXSignatureTest, SignsVersionModelAndDeviceIdInSortedOrder) {
  PXLiteStorage::sharedInstance().setUdid("device-1");
  const std::optional<std::vector<std::string>> texts = PXSignature::signArray();
  ASSERT_TRUE(texts.has_value());
  EXPECT_EQ(*texts, (std::vector<std::string>{"tollan 2.1.4", "iPhone 6", "device-1"}));
  EXPECT_EQ(PXSignature::signature(*texts), "ba41c3d980ca642df4fd2b6ace0b52b89e3eae01");
  EXPECT_EQ(PXSignature::headerValue(), "ba41c3d980ca642df4fd2b6ace0b52b89e3eae01");
  // The order the texts come in does not matter.
  EXPECT_EQ(PXSignature::signature({"device-1", "tollan 2.1.4", "iPhone 6"}),
            "ba41c3d980ca642df4fd2b6ace0b52b89e3eae01");
  // Upper case sorts before lower case: "ABC123iPhone 6tollan 2.1.4".
  EXPECT_EQ(PXSignature::signature({"tollan 2.1.4", "iPhone 6", "ABC123"}),
            "1c84e38645216ff1f079d3fcebe8e356a02ab460");
}

TEST_F(PXSignatureTest, SimulatorDevice) {
  env_.restartContext();
  PXSystemService::install({"x86_64", "iPhone OS", "8.4", 320});
  PXLiteStorage::sharedInstance().setUdid("0F3C-88");
  // "0F3C-88iPhone Simulatortollan 2.1.4"
  EXPECT_EQ(PXSignature::headerValue(), "d8aebf5f6f0f222d736b00dae15937b78c4c8ccc");
}

TEST_F(PXSignatureTest, WithoutADeviceIdThereIsNoHeaderAndAnEmptyOneSignsNothing) {
  EXPECT_FALSE(PXSignature::signArray().has_value());
  EXPECT_FALSE(PXSignature::headerValue().has_value());
  for (const char* udid : {"", " \n\t"}) {
    SCOPED_TRACE(udid);
    PXLiteStorage::sharedInstance().setUdid(udid);
    EXPECT_FALSE(PXSignature::signArray().has_value());
    EXPECT_EQ(PXSignature::headerValue(), kDigestOfNothing);
  }
  EXPECT_EQ(PXSignature::signature({}), kDigestOfNothing);
}

TEST_F(PXSignatureTest, OrdersByUtf16UnitsNotUtf8Bytes) {
  // By UTF-8 bytes U+FF21 (EF BC A1) comes before U+1F600 (F0 9F 98 80); by
  // UTF-16 units it comes after (FF21 > D83D): "\U0001F600\uFF21".
  const std::string fullwidthA = "\uFF21";
  const std::string smile = "\U0001F600";
  EXPECT_EQ(PXSignature::signature({fullwidthA, smile}), PXSignature::signature({smile + fullwidthA}));
}

}  // namespace
