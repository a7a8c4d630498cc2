// Host-key texts: key sizes from key blobs, the confirmation question, known_hosts names.
#include <gtest/gtest.h>

#include <libssh/libssh.h>

#include "db/SSHHostKey.h"

using namespace tabuvert;

namespace {

std::string GeneratedBlob(ssh_keytypes_e type, int bits) {
  ssh_key key = nullptr;
  if (ssh_pki_generate(type, bits, &key) != SSH_OK) return {};
  char *b64 = nullptr;
  ssh_pki_export_pubkey_base64(key, &b64);
  std::string blob = b64 ? b64 : "";
  ssh_string_free_char(b64);
  ssh_key_free(key);
  return blob;
}

TEST(SshHostKey, KeyBitsFromBlobs) {
  struct Case {
    ssh_keytypes_e type;
    int bits;
    int expected;
  } cases[] = {
      {SSH_KEYTYPE_ED25519, 0, 256},      {SSH_KEYTYPE_ECDSA_P256, 256, 256}, {SSH_KEYTYPE_ECDSA_P384, 384, 384},
      {SSH_KEYTYPE_ECDSA_P521, 521, 521}, {SSH_KEYTYPE_RSA, 3072, 3072},
  };
  for (const Case &c : cases) {
    const std::string blob = GeneratedBlob(c.type, c.bits);
    ASSERT_FALSE(blob.empty()) << ssh_key_type_to_char(c.type);
    EXPECT_EQ(PublicKeyBits(blob), c.expected) << ssh_key_type_to_char(c.type);
  }
  // A modulus whose leading byte is small still counts its exact bits: here 1 + 8 bits.
  // Blob: "ssh-rsa", e = 0x010001, n = 0x00 0x01 0xff.
  const std::string smallRsa = "AAAAB3NzaC1yc2EAAAADAQABAAAAAwAB/w==";
  EXPECT_EQ(PublicKeyBits(smallRsa), 9);
  EXPECT_EQ(PublicKeyBits(""), 0);
  EXPECT_EQ(PublicKeyBits("not base64 !"), 0);
  EXPECT_EQ(PublicKeyBits("AAAAB3NzaC1yc2EAAAAD"), 0); // cut short
}

TEST(SshHostKey, QuestionAndNames) {
  EXPECT_EQ(HostKeyQuestion("SHA256:abc", 256), "The authenticity of server can not be verified.\r\n"
                                                "Fingerprint for the key received from server: SHA256:abc.\r\n"
                                                "Key length: 256 bits.\r\n"
                                                "Are you sure you want to continue connecting?");
  EXPECT_EQ(KnownHostsName("db.example.com", 22), "db.example.com");
  EXPECT_EQ(KnownHostsName("10.0.0.5", 2222), "[10.0.0.5]:2222");
}

} // namespace
