/*
 * Turns passwords into hex text and back with a DES key derived from a pass phrase. The
 * constructor fixes the key; Encrypt and Decrypt only read it, so one object can serve many calls.
 * The free functions at the end look up the configured phrase and build a new cipher on each call.
 * Text must be read back under the phrase it was written with.
 */
#include "db/PasswordCipher.h"

#include <cstring>
#include <nettle/des.h>
#include <nettle/md5.h>

#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/KnownFolders.h"

namespace tabuvert {

namespace {
const char *const kHexLower = "0123456789abcdef";
const char *const kHexUpper = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Wipes key schedules and clear buffers before they are released.
void Wipe(void *p, size_t n) {
  // Writing through volatile keeps the compiler from dropping these stores as dead, since the
  // buffer is not read again.
  volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
  while (n--)
    *v++ = 0;
}
} // namespace

TPasswordCipher::TPasswordCipher(std::string_view passPhrase) {
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, passPhrase.size(), reinterpret_cast<const uint8_t *>(passPhrase.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof digest, digest);
  // The key bytes are the characters of the upper-case hex digest, not the digest itself.
  for (int i = 0; i < 4; ++i) {
    // High nibble first: digest byte 0x3F gives '3' then 'F', so four bytes fill all eight of
    // key_. Lower-case letters would make a different key.
    key_[2 * i] = static_cast<unsigned char>(kHexUpper[digest[i] >> 4]);
    key_[2 * i + 1] = static_cast<unsigned char>(kHexUpper[digest[i] & 15]);
  }
  Wipe(digest, sizeof digest);
}

std::string TPasswordCipher::Encrypt(std::string_view clear) const {
  if (clear.empty()) return std::string();
  if (clear.back() == '\0') throw Error("Error: the last char is NULL char.");
  std::string data(clear);
  // Rounds up to whole blocks: 5 bytes become 8, while 8 stay 8 and gain no padding.
  data.resize((data.size() + 7) / 8 * 8, '\0');
  des_ctx ctx;
  des_set_key(&ctx, key_); // parity bits are ignored; a hex-text key is never weak
  std::string out(data.size(), '\0');
  des_encrypt(&ctx, data.size(), reinterpret_cast<uint8_t *>(out.data()),
              reinterpret_cast<const uint8_t *>(data.data()));
  Wipe(&ctx, sizeof ctx);
  Wipe(data.data(), data.size());
  std::string hex;
  hex.reserve(out.size() * 2);
  // The bytes must be unsigned: a negative char would index before the start of kHexLower.
  for (unsigned char b : out) {
    hex += kHexLower[b >> 4];
    hex += kHexLower[b & 15];
  }
  return hex;
}

std::string TPasswordCipher::Decrypt(std::string_view hex) const {
  // One 8-byte block is 16 digits. Empty text passes and comes back empty.
  if (hex.size() % 16 != 0) throw Error("Error: not a Hex String");
  std::string data(hex.size() / 2, '\0');
  for (size_t i = 0; i < data.size(); ++i) {
    int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw Error("Error: not a Hex String");
    data[i] = static_cast<char>(hi * 16 + lo);
  }
  des_ctx ctx;
  des_set_key(&ctx, key_);
  std::string clear(data.size(), '\0');
  des_decrypt(&ctx, data.size(), reinterpret_cast<uint8_t *>(clear.data()),
              reinterpret_cast<const uint8_t *>(data.data()));
  Wipe(&ctx, sizeof ctx);
  while (!clear.empty() && clear.back() == '\0')
    clear.pop_back();
  return clear;
}

std::string TPasswordCipher::ConfiguredPassPhrase() {
  std::string path = ConfigIniPath();
  if (!FileExists(path)) return DefaultPassPhrase;
  // A missing key reads as "", so the single empty test below covers it and a blank value.
  std::string phrase = IniFile(path).ReadString(ConfigSection, ConfigKey, "");
  return phrase.empty() ? std::string(DefaultPassPhrase) : phrase;
}

std::string EncryptPassword(std::string_view clear) {
  return TPasswordCipher(TPasswordCipher::ConfiguredPassPhrase()).Encrypt(clear);
}

std::string DecryptPassword(std::string_view hex) {
  return TPasswordCipher(TPasswordCipher::ConfiguredPassPhrase()).Decrypt(hex);
}

} // namespace tabuvert
