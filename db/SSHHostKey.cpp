/*
 * Decides whether an SSH session may go on, by letting libssh compare the server's key with the
 * known_hosts entries. CheckHostKey returns normally for a key that is already stored, or that has
 * just been confirmed and stored; the other outcomes throw through Fail. The private helpers
 * produce what the question, the refusals and the log say: fingerprint, type, length and the keys
 * the file already holds. The length is read from the base64 form of the key, so the small blob
 * reader here serves both these texts and PublicKeyBits.
 */
#include "db/SSHHostKey.h"

#include <libssh/libssh.h>

#include <cassert>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "base/Log.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"

namespace tabuvert {

namespace {

// CheckHostKey relies on this not returning: its changed-key case ends in Fail without a break,
// and going on from there would reach the path that lets an unknown key be confirmed.
[[noreturn]] void Fail(const std::string &message) { throw Error(message, ErrorKind::Connect); }

// Owners of what libssh hands out: a key, a key digest and a text, each freed by the
// matching libssh call.
struct KeyDeleter {
  void operator()(ssh_key k) const { ssh_key_free(k); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyDeleter>;

struct HashDeleter {
  void operator()(unsigned char *hash) const { ssh_clean_pubkey_hash(&hash); }
};
using HashPtr = std::unique_ptr<unsigned char, HashDeleter>;

struct TextDeleter {
  void operator()(char *text) const { ssh_string_free_char(text); }
};
using TextPtr = std::unique_ptr<char, TextDeleter>;

// Collects six bits per character and hands out a byte once eight are there, so "TWFu" gives 4D 61
// 6E. '=' ends the text; any other character outside the alphabet, a line break included, makes
// the whole result empty.
std::vector<uint8_t> DecodeBase64(const std::string &text) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    int v;
    if (ch >= 'A' && ch <= 'Z')
      v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z')
      v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9')
      v = ch - '0' + 52;
    else if (ch == '+')
      v = 62;
    else if (ch == '/')
      v = 63;
    else if (ch == '=')
      break;
    else
      return {};
    // Old bits may shift out at the top of acc: no more than 6 unread bits stay between
    // characters, and the cast to uint8_t drops what lies above the byte.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  return out;
}

// Reads one length-prefixed field of a key blob; false when the blob is short.
bool NextField(const std::vector<uint8_t> &blob, size_t &pos, const uint8_t *&data, size_t &len) {
  // pos never passes blob.size(), so the subtraction can not wrap. Comparing len with the
  // remainder, instead of adding it to pos, keeps a huge length from overflowing. data points into
  // blob and is valid only as long as blob is.
  if (blob.size() - pos < 4) return false;
  len = size_t(blob[pos]) << 24 | size_t(blob[pos + 1]) << 16 | size_t(blob[pos + 2]) << 8 | blob[pos + 3];
  pos += 4;
  if (blob.size() - pos < len) return false;
  data = blob.data() + pos;
  pos += len;
  return true;
}

// Counts from the highest set bit, as the leading zero bytes only keep the number positive. A
// 257-byte field starting with 00 and then 80 or more leaves 256 bytes: 255 * 8 + 8 = 2048 bits.
int MpintBits(const uint8_t *data, size_t len) {
  while (len > 0 && *data == 0)
    ++data, --len;
  if (len == 0) return 0;
  int top = 0;
  for (uint8_t b = *data; b; b >>= 1)
    ++top;
  return int((len - 1) * 8) + top;
}

std::string Fingerprint(ssh_key key) {
  if (!key) return "(unknown)";
  unsigned char *rawHash = nullptr;
  size_t len = 0;
  int rc = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &rawHash, &len);
  // Takes the buffer over before rc is looked at, so it is freed on the failure path too;
  // unique_ptr does not call its deleter for null.
  HashPtr hash(rawHash);
  if (rc != SSH_OK) return "(unknown)";
  TextPtr text(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash.get(), len));
  return text ? text.get() : "(unknown)";
}

// Goes through the base64 export so that PublicKeyBits is the one place that works out lengths; a
// failed export gives 0.
int KeyBits(ssh_key key) {
  char *raw = nullptr;
  int rc = ssh_pki_export_pubkey_base64(key, &raw);
  TextPtr b64(raw);
  if (rc != SSH_OK) return 0;
  return PublicKeyBits(b64.get());
}

std::string KeyType(ssh_key key) {
  const char *t = key ? ssh_key_type_to_char(ssh_key_type(key)) : nullptr;
  return t ? t : "unknown";
}

// "fingerprint (type)" of each key that the known_hosts file holds for the name
// in plain (not hashed) lines, joined by " and ".
std::string StoredKeys(const std::string &path, const std::string &name) {
  std::string result;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string hosts, type, blob;
    if (!(fields >> hosts >> type >> blob) || hosts.empty() || hosts[0] == '#' || hosts[0] == '@') continue;
    bool match = false;
    // The comparison is exact and case-sensitive, so name must have the form KnownHostsName gives;
    // patterns such as "*" are not expanded.
    for (const std::string &h : Split(hosts, ','))
      match |= h == name;
    if (!match) continue;
    ssh_key raw = nullptr;
    // A line with an unreadable key is left out. The result only feeds the refusal text, so this
    // does not affect the decision.
    if (ssh_pki_import_pubkey_base64(blob.c_str(), ssh_key_type_from_name(type.c_str()), &raw) != SSH_OK) continue;
    KeyPtr key(raw);
    if (!result.empty()) result += " and ";
    result += Fingerprint(key.get()) + " (" + type + ")";
  }
  return result;
}

} // namespace

std::string KnownHostsName(const std::string &host, int port) {
  return port == 22 ? host : "[" + host + "]:" + std::to_string(port);
}

std::string HostKeyQuestion(const std::string &fingerprint, int bits) {
  return "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: " +
         fingerprint + ".\r\n" + "Key length: " + std::to_string(bits) + " bits.\r\n" +
         "Are you sure you want to continue connecting?";
}

// The type comes from the first field inside the blob. Text that is not base64 arrives as an empty
// blob and ends in 0 at the first NextField.
int PublicKeyBits(const std::string &base64Blob) {
  const std::vector<uint8_t> blob = DecodeBase64(base64Blob);
  size_t pos = 0;
  const uint8_t *data = nullptr;
  size_t len = 0;
  if (!NextField(blob, pos, data, len)) return 0;
  const std::string type(reinterpret_cast<const char *>(data), len);
  if (type == "ssh-rsa" || type == "ssh-dss") {
    // RSA: e, then n. DSA: p first.
    if (!NextField(blob, pos, data, len)) return 0;
    if (type == "ssh-dss") return MpintBits(data, len);
    if (!NextField(blob, pos, data, len)) return 0;
    return MpintBits(data, len);
  }
  // From here on the type name alone fixes the size, and the rest of the blob is not read.
  if (type == "ssh-ed25519" || type == "sk-ssh-ed25519@openssh.com") return 256;
  if (type == "ecdsa-sha2-nistp256" || type == "sk-ecdsa-sha2-nistp256@openssh.com") return 256;
  if (type == "ecdsa-sha2-nistp384") return 384;
  if (type == "ecdsa-sha2-nistp521") return 521;
  return 0;
}

// The session must already be set to use the known_hosts file: libssh looks up and stores the key
// by the session's own options, while knownHostsPath serves the messages and StoredKeys.
void CheckHostKey(ssh_session_struct *session, const std::string &host, int port, const std::string &knownHostsPath,
                  const THostKeyConfirm &confirm) {
  assert(session != nullptr);
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK)
    Fail("Can not read the SSH host key of " + KnownHostsName(host, port) + ": " + ssh_get_error(session));
  KeyPtr key(raw);
  const std::string name = KnownHostsName(host, port);
  const std::string fingerprint = Fingerprint(key.get());
  const std::string described =
      fingerprint + " (" + KeyType(key.get()) + ", " + std::to_string(KeyBits(key.get())) + " bits)";

  switch (ssh_session_is_known_server(session)) {
  case SSH_KNOWN_HOSTS_OK: return;
  case SSH_KNOWN_HOSTS_CHANGED:
  // The host is known, but by a key of another type. Treating that as unknown would turn a refusal
  // into a mere question.
  case SSH_KNOWN_HOSTS_OTHER: {
    std::string stored = StoredKeys(knownHostsPath, name);
    // StoredKeys finds nothing for hashed lines, although libssh matches them, so the message
    // needs a fallback.
    if (stored.empty()) stored = "another key";
    const std::string message = "WARNING: the SSH host key of " + name + " has changed. The server sent " + described +
                                ", but " + knownHostsPath + " holds " + stored +
                                ". The connection is refused: someone may be intercepting it, or the server's key "
                                "was replaced. If the change is expected, remove the old key of " +
                                name + " from that file and log on again.";
    GlobalLog().Warn(message);
    Fail(message);
  }
  case SSH_KNOWN_HOSTS_UNKNOWN:
  // A missing known_hosts file counts as an unknown host, not as an error, so a first connection
  // can still be confirmed.
  case SSH_KNOWN_HOSTS_NOT_FOUND: break;
  case SSH_KNOWN_HOSTS_ERROR:
  default:
    Fail("Can not check the SSH host key of " + name + " against " + knownHostsPath + ": " + ssh_get_error(session));
  }

  if (!confirm)
    Fail("The SSH host key of " + name + " is unknown: " + described +
         ". An unknown host key is not accepted without confirmation. To accept it, log on to this server once in "
         "the window and confirm the key, or add the server's key to " +
         knownHostsPath + " (after checking its fingerprint, e.g. with: ssh-keyscan -p " + std::to_string(port) + " " +
         host + ").");
  // The key type goes with the fingerprint, so the user can compare both with what the server's
  // administrator gives (ssh-keygen -lf prints the same pair).
  if (!confirm(HostKeyQuestion(fingerprint + " (" + KeyType(key.get()) + ")", KeyBits(key.get()))))
    Fail("The SSH host key of " + name + " (" + fingerprint + ") was not accepted.");
  // The user's consent is not enough by itself: if the key can not be stored, the connection is
  // refused.
  if (ssh_session_update_known_hosts(session) != SSH_OK)
    Fail("Can not store the SSH host key of " + name + " in " + knownHostsPath + ": " + ssh_get_error(session));
  GlobalLog().Info("SSH host key of " + name + " accepted and stored: " + described);
}

} // namespace tabuvert
