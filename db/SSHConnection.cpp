#include "db/SSHConnection.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "db/SSHHostKey.h"
#include "platform/Error.h"
#include "platform/KnownFolders.h"
#include "platform/WritableFile.h"

namespace tabuvert {

namespace {

std::mutex gDefaultConfirmLock;
THostKeyConfirm gDefaultConfirm;

THostKeyConfirm DefaultConfirm() {
  std::lock_guard<std::mutex> lock(gDefaultConfirmLock);
  return gDefaultConfirm;
}

[[noreturn]] void Fail(const std::string &message) { throw Error(message, ErrorKind::Connect); }

std::string ErrnoText(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf); // the GNU form returns the text
}

// Owners of libssh objects; each frees its object with the matching libssh call. A session
// is disconnected first when connected. Channels and events of a session go before it.
struct SessionDeleter {
  void operator()(ssh_session s) const {
    if (ssh_is_connected(s)) ssh_disconnect(s);
    ssh_free(s);
  }
};
using SessionPtr = std::unique_ptr<ssh_session_struct, SessionDeleter>;

struct EventDeleter {
  void operator()(ssh_event e) const { ssh_event_free(e); }
};
using EventPtr = std::unique_ptr<ssh_event_struct, EventDeleter>;

struct ChannelDeleter {
  void operator()(ssh_channel c) const { ssh_channel_free(c); }
};
using ChannelPtr = std::unique_ptr<ssh_channel_struct, ChannelDeleter>;

// A listening socket on 127.0.0.1:port, or none when the port is taken.
TFileHandle ListenOnLoopback(int port) {
  TFileHandle fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.Get() < 0) return {};
  int one = 1;
  // Lets a port whose last connections linger in TIME_WAIT be used again; a port
  // with a listening socket stays taken.
  setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd.Get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return {};
  if (listen(fd.Get(), SOMAXCONN) != 0) return {};
  return fd;
}

// A byte queue with a fixed capacity.
class TBuffer {
public:
  explicit TBuffer(size_t capacity) : data_(capacity) {}
  size_t Size() const { return end_ - begin_; }
  bool Empty() const { return begin_ == end_; }
  size_t Room() {
    if (begin_ == end_) begin_ = end_ = 0;
    if (end_ == data_.size() && begin_ > 0) {
      std::memmove(data_.data(), data_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    return data_.size() - end_;
  }
  char *Tail() { return data_.data() + end_; }
  void Added(size_t n) { end_ += n; }
  const char *Head() const { return data_.data() + begin_; }
  void Consumed(size_t n) { begin_ += n; }

private:
  std::vector<char> data_;
  size_t begin_ = 0, end_ = 0;
};

constexpr size_t kToClientCapacity = 512 * 1024;
constexpr size_t kToServerCapacity = 128 * 1024;

} // namespace

// Moves bytes between the accepted local connections and their SSH channels.
// Owns the SSH session, the listener and a wake-up event; once constructed, only
// the forwarding thread touches the session until the destructor has joined it.
class TSSHConnection::TForwarder {
public:
  TForwarder(SessionPtr session, TFileHandle listener, std::string destHost, int destPort, int localPort)
      : session_(std::move(session)), listener_(std::move(listener)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        destHost_(std::move(destHost)), destPort_(destPort), localPort_(localPort) {
    if (wake_.Get() < 0) Fail("Can not use SSH tunneling: " + ErrnoText(errno) + ".");
    ssh_set_blocking(session_.get(), 0);
    event_.reset(ssh_event_new());
    if (!event_ || ssh_event_add_session(event_.get(), session_.get()) != SSH_OK)
      Fail("Can not use SSH tunneling: can not watch the SSH session.");
    open_ = true;
    thread_ = std::thread([this] { Run(); });
  }

  ~TForwarder() {
    stop_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_.Get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    // The thread has freed every channel; the event goes next (a member declared after the
    // session), the session last.
    assert(conns_.empty());
    ssh_event_remove_session(event_.get(), session_.get());
  }

  bool IsOpen() const { return open_; }

  // Hands the forwarding thread's log messages to the caller's thread (the log is
  // not shared across threads).
  std::vector<std::pair<LogLevel, std::string>> TakeMessages() {
    std::lock_guard<std::mutex> lock(messagesLock_);
    return std::exchange(messages_, {});
  }

private:
  void Note(LogLevel level, std::string text) {
    std::lock_guard<std::mutex> lock(messagesLock_);
    if (messages_.size() < 1000) messages_.emplace_back(level, std::move(text));
  }

  // One forwarded connection: owns the accepted local socket and its channel, released
  // together by Release or the destructor (the channel's callbacks point into this object).
  struct TConn {
    TConn() = default;
    TConn(const TConn &) = delete;
    TConn &operator=(const TConn &) = delete;
    ~TConn() { Release(); }

    // Frees the channel (closed first when it was opened) and closes the local socket.
    void Release() {
      if (channel) {
        ssh_remove_channel_callbacks(channel.get(), &callbacks);
        if (!opening && ssh_channel_is_open(channel.get())) ssh_channel_close(channel.get());
        channel.reset();
      }
      fd.Reset();
    }

    TFileHandle fd;
    ChannelPtr channel;
    bool opening = true;
    std::chrono::steady_clock::time_point openStarted;
    TBuffer toClient{kToClientCapacity};
    TBuffer toServer{kToServerCapacity};
    bool channelPending = true; // the channel may hold unread data or news
    bool clientEof = false;     // the local side finished sending
    bool eofSent = false;       // ... and the channel was told so
    bool serverEof = false;     // the channel finished sending
    bool clientShut = false;    // ... and the local side was told so
    bool done = false;
    bool clientReadable = true;               // cleared when recv would block, set again by poll
    bool clientWritable = true;               // cleared when send would block, set again by poll
    ssh_channel_callbacks_struct callbacks{}; // registered on the channel once it exists
  };

  // Only a signal: the data stays in the channel's buffer until Pump reads it,
  // so the channel's window keeps the server from sending more than fits.
  static int OnChannelData(ssh_session, ssh_channel, void *, uint32_t, int, void *user) {
    static_cast<TConn *>(user)->channelPending = true;
    return 0;
  }
  static void OnChannelEvent(ssh_session, ssh_channel, void *user) {
    static_cast<TConn *>(user)->channelPending = true;
  }

  void Run() {
    std::vector<pollfd> fds;
    while (!stop_) {
      bool progress = false;
      for (auto &c : conns_)
        progress |= Pump(*c);
      if (!ssh_is_connected(session_.get())) {
        const char *why = ssh_get_error(session_.get());
        Note(LogLevel::Error, std::string("SSH tunnel closed: ") + (why && *why ? why : "the SSH session ended") + ".");
        break;
      }
      std::erase_if(conns_, [](const std::unique_ptr<TConn> &c) { return c->done; });
      bool pending = false;
      for (auto &c : conns_)
        pending |= c->channelPending && !c->opening && !c->serverEof && c->toClient.Room() > 0;
      if (progress || pending) continue;

      fds.clear();
      fds.push_back({wake_.Get(), POLLIN, 0});
      fds.push_back({listener_.Get(), POLLIN, 0});
      int flags = ssh_get_poll_flags(session_.get());
      fds.push_back({ssh_get_fd(session_.get()), short(POLLIN | ((flags & SSH_WRITE_PENDING) ? POLLOUT : 0)), 0});
      bool opening = false;
      for (auto &c : conns_) {
        short ev = 0;
        if (!c->clientEof && c->toServer.Room() > 0) ev |= POLLIN;
        if (!c->toClient.Empty()) ev |= POLLOUT;
        fds.push_back({c->fd.Get(), ev, 0});
        opening |= c->opening;
      }
      int rc = poll(fds.data(), fds.size(), opening ? 50 : 1000);
      if (rc < 0 && errno != EINTR) {
        Note(LogLevel::Error, "SSH tunnel: poll failed: " + ErrnoText(errno));
        break;
      }
      for (size_t i = 0; rc > 0 && i < conns_.size(); ++i) {
        short re = fds[i + 3].revents;
        if (re & (POLLIN | POLLHUP | POLLERR)) conns_[i]->clientReadable = true;
        if (re & (POLLOUT | POLLHUP | POLLERR)) conns_[i]->clientWritable = true;
      }
      if (rc > 0 && (fds[2].revents & (POLLIN | POLLOUT | POLLERR | POLLHUP))) {
        // Lets libssh read and write its socket; channel data is reported by the callbacks.
        ssh_event_dopoll(event_.get(), 0);
      }
      if (rc > 0 && (fds[1].revents & POLLIN)) Accept();
    }
    for (auto &c : conns_)
      Drop(*c);
    conns_.clear();
    listener_.Reset();
    open_ = false;
  }

  void Accept() {
    for (;;) {
      TFileHandle fd(accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!fd.Valid()) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
          Note(LogLevel::Warn, "SSH tunnel: accept failed: " + ErrnoText(errno));
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      int one = 1;
      setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto c = std::make_unique<TConn>();
      c->fd = std::move(fd);
      c->channel.reset(ssh_channel_new(session_.get()));
      if (!c->channel) {
        Note(LogLevel::Warn, "SSH tunnel: can not create a channel: " + std::string(ssh_get_error(session_.get())));
        continue;
      }
      ssh_callbacks_init(&c->callbacks);
      c->callbacks.userdata = c.get();
      c->callbacks.channel_data_function = &OnChannelData;
      c->callbacks.channel_eof_function = &OnChannelEvent;
      c->callbacks.channel_close_function = &OnChannelEvent;
      ssh_set_channel_callbacks(c->channel.get(), &c->callbacks);
      c->openStarted = std::chrono::steady_clock::now();
      conns_.push_back(std::move(c));
    }
  }

  // Ends a connection now; Run removes it from the list.
  void Drop(TConn &c) {
    c.Release();
    c.done = true;
  }

  // Moves what can move now for one connection without blocking; true when anything changed.
  bool Pump(TConn &c) {
    if (c.done) return false;
    assert(c.channel && c.fd.Valid()); // a connection keeps both until it is done
    if (c.opening) {
      int rc = ssh_channel_open_forward(c.channel.get(), destHost_.c_str(), destPort_, "127.0.0.1", localPort_);
      if (rc == SSH_OK) {
        c.opening = false;
        return true;
      }
      if (rc == SSH_AGAIN) {
        if (std::chrono::steady_clock::now() - c.openStarted < std::chrono::seconds(ForwardOpenTimeoutSeconds))
          return false;
        Note(LogLevel::Warn,
             "SSH tunnel: forwarding to " + destHost_ + ":" + std::to_string(destPort_) + " timed out.");
      } else {
        Note(LogLevel::Warn, "SSH tunnel: forwarding to " + destHost_ + ":" + std::to_string(destPort_) +
                                 " failed: " + ssh_get_error(session_.get()));
      }
      Drop(c);
      return true;
    }

    bool progress = false;
    // Local side to server.
    if (!c.clientEof && c.clientReadable && c.toServer.Room() > 0) {
      ssize_t n = recv(c.fd.Get(), c.toServer.Tail(), c.toServer.Room(), 0);
      if (n > 0) {
        c.toServer.Added(size_t(n));
        progress = true;
      } else if (n == 0) {
        c.clientEof = true;
        progress = true;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        c.clientReadable = false;
      } else if (errno != EINTR) {
        Drop(c);
        return true;
      }
    }
    if (!c.toServer.Empty()) {
      uint32_t window = ssh_channel_window_size(c.channel.get());
      if (window > 0) {
        uint32_t len = uint32_t(std::min<size_t>(c.toServer.Size(), window));
        int n = ssh_channel_write(c.channel.get(), c.toServer.Head(), len);
        if (n == SSH_ERROR) {
          Drop(c);
          return true;
        }
        if (n > 0) {
          c.toServer.Consumed(size_t(n));
          progress = true;
        }
      }
    }
    if (c.clientEof && c.toServer.Empty() && !c.eofSent) {
      ssh_channel_send_eof(c.channel.get());
      c.eofSent = true;
      progress = true;
    }

    // Server to local side.
    if (!c.serverEof && c.toClient.Room() > 0 && c.channelPending) {
      c.channelPending = false;
      uint32_t room = uint32_t(c.toClient.Room());
      int n = ssh_channel_read_nonblocking(c.channel.get(), c.toClient.Tail(), room, 0);
      if (n > 0) {
        c.toClient.Added(size_t(n));
        c.channelPending = uint32_t(n) == room; // more may wait
        progress = true;
      } else if (n == SSH_EOF ||
                 (n == 0 && (ssh_channel_is_eof(c.channel.get()) || ssh_channel_is_closed(c.channel.get())))) {
        c.serverEof = true;
        progress = true;
      } else if (n == SSH_ERROR) {
        Drop(c);
        return true;
      }
    }
    if (!c.toClient.Empty() && c.clientWritable) {
      ssize_t n = send(c.fd.Get(), c.toClient.Head(), c.toClient.Size(), MSG_NOSIGNAL);
      if (n > 0) {
        c.toClient.Consumed(size_t(n));
        progress = true;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        c.clientWritable = false;
      } else if (errno != EINTR) {
        Drop(c);
        return true;
      }
    }
    if (c.serverEof && c.toClient.Empty() && !c.clientShut) {
      shutdown(c.fd.Get(), SHUT_WR);
      c.clientShut = true;
      progress = true;
    }
    if ((c.eofSent && c.clientShut) || (c.clientShut && ssh_channel_is_closed(c.channel.get()))) {
      Drop(c);
      return true;
    }
    return progress;
  }

  SessionPtr session_;
  EventPtr event_;
  TFileHandle listener_;
  TFileHandle wake_;
  std::string destHost_;
  int destPort_;
  int localPort_;
  std::vector<std::unique_ptr<TConn>> conns_;
  std::mutex messagesLock_;
  std::vector<std::pair<LogLevel, std::string>> messages_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> open_{false};
  std::thread thread_;
};

void TSSHConnection::SetDefaultHostKeyConfirm(THostKeyConfirm hook) {
  std::lock_guard<std::mutex> lock(gDefaultConfirmLock);
  gDefaultConfirm = std::move(hook);
}

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() { CloseTunnel(); }

bool TSSHConnection::IsOpen() const {
  if (!forwarder_) return false;
  const bool open = forwarder_->IsOpen(); // read first: a closing thread notes its reasons before
  LogForwarderMessages();
  return open;
}

void TSSHConnection::CloseTunnel() {
  if (!forwarder_) return;
  LogForwarderMessages();
  forwarder_.reset();
}

void TSSHConnection::LogForwarderMessages() const {
  for (auto &[level, text] : forwarder_->TakeMessages())
    GlobalLog().Log(level, text);
}

namespace {

void Authenticate(ssh_session s, const std::string &user, const std::string &password, const std::string &where) {
  int rc = ssh_userauth_none(s, nullptr);
  if (rc == SSH_AUTH_SUCCESS) return;
  if (rc == SSH_AUTH_ERROR) Fail("SSH logon to " + where + " failed: " + ssh_get_error(s));
  int methods = ssh_userauth_list(s, nullptr);
  if (methods & SSH_AUTH_METHOD_PASSWORD) {
    rc = ssh_userauth_password(s, nullptr, password.c_str());
  } else if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
    // Servers that ask for the password through keyboard-interactive prompts.
    rc = ssh_userauth_kbdint(s, nullptr, nullptr);
    while (rc == SSH_AUTH_INFO) {
      int prompts = ssh_userauth_kbdint_getnprompts(s);
      for (int i = 0; i < prompts; ++i) {
        char echo = 0;
        ssh_userauth_kbdint_getprompt(s, unsigned(i), &echo);
        ssh_userauth_kbdint_setanswer(s, unsigned(i), echo ? "" : password.c_str());
      }
      rc = ssh_userauth_kbdint(s, nullptr, nullptr);
    }
  } else {
    Fail("SSH logon to " + where + " failed: the server does not accept password authentication.");
  }
  if (rc == SSH_AUTH_SUCCESS) return;
  if (rc == SSH_AUTH_ERROR) Fail("SSH logon to " + where + " failed: " + ssh_get_error(s));
  Fail("SSH logon to " + where + " failed: access denied for user \"" + user + "\" (wrong user name or password).");
}

} // namespace

void TSSHConnection::OpenTunnel() {
  CloseTunnel();
  const std::string where = host_ + ":" + std::to_string(port_);

  SessionPtr session(ssh_new());
  if (!session) Fail("Can not create an SSH session.");
  ssh_session s = session.get();
  // Only our own settings count: no ~/.ssh/config, and the one known_hosts file of the program.
  int no = 0, yes = 1;
  long timeout = ForwardOpenTimeoutSeconds;
  unsigned int port = unsigned(port_);
  const std::string knownHosts = KnownHostsPath();
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
  if (ssh_options_set(s, SSH_OPTIONS_HOST, host_.c_str()) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_PORT, &port) != SSH_OK ||
      ssh_options_set(s, SSH_OPTIONS_USER, userName_.c_str()) != SSH_OK)
    Fail("SSH connect to " + where + " failed: " + ssh_get_error(s));
  ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
  ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.c_str());
  ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
  ssh_options_set(s, SSH_OPTIONS_NODELAY, &yes);

  if (ssh_connect(s) != SSH_OK) Fail("SSH connect to " + where + " failed: " + ssh_get_error(s));
  // The host key is checked before the password is sent.
  CheckHostKey(s, host_, port_, knownHosts, confirm_ ? confirm_ : DefaultConfirm());
  Authenticate(s, userName_, password_, where);

  TFileHandle listener;
  const int port0 = localPort_;
  for (int i = 0; i < PortSearchCount; ++i) {
    int candidate = port0 + i;
    if (candidate <= 0 || candidate > 65535) break;
    listener = ListenOnLoopback(candidate);
    if (listener.Get() >= 0) {
      localPort_ = candidate;
      break;
    }
  }
  if (listener.Get() < 0) Fail("Can not use SSH tunneling: bing listen port error.");

  forwarder_ = std::make_unique<TForwarder>(std::move(session), std::move(listener), host_, destPort_, localPort_);
  GlobalLog().Debug("SSH tunnel open: 127.0.0.1:" + std::to_string(localPort_) + " -> " + host_ + ":" +
                    std::to_string(destPort_) + " via " + userName_ + "@" + where);
}

} // namespace tabuvert

namespace tabuvert {
std::string SSHLibraryVersion() { return ssh_version(0); }
} // namespace tabuvert
