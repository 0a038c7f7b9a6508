#include <gtest/gtest.h>

#include "core/kit/QKData.h"
#include "core/kit/QKDigest.h"

TEST(QKDataTest, JsonValueIsAnArrayOrDictionaryOnly) {
  EXPECT_EQ(QKData::qk_JSONValue(R"({"a":[1]})")->size(), 1u);
  EXPECT_TRUE(QKData::qk_JSONValue("[]")->isArray());
  for (const char* text : {"12", "\"t\"", "null", "", "{", "[1,]"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(QKData::qk_JSONValue(text), std::nullopt);
  }
}

TEST(QKDataTest, AesUsesTheFirstSixteenKeyBytesPaddedWithZeros) {
  // The published AES-128 block: key 00..0f, plain 00112233..ff. PKCS#7 adds a whole block.
  std::string key;
  for (int i = 0; i < 16; ++i) key.push_back(static_cast<char>(i));
  std::string block;
  for (int i = 0; i < 16; ++i) block.push_back(static_cast<char>(i * 0x11));
  const std::optional<std::string> encrypted = QKData::qk_AES256EncryptWithKey(block, key);
  ASSERT_TRUE(encrypted);
  ASSERT_EQ(encrypted->size(), 32u);
  EXPECT_EQ(QKHexString(encrypted->substr(0, 16)), "69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_EQ(QKData::qk_AES256DecryptWithKey(*encrypted, key), block);

  const std::string message = "13800138000 一路平安";
  EXPECT_EQ(QKData::qk_AES256EncryptWithKey(message, "0123456789abcdefIGNORED"),
            QKData::qk_AES256EncryptWithKey(message, "0123456789abcdefOTHER-TAIL-BYTES-BEYOND-32"));
  EXPECT_EQ(
      QKData::qk_AES256EncryptWithKey(message, "short"),
      QKData::qk_AES256EncryptWithKey(message, std::string("short\0\0\0\0\0\0\0\0\0\0\0", 16)));
  EXPECT_EQ(QKData::qk_AES256EncryptWithKey("", "k")->size(), 16u);

  const std::string sealed = *QKData::qk_AES256EncryptWithKey(message, "key");
  EXPECT_EQ(QKData::qk_AES256DecryptWithKey(sealed, "key"), message);
  EXPECT_EQ(QKData::qk_AES256DecryptWithKey(sealed.substr(0, 20), "key"),
            std::nullopt);  // Not whole blocks.
  EXPECT_EQ(QKData::qk_AES256DecryptWithKey(sealed, "other key"),
            std::nullopt);  // Padding does not check out.
}
