// The test sshd answers as the scripts promise: its host key is in the given known_hosts file,
// the test user logs on with a password, and TCP forwarding reaches the test MariaDB.
#include <libssh/libssh.h>

#include <memory>
#include <string>

#include "support/TestServers.h"

using namespace tabuvert::test;

namespace {

// Logs on to the test SSH server through libssh and finally reaches MariaDB through a forwarded
// channel. Connect returns a configured session whose deleter disconnects it if it is still
// connected and then frees it. The tests continue from there in the order the protocol needs:
// connection first, then the password, then the channel.
struct SessionDeleter {
  void operator()(ssh_session s) const {
    if (ssh_is_connected(s)) ssh_disconnect(s);
    ssh_free(s);
  }
};
using Session = std::unique_ptr<ssh_session_struct, SessionDeleter>;

// Options are set before ssh_connect because it reads them. A failed connection is recorded, but
// the session is still returned, so callers must check it before going on.
Session Connect(const SshServer &server) {
  Session session(ssh_new());
  long timeout = 20;
  unsigned port = server.port;
  ssh_options_set(session.get(), SSH_OPTIONS_HOST, server.host.c_str());
  ssh_options_set(session.get(), SSH_OPTIONS_PORT, &port);
  ssh_options_set(session.get(), SSH_OPTIONS_USER, server.user.c_str());
  ssh_options_set(session.get(), SSH_OPTIONS_TIMEOUT, &timeout);
  if (!server.knownHosts.empty()) ssh_options_set(session.get(), SSH_OPTIONS_KNOWNHOSTS, server.knownHosts.c_str());
  EXPECT_EQ(ssh_connect(session.get()), SSH_OK) << ssh_get_error(session.get());
  return session;
}

} // namespace

TEST(TestSshd, HostKeyIsKnownAndPasswordLoginWorks) {
  TV_REQUIRE_SSH(server);
  ASSERT_FALSE(server.knownHosts.empty()) << "TV_SSH_KNOWN_HOSTS not set";
  Session session = Connect(server);
  ASSERT_TRUE(ssh_is_connected(session.get()));
  EXPECT_EQ(ssh_session_is_known_server(session.get()), SSH_KNOWN_HOSTS_OK);
  EXPECT_EQ(ssh_userauth_password(session.get(), nullptr, server.password.c_str()), SSH_AUTH_SUCCESS)
      << ssh_get_error(session.get());
}

TEST(TestSshd, RefusesAWrongPassword) {
  TV_REQUIRE_SSH(server);
  Session session = Connect(server);
  ASSERT_TRUE(ssh_is_connected(session.get()));
  EXPECT_NE(ssh_userauth_password(session.get(), nullptr, (server.password + "x").c_str()), SSH_AUTH_SUCCESS);
}

TEST(TestSshd, ForwardsTcpToTheTestMariaDB) {
  TV_REQUIRE_SSH(server);
  TV_REQUIRE_MYSQL(mysql);
  Session session = Connect(server);
  ASSERT_EQ(ssh_userauth_password(session.get(), nullptr, server.password.c_str()), SSH_AUTH_SUCCESS);
  ssh_channel channel = ssh_channel_new(session.get());
  ASSERT_NE(channel, nullptr);
  // The target address is resolved on the sshd's side. The last two arguments only state an origin
  // for the connection; nothing has to listen on port 5555.
  ASSERT_EQ(ssh_channel_open_forward(channel, mysql.host.c_str(), static_cast<int>(mysql.port), "127.0.0.1", 5555),
            SSH_OK)
      << ssh_get_error(session.get());
  // The server speaks first: a handshake packet whose payload starts with protocol version 10.
  char buffer[256];
  int n = ssh_channel_read_timeout(channel, buffer, sizeof buffer, 0, 10000);
  ssh_channel_close(channel);
  ssh_channel_free(channel);
  // A packet starts with three length bytes and a sequence number, so the payload begins at index
  // 4 and the version text at 5. More than 5 bytes must have arrived before either is read.
  ASSERT_GT(n, 5);
  EXPECT_EQ(buffer[4], 10);
  EXPECT_NE(std::string(buffer + 5, static_cast<size_t>(n - 5)).find("MariaDB"), std::string::npos);
}
