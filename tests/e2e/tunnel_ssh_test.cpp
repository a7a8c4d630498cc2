// A session whose MySQL logon goes through an SSH tunnel (the test sshd forwarding to the
// test MariaDB), run by the tabuvert program: the table arrives through the tunnel; an SSH
// host key that is not known is refused, unattended, with a message that says how to accept it.
#include <filesystem>

#include "E2eFixture.h"

using namespace tabuvert;
using namespace tabuvert::test;

namespace {

class E2eTunnel : public E2eTest {
protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TV_REQUIRE_SSH(server);
    ssh = server;
    ASSERT_FALSE(ssh.knownHosts.empty()) << "the test sshd gives no known_hosts file";
    std::filesystem::create_directories(config.File("Tabuvert"));
    std::filesystem::copy_file(ssh.knownHosts, KnownHosts(), std::filesystem::copy_options::overwrite_existing);
    CreateTargetTable("customers", "customers");
  }
  std::string KnownHosts() const { return config.File("Tabuvert/known_hosts"); }
  std::string TunnelLines() const {
    return "UseSSH=1\nSSHHost=" + ssh.host + "\nSSHPort=" + std::to_string(ssh.port) + "\nSSHUserName=" + ssh.user +
           "\nSSHPasswordEncrypted=1\nSSHPassword=" + Encipher(ssh.password) + "\n";
  }
  std::string Session() {
    return WriteSession("tunnel.uld", TableSession(Db(), "customers", "customers"), true, TunnelLines());
  }
  void ExpectNoSecret(const std::string &text) {
    EXPECT_EQ(text.find(ssh.password), std::string::npos);
    EXPECT_EQ(text.find(mysql.password), std::string::npos);
  }
  SshServer ssh;
};

TEST_F(E2eTunnel, TableArrivesThroughTheTunnel) {
  ExpectCopies(Session(), {{kCustomers, "select * from customers order by id", 2000}});
  ExpectNoSecret(ReadFileBytes(d.File("run.log")));
}

TEST_F(E2eTunnel, UnknownHostKeyIsRefusedUnattended) {
  WriteFileText(KnownHosts(), ""); // the server's key removed
  ToolRun r = RunSession(Session());
  EXPECT_EQ(r.exitCode, 2);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  const std::string &m = log[0];
  EXPECT_EQ(m.rfind("[error]\tCan not via ini login database " + Db() + ". At SSH connect: ", 0), 0u) << m;
  EXPECT_NE(m.find("[" + ssh.host + "]:" + std::to_string(ssh.port)), std::string::npos) << m; // the host
  EXPECT_NE(m.find("SHA256:"), std::string::npos) << m;                                        // its fingerprint
  EXPECT_NE(m.find(KnownHosts()), std::string::npos) << m;                                     // how to accept it
  ExpectNoSecret(ReadFileBytes(d.File("run.log")) + r.output);
  EXPECT_EQ(TargetCount("customers"), 0);
  EXPECT_EQ(ReadFileBytes(KnownHosts()), ""); // nothing accepted on its own
}

} // namespace
