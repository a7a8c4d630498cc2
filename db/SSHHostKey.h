#pragma once
// Host-key check of an SSH session against an OpenSSH known_hosts file, and the
// texts that describe a key (fingerprints as OpenSSH prints them: "SHA256:" +
// unpadded base64 of the SHA-256 digest of the key blob).
#include <string>

#include "db/SSHConnection.h"

struct ssh_session_struct;

namespace tabuvert {

// The name a known_hosts line gives the host: "host" on port 22, else "[host]:port".
std::string KnownHostsName(const std::string &host, int port);

// The confirmation question for an unknown key.
std::string HostKeyQuestion(const std::string &fingerprint, int bits);

// The size in bits of a public key given as its base64 blob (as in a known_hosts
// line): RSA modulus, DSA prime, ECDSA curve, Ed25519 256; 0 when unreadable.
int PublicKeyBits(const std::string &base64Blob);

// Checks the server key of a connected session. A stored matching key passes;
// an unknown one is shown to confirm (stored when accepted, refused when not or
// when confirm is empty); a key that differs from the stored one is refused.
// Refusals raise Error (kind Connect) whose text names the host and fingerprints.
void CheckHostKey(ssh_session_struct *session, const std::string &host, int port, const std::string &knownHostsPath,
                  const THostKeyConfirm &confirm);

} // namespace tabuvert
