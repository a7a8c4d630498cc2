#include <gtest/gtest.h>

#include "LogonTestEnv.h"
#include "db/PasswordCipher.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"

using namespace tabuvert;

namespace {
// Reference values made with an independent DES implementation:
// key = ASCII of the first 8 upper-case hex digits of MD5(pass phrase), ECB, zero padding.
struct KnownAnswer {
  const char *phrase;
  const char *clear;
  const char *hex;
};
const KnownAnswer kAnswers[] = {
    {"tbv25", "secret", "f7200b6b0a8a5c55"},
    {"tbv25", "exactly8", "5903589cbb171b3b"}, // a whole block gets no padding block
    {"tbv25", "a", "ca1867c56037b9ea"},
    {"tbv25", "p\xC3\xA4ss w\xC3\xB6rd!", "f681a823be8986e921b960394510b561"}, // UTF-8 bytes kept
    {"Qx7rM", "secret", "7312e9093238eb1d"},
    {"Qx7rM", "p\xC3\xA4ss w\xC3\xB6rd!", "d6f354ac833a7bb24aea6724550d1860"},
};

class PasswordCipherTest : public test::AppDataTest {};
} // namespace

TEST(PasswordCipher, KnownAnswersBothWays) {
  for (const auto &k : kAnswers) {
    TPasswordCipher c(k.phrase);
    EXPECT_EQ(c.Encrypt(k.clear), k.hex) << k.phrase << " " << k.clear;
    EXPECT_EQ(c.Decrypt(k.hex), k.clear) << k.phrase << " " << k.hex;
  }
  TPasswordCipher c("tbv25");
  EXPECT_EQ(c.Decrypt("F7200B6B0A8A5C55"), "secret"); // either case reads
  EXPECT_EQ(c.Encrypt(""), "");
  EXPECT_EQ(c.Decrypt(""), "");
  // Inner zero bytes survive; only the padding is removed.
  std::string inner("a\0b", 3);
  EXPECT_EQ(c.Decrypt(c.Encrypt(inner)), inner);
}

TEST(PasswordCipher, ErrorTexts) {
  TPasswordCipher c("tbv25");
  const char *notHex[] = {"f7200b6b0a8a5c5g", "f7200b6b0a8a5c5", "f7200b6b", "xyz", "f7200b6b0a8a5c55 "};
  for (const char *h : notHex) {
    try {
      c.Decrypt(h);
      ADD_FAILURE() << "no error for " << h;
    } catch (const Error &e) {
      EXPECT_STREQ(e.what(), "Error: not a Hex String") << h;
    }
  }
  try {
    c.Encrypt(std::string("abc\0", 4));
    ADD_FAILURE() << "no error for a trailing zero character";
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
}

TEST_F(PasswordCipherTest, PassPhraseComesFromConfigIni) {
  EXPECT_EQ(TPasswordCipher::ConfiguredPassPhrase(), "tbv25"); // no config.ini
  EXPECT_EQ(EncryptPassword("secret"), "f7200b6b0a8a5c55");
  WriteFileText(ConfigIniPath(), "[Security]\r\nPassPhrase=\r\n");
  EXPECT_EQ(TPasswordCipher::ConfiguredPassPhrase(), "tbv25"); // empty value: the default
  WriteFileText(ConfigIniPath(), "[DBRead]\r\nReadBuffer=50\r\n[Security]\r\nPassPhrase=Qx7rM\r\n");
  EXPECT_EQ(EncryptPassword("secret"), "7312e9093238eb1d");
  EXPECT_EQ(DecryptPassword("7312e9093238eb1d"), "secret");
}
