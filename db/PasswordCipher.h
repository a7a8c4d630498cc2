#pragma once
// The cipher of stored passwords (session files and saved logons): DES in ECB mode
// over the password bytes, zero-padded to whole 8-byte blocks, written as lower-case
// hex. The key is the first 8 characters of the upper-case hex MD5 of a pass phrase.
// The pass phrase is an application setting (config.ini, [Security] PassPhrase) with
// a built-in default, so stored files stay readable across installs that keep it.
#include <string>
#include <string_view>

namespace tabuvert {

class TPasswordCipher {
public:
  static constexpr const char *DefaultPassPhrase = "tbv25";
  static constexpr const char *ConfigSection = "Security";
  static constexpr const char *ConfigKey = "PassPhrase";

  explicit TPasswordCipher(std::string_view passPhrase);

  // Enciphers the UTF-8 bytes of clear. The empty text gives the empty text.
  // Raises "Error: the last char is NULL char." when clear ends with a zero byte,
  // since the zero padding could not be told from it.
  std::string Encrypt(std::string_view clear) const;
  // Reads hex digits in pairs (either case), deciphers and drops trailing zero bytes.
  // Raises "Error: not a Hex String" when the text is not whole blocks of hex digits.
  std::string Decrypt(std::string_view hex) const;

  // The pass phrase in config.ini, or the default when the file, key or value is missing.
  static std::string ConfiguredPassPhrase();

private:
  unsigned char key_[8];
};

// Enciphers / deciphers with the configured pass phrase.
std::string EncryptPassword(std::string_view clear);
std::string DecryptPassword(std::string_view hex);

} // namespace tabuvert
