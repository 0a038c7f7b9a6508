#include "core/kit/QKDigest.h"

#include <gtest/gtest.h>

#include <string>

TEST(QKDigestTest, MatchesPublishedVectors) {
  struct Case {
    std::string input;
    const char* md5;
    const char* sha1;
  };
  const std::string million(1000000, 'a');
  const Case kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {million, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    EXPECT_EQ(QKDigest::md5Hex(c.input), c.md5);
    EXPECT_EQ(md5(c.input), c.md5);
    EXPECT_EQ(QKDigest::sha1Hex(c.input), c.sha1);
  }
}

TEST(QKDigestTest, IncrementalUpdatesEqualOneShot) {
  QKDigest sha1(QKDigest::Kind::kSHA1);
  sha1.update("ab");
  sha1.update("");
  sha1.update("c");
  EXPECT_EQ(QKHexString(sha1.finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(QKDigestTest, MD5StringIsUpperCaseAndStopsAtZeroByte) {
  EXPECT_EQ(qk_MD5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(qk_MD5String(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");
  // UTF-8 bytes of the text.
  EXPECT_EQ(qk_MD5String("汉"), QKHexString(QKDigest::digest(QKDigest::Kind::kMD5, "\xE6\xB1\x89"), true));
  EXPECT_EQ(qk_MD5String("x").size(), 32u);
}

TEST(QKDigestTest, HexStringOfEveryByteValue) {
  EXPECT_EQ(QKHexString(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
  EXPECT_EQ(QKHexString(std::string("\x00\x0f\xa0\xff", 4), true), "000FA0FF");
  EXPECT_EQ(QKHexString(""), "");
}
