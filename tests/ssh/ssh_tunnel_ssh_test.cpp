// The SSH tunnel against the test sshd, forwarding to the test MariaDB.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <libssh/libssh.h>
#include <mysql.h>

#include <algorithm>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "db/SSHConnection.h"
#include "platform/Error.h"
#include "platform/KnownFolders.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"

using namespace tabuvert;

namespace {

// A listening socket on 127.0.0.1:port; -1 when the port is taken.
int Listen(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed bind and a failed listen both close the socket before returning -1, so a probe of a
  // taken port leaves no descriptor behind. On success the caller owns the descriptor.
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The first port of a run of `count` free ports (other test programs may use the default range).
int FreePortRun(int count) {
  std::mt19937 rng(std::random_device{}());
  for (int attempt = 0; attempt < 200; ++attempt) {
    // The base lies between 20000 and 49999. With base 30000 and a count of 20, ports 30000 to
    // 30019 are tried, and the first taken one leads to a new random base.
    int base = 20000 + int(rng() % 30000);
    bool ok = true;
    for (int p = base; p < base + count && ok; ++p) {
      int fd = Listen(p);
      ok = fd >= 0;
      // The probe is closed at once so that the caller can bind the port itself.
      if (fd >= 0) close(fd);
    }
    if (ok) return base;
  }
  throw std::runtime_error("no free port run");
}

// Tells whether something accepts connections on the loopback port; the connection is closed again
// without sending anything.
bool CanConnect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A file that does not exist gives an empty text, so a search in it simply finds nothing.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A connection to the test MariaDB through the local end of a tunnel.
std::unique_ptr<test::MysqlConnection> ConnectMysql(test::MysqlServer server, int port) {
  // The server is taken by value, so only this copy is redirected; user, password and database
  // stay those of the test server. The numeric address matters because the MySQL client library
  // takes "localhost" to mean the Unix socket, which would bypass the tunnel.
  server.host = "127.0.0.1";
  server.port = unsigned(port);
  return std::make_unique<test::MysqlConnection>(server, server.database);
}

// Sum of the lengths of a query's rows, streamed.
uint64_t StreamBytes(MYSQL *m, const std::string &sql, uint64_t *rows = nullptr) {
  if (mysql_query(m, sql.c_str()) != 0) throw std::runtime_error(mysql_error(m));
  // Rows are read from the socket as they are fetched instead of being stored first, so the data
  // keeps flowing through the tunnel during the loop.
  MYSQL_RES *res = mysql_use_result(m);
  uint64_t total = 0, count = 0;
  unsigned fields = mysql_num_fields(res);
  while (mysql_fetch_row(res)) {
    unsigned long *lengths = mysql_fetch_lengths(res);
    for (unsigned i = 0; i < fields; ++i)
      total += lengths[i];
    ++count;
  }
  // mysql_fetch_row returns null both at the end of the rows and on an error, so only the error
  // number tells a complete result from a broken connection.
  bool failed = mysql_errno(m) != 0;
  mysql_free_result(res);
  if (failed) throw std::runtime_error(mysql_error(m));
  if (rows) *rows = count;
  return total;
}

// A TCP relay from a local port to the sshd, so that a test can cut the SSH session.
class Relay {
public:
  // The listener is open before the thread starts and before the constructor returns, so a client
  // can connect right away and wait in the backlog until the thread accepts it.
  explicit Relay(int targetPort) : target_(targetPort) {
    port_ = FreePortRun(1);
    listener_ = Listen(port_);
    thread_ = std::thread([this] { Run(); });
  }
  // The thread uses the listener, so it is stopped and joined before the listener is closed.
  // Joining also keeps std::thread from ending the program, as it does when destroyed while
  // joinable.
  ~Relay() {
    Cut();
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }
  // Closes the relayed connection both ways.
  void Cut() { stop_ = true; }

private:
  // Serves a single connection: it waits for a client, connects to the target on loopback and
  // copies bytes both ways until either end closes or Cut() is called.
  void Run() {
    pollfd lp{listener_, POLLIN, 0};
    // The 50 ms timeout lets the thread notice stop_ even when no client ever connects.
    while (!stop_ && poll(&lp, 1, 50) <= 0) {
    }
    if (stop_) return;
    int a = accept(listener_, nullptr, nullptr);
    int b = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(target_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(b, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
      char buf[65536];
      while (!stop_) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // A timeout goes back to the loop condition, so a cut takes effect within about 50 ms on
        // an idle connection.
        if (poll(p, 2, 50) <= 0) continue;
        bool eof = false;
        for (int i = 0; i < 2 && !eof; ++i) {
          // Hang-ups and errors are handled like data: the read that follows returns zero or less
          // and ends the relay.
          if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          ssize_t n = read(p[i].fd, buf, sizeof buf);
          // 1 - i is the opposite end, so what is read from a goes to b and the reverse. A write
          // that does not take all n bytes also ends the relay, because the stream would otherwise
          // lose data.
          eof = n <= 0 || write(p[1 - i].fd, buf, size_t(n)) != n;
        }
        if (eof) break;
      }
    }
    close(a);
    close(b);
  }

  int target_, port_, listener_;
  // Set by the test's thread and read by the relay's thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs a tunnel to the test sshd with a configuration folder of its own for each test, so the
// known hosts start out empty and a test must either confirm the key or call TrustServer() first.
class SshTunnel : public ::testing::Test {
protected:
  void SetUp() override {
    TV_REQUIRE_SSH(ssh);
    TV_REQUIRE_MYSQL(mysql);
    ssh_ = ssh;
    mysql_ = mysql;
  }
  void TearDown() override {
    // No secret may reach the log.
    if (!ssh_.password.empty()) {
      // An empty password is left out of this check because searching for an empty text finds it
      // at position 0, which would fail the test.
      EXPECT_EQ(log_.Text().find(ssh_.password), std::string::npos);
    }
  }

  // No confirmation hook is set here, so the tunnel opens only if the server's key is already
  // stored or the test adds a hook. localPort is where the search for a free port starts.
  std::unique_ptr<TSSHConnection> NewTunnel(int localPort) {
    auto t = std::make_unique<TSSHConnection>();
    t->SetSSHHost(ssh_.host);
    t->SetSSHPort(int(ssh_.port));
    t->SetSSHUserName(ssh_.user);
    t->SetSSHPassword(ssh_.password);
    t->SetDestPort(int(mysql_.port));
    t->SetLocalPort(localPort);
    return t;
  }

  // Opens once with a confirming hook so that the server's key is stored.
  void TrustServer() {
    // The tunnel closes when t goes out of scope; what remains is the key in this test's known
    // hosts file, which later tunnels of the same test rely on.
    auto t = NewTunnel(FreePortRun(20));
    t->SetHostKeyConfirm([](const std::string &) { return true; });
    t->OpenTunnel();
  }

  // Expects opening to fail with a Connect error and to leave the tunnel closed, and returns the
  // message for closer checks. An unexpected success is recorded as a failure and gives an empty
  // text.
  std::string OpenError(TSSHConnection &t) {
    try {
      t.OpenTunnel();
    } catch (const Error &e) {
      EXPECT_EQ(e.kind(), ErrorKind::Connect);
      EXPECT_FALSE(t.IsOpen());
      return e.what();
    }
    ADD_FAILURE() << "OpenTunnel succeeded";
    return {};
  }

  test::SshServer ssh_;
  test::MysqlServer mysql_;
  test::TempConfigHome config_; // where the known hosts are stored
  test::LogCapture log_;
};

TEST(SshTunnelObject, NewObjectDefaults) {
  TSSHConnection t;
  EXPECT_EQ(t.LocalPort(), 4217);
  EXPECT_EQ(t.SSHPort(), 22);
  EXPECT_FALSE(t.IsOpen());
  t.CloseTunnel(); // harmless when nothing is open
  EXPECT_FALSE(t.IsOpen());
}

TEST_F(SshTunnel, FirstLogonConfirmsKeyThenMysqlRunsThroughTunnelAndNextLogonAsksNothing) {
  const int base = FreePortRun(20);
  auto t = NewTunnel(base);
  std::vector<std::string> questions;
  // Accepts every key and records the question, so the test can check both its wording and how
  // often it was asked.
  t->SetHostKeyConfirm([&](const std::string &q) {
    questions.push_back(q);
    return true;
  });
  t->OpenTunnel();
  ASSERT_TRUE(t->IsOpen());
  EXPECT_EQ(t->LocalPort(), base);
  ASSERT_EQ(questions.size(), 1u);
  // A SHA-256 hash has 256 bits, which take 43 base64 characters of 6 bits each when the padding
  // is left off.
  EXPECT_THAT(questions[0], ::testing::MatchesRegex("The authenticity of server can not be verified\\.\r\n"
                                                    "Fingerprint for the key received from server: "
                                                    "SHA256:[A-Za-z0-9+/]{43} \\([a-z0-9-]+\\)\\.\r\n"
                                                    "Key length: [0-9]+ bits\\.\r\n"
                                                    "Are you sure you want to continue connecting\\?"));
  EXPECT_NE(ReadFile(KnownHostsPath()).find("[" + ssh_.host + "]:" + std::to_string(ssh_.port)), std::string::npos);

  {
    // The inner block ends the MySQL connection before the tunnel is closed.
    auto m = ConnectMysql(mysql_, t->LocalPort());
    uint64_t rows = 0, expected = 0;
    for (int i = 1; i <= 100; ++i)
      expected += std::to_string(i).size() + 1000 + 200000;
    // Megabytes both ways: a long statement up, rows down.
    std::string sql = "SELECT seq, REPEAT('x', 1000), '" + std::string(200000, 'y') + "' FROM seq_1_to_100";
    // Each row holds the digits of seq, 1000 x's and 200000 y's. The digits of 1 to 100 add up to
    // 192, so the total is 100 * 201000 + 192 = 20100192 bytes.
    EXPECT_EQ(StreamBytes(m->Handle(), sql, &rows), expected);
    EXPECT_EQ(rows, 100u);
  }
  t->CloseTunnel();
  EXPECT_FALSE(t->IsOpen());
  EXPECT_FALSE(CanConnect(base));

  // The stored key now passes without asking, also with no hook at all.
  auto again = NewTunnel(base);
  // This tunnel has no hook, so it can open only because the key confirmed above was stored.
  again->OpenTunnel();
  EXPECT_TRUE(again->IsOpen());
  auto m = ConnectMysql(mysql_, again->LocalPort());
  EXPECT_EQ(m->Value("SELECT 1"), "1");
}

TEST_F(SshTunnel, CarriesManyConnectionsAtOnce) {
  TrustServer();
  auto t = NewTunnel(FreePortRun(20));
  t->OpenTunnel();
  std::vector<std::thread> threads;
  // Both vectors have their full size before the threads start, so each thread writes only its own
  // element and no lock is needed.
  std::vector<uint64_t> bytes(8, 0);
  std::vector<std::string> errors(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      try {
        auto m = ConnectMysql(mysql_, t->LocalPort());
        bytes[size_t(i)] = StreamBytes(m->Handle(), "SELECT REPEAT(CHAR(65 + seq % 26), 500) FROM seq_1_to_20000");
      } catch (const std::exception &e) {
        // An exception that leaves a thread's function ends the whole program, so its text is kept
        // for the main thread to check after the join.
        errors[size_t(i)] = e.what();
      }
    });
  for (auto &th : threads)
    th.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(errors[size_t(i)], "");
    // Each connection reads 20000 rows of 500 bytes, 10000000 bytes, while the other seven use the
    // same SSH session.
    EXPECT_EQ(bytes[size_t(i)], 20000u * 500);
  }
  EXPECT_TRUE(t->IsOpen());
}

TEST_F(SshTunnel, TakenPortsAreSkippedAndTheNextSearchStartsAtTheLastPort) {
  TrustServer();
  // Two ports to block plus the twenty that a search may try.
  const int base = FreePortRun(22);
  int blockA = Listen(base), blockB = Listen(base + 1);
  ASSERT_GE(blockA, 0);
  ASSERT_GE(blockB, 0);
  auto t = NewTunnel(base);
  t->OpenTunnel();
  // base and base + 1 are taken, so the third try succeeds.
  EXPECT_EQ(t->LocalPort(), base + 2);
  t->CloseTunnel();
  close(blockA);
  close(blockB);
  // The search starts at the port used last, not at the freed ones below it.
  t->OpenTunnel();
  EXPECT_EQ(t->LocalPort(), base + 2);
  EXPECT_TRUE(t->IsOpen());
}

TEST_F(SshTunnel, TwentyTakenPortsFailWithTheBindText) {
  TrustServer();
  // The run has one port more than is blocked: base to base + 19 are taken and base + 20 is free.
  // The failure therefore shows that the search gives up after twenty tries, not that it ran out
  // of free ports.
  const int base = FreePortRun(21);
  std::vector<int> blocks;
  for (int p = base; p < base + 20; ++p)
    blocks.push_back(Listen(p));
  auto t = NewTunnel(base);
  EXPECT_EQ(OpenError(*t), "Can not use SSH tunneling: bing listen port error.");
  for (int fd : blocks)
    close(fd);
  // A failed search leaves the port where it started, so a later attempt begins at base again.
  EXPECT_EQ(t->LocalPort(), base);
}

TEST_F(SshTunnel, WrongPasswordFailsWithoutShowingIt) {
  TrustServer();
  auto t = NewTunnel(FreePortRun(20));
  // The wrong password contains the right one, so the check in TearDown would also notice it in
  // the log.
  const std::string wrong = "Wr0ng-" + ssh_.password + "-pw";
  t->SetSSHPassword(wrong);
  const std::string message = OpenError(*t);
  EXPECT_NE(message.find("SSH logon to"), std::string::npos) << message;
  EXPECT_NE(message.find(ssh_.user), std::string::npos) << message;
  EXPECT_EQ(message.find(wrong), std::string::npos);
  EXPECT_EQ(log_.Text().find(wrong), std::string::npos);
}

// A logon that fails after the SSH connection was made, a forwarding the host refuses and a
// closed tunnel leave no socket of theirs open.
TEST_F(SshTunnel, FailuresAndClosingLeaveNoSocketOpen) {
  TrustServer(); // also lets the libraries open what they keep for the process
  // Taken after one complete open and close, so descriptors that the libraries keep for the
  // process do not count as leaks.
  const int before = test::OpenDescriptorCount();
  auto t = NewTunnel(FreePortRun(20));
  t->SetSSHPassword("Wr0ng-" + ssh_.password);
  EXPECT_NE(OpenError(*t).find("SSH logon to"), std::string::npos);
  // The tunnel object still exists here, so the failed logon itself must have released the socket,
  // not the destructor.
  EXPECT_EQ(test::OpenDescriptorCount(), before);

  t->SetSSHPassword(ssh_.password);
  t->SetDestPort(1); // nothing listens there on the SSH host
  // Opening succeeds although the destination is dead, because the SSH host contacts it only when
  // a client connects to the local port.
  t->OpenTunnel();
  EXPECT_THROW(ConnectMysql(mysql_, t->LocalPort()), std::runtime_error);
  t->SetDestPort(int(mysql_.port));
  t->OpenTunnel(); // closes the first tunnel
  {
    auto m = ConnectMysql(mysql_, t->LocalPort());
    EXPECT_EQ(m->Value("SELECT 5"), "5");
  }
  t->CloseTunnel();
  EXPECT_EQ(test::OpenDescriptorCount(), before);
}

TEST_F(SshTunnel, UnknownKeyIsRefusedWithoutConfirmationAndWhenDeclined) {
  // TrustServer() is not called here, so the server's key is unknown.
  auto t = NewTunnel(FreePortRun(20));
  const std::string unattended = OpenError(*t);
  const std::string name = "[" + ssh_.host + "]:" + std::to_string(ssh_.port);
  EXPECT_NE(unattended.find(name), std::string::npos) << unattended;
  EXPECT_NE(unattended.find("SHA256:"), std::string::npos) << unattended;
  EXPECT_NE(unattended.find(KnownHostsPath()), std::string::npos) << unattended;
  EXPECT_NE(unattended.find("log on to this server once in the window"), std::string::npos) << unattended;

  int asked = 0;
  // The comma expression counts the call and then declines the key.
  t->SetHostKeyConfirm([&](const std::string &) { return ++asked, false; });
  EXPECT_NE(OpenError(*t).find("was not accepted"), std::string::npos);
  EXPECT_EQ(asked, 1);
  // A declined key must not be stored, or the next logon would accept it without asking.
  EXPECT_EQ(ReadFile(KnownHostsPath()).find(name), std::string::npos);

  // The process-wide hook answers for objects without their own.
  TSSHConnection::SetDefaultHostKeyConfirm([&](const std::string &) { return ++asked, true; });
  // A new object is needed because t has a hook of its own that declines.
  auto u = NewTunnel(FreePortRun(20));
  u->OpenTunnel();
  // The hook is shared by the whole process and refers to the local variable asked, so it has to
  // be removed before this test ends or a later test could call it with a dangling reference.
  TSSHConnection::SetDefaultHostKeyConfirm(nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(u->IsOpen());
}

TEST_F(SshTunnel, ChangedKeyIsRefusedNamingBothFingerprints) {
  TrustServer();
  // Replace the stored key by another key of the same type.
  std::string line = ReadFile(KnownHostsPath());
  // A known hosts line holds the host name, the key type and the key in base64, separated by
  // blanks.
  std::istringstream fields(line);
  std::string host, type, blob;
  fields >> host >> type >> blob;
  ssh_key other = nullptr;
  enum ssh_keytypes_e kt = ssh_key_type_from_name(type.c_str());
  // The new key must have the stored type, since libssh reports a host known only by another key
  // type differently from a changed key. The size follows the type: 2048 bits for RSA, and the
  // curve size for the P-384 and P-521 keys.
  ASSERT_EQ(ssh_pki_generate(kt,
                             kt == SSH_KEYTYPE_RSA ? 2048
                                                   : (kt == SSH_KEYTYPE_ECDSA_P384   ? 384
                                                      : kt == SSH_KEYTYPE_ECDSA_P521 ? 521
                                                                                     : 256),
                             &other),
            SSH_OK);
  char *otherBlob = nullptr;
  ASSERT_EQ(ssh_pki_export_pubkey_base64(other, &otherBlob), SSH_OK);
  unsigned char *hash = nullptr;
  size_t hashLen = 0;
  ssh_get_publickey_hash(other, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen);
  char *otherFp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
  // The fingerprint of the replacement key, which is the stored one from the tunnel's point of
  // view once the file is rewritten.
  const std::string storedFingerprint = otherFp;
  ssh_string_free_char(otherFp);
  ssh_clean_pubkey_hash(&hash);
  ssh_key_free(other);
  // Opening the stream truncates the file, so the replacement is its only entry. The temporary is
  // destroyed at the end of the statement, which writes the line to disk before the tunnel reads
  // it.
  std::ofstream(KnownHostsPath()) << host << " " << type << " " << otherBlob << "\n";
  ssh_string_free_char(otherBlob);

  auto t = NewTunnel(FreePortRun(20));
  int asked = 0;
  // This hook would accept the key, so the refusal below cannot come from a declined question.
  t->SetHostKeyConfirm([&](const std::string &) { return ++asked, true; });
  const std::string message = OpenError(*t);
  EXPECT_EQ(asked, 0); // never offered for confirmation
  EXPECT_NE(message.find("has changed"), std::string::npos) << message;
  EXPECT_NE(message.find(host), std::string::npos) << message;
  EXPECT_NE(message.find(storedFingerprint), std::string::npos) << message;
  // The server's fingerprint and the stored one.
  const size_t first = message.find("SHA256:");
  // A second fingerprint must follow the first, so the user can compare the stored key with the
  // one received.
  EXPECT_NE(message.find("SHA256:", first + 1), std::string::npos) << message;
  EXPECT_NE(log_.Text().find("has changed"), std::string::npos);
}

TEST_F(SshTunnel, RefusedDestinationClosesOnlyThatConnection) {
  TrustServer();
  auto t = NewTunnel(FreePortRun(20));
  t->SetDestPort(1); // nothing listens there on the SSH host
  t->OpenTunnel();
  // The local port accepts the client, but the forwarding fails, so the MySQL logon ends with an
  // error while the tunnel itself stays open.
  EXPECT_THROW(ConnectMysql(mysql_, t->LocalPort()), std::runtime_error);
  EXPECT_TRUE(t->IsOpen());
  // The forwarding thread's report reaches the log on this thread.
  EXPECT_NE(log_.Text().find("SSH tunnel: forwarding to " + ssh_.host + ":1 failed"), std::string::npos) << log_.Text();
  // The same object opens again for the right port.
  t->SetDestPort(int(mysql_.port));
  t->OpenTunnel();
  EXPECT_EQ(ConnectMysql(mysql_, t->LocalPort())->Value("SELECT 2"), "2");
}

} // namespace

namespace {

TEST_F(SshTunnel, BrokenSessionClosesTheTunnelAndItsConnections) {
  // Declared first and so destroyed last, after the tunnel and the MySQL connection that run
  // through it.
  Relay relay(int(ssh_.port));
  auto t = NewTunnel(FreePortRun(20));
  t->SetSSHPort(relay.Port());
  // Known hosts are named by host and port, so the relay's port makes the server unknown again.
  // The hook confirms it here, since the relay takes only one connection and a separate trusting
  // logon would use that up.
  t->SetHostKeyConfirm([](const std::string &) { return true; });
  t->OpenTunnel();
  auto m = ConnectMysql(mysql_, t->LocalPort());
  EXPECT_EQ(m->Value("SELECT 3"), "3");

  relay.Cut();
  // The tunnel notices the break on its own thread, so the test polls for it, for at most 100 * 50
  // ms = 5 seconds.
  for (int i = 0; i < 100 && t->IsOpen(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(t->IsOpen());
  EXPECT_THROW(m->Value("SELECT 4"), std::runtime_error); // the forwarded connection was closed
  EXPECT_FALSE(CanConnect(t->LocalPort()));               // and so was the listener
  EXPECT_NE(log_.Text().find("SSH tunnel closed"), std::string::npos) << log_.Text();
  // Closing a tunnel that has already closed itself must do no harm.
  t->CloseTunnel();
}

} // namespace
