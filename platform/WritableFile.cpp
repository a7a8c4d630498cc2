/*
 * Wraps POSIX open, lock, write and close calls, and turns their errno values either into return
 * codes or into IO errors that name the path. File data runs from the write loop through one
 * function, which looks at an atomic flag and takes a simulated full-disk route while a fault is
 * installed. The fault and its counters live in one process-wide record behind a mutex, so scoped
 * fault objects share it and installing one resets the counts.
 */
#include "platform/WritableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/Error.h"

namespace tabuvert {

namespace {

[[noreturn]] void RaiseFileError(const char *what, const std::string &path, int err) {
  throw Error(std::string(what) + " \"" + path + "\". " + std::strerror(err), ErrorKind::IO);
}

// The installed write fault. The flag keeps the usual path to one relaxed load per write.
struct FaultState {
  std::mutex mutex;
  std::optional<TWriteFault> fault;
  int64_t writes = 0, failures = 0, bytes = 0;
};
std::atomic<bool> faultInstalled{false};
FaultState &Faults() {
  static FaultState state;
  return state;
}

ssize_t FaultyWrite(int fd, const char *data, size_t size, const std::string &path) {
  FaultState &s = Faults();
  std::unique_lock lock(s.mutex);
  // The flag was read without the lock, so the fault may be gone by now and is tested again here.
  // Writes that do not match release the lock first, so they never wait on each other's disk time.
  if (!s.fault || (!s.fault->pathContains.empty() && path.find(s.fault->pathContains) == std::string::npos)) {
    lock.unlock();
    return ::write(fd, data, size);
  }
  const TWriteFault &f = *s.fault;
  ++s.writes;
  // With bytesThatFit 10 and 8 bytes already written, a 5-byte write has room 2 and returns 2. The
  // caller's loop then asks for the other 3, finds room 0 and gets the error.
  int64_t room = f.bytesThatFit < 0 ? int64_t(size) : std::max<int64_t>(0, f.bytesThatFit - s.bytes);
  if ((f.failFromWrite > 0 && s.writes >= f.failFromWrite) || room == 0) {
    ++s.failures;
    errno = f.error;
    return -1;
  }
  ssize_t n = ::write(fd, data, std::min(size, size_t(room)));
  if (n > 0) s.bytes += n;
  return n;
}

// The one place where file data goes to the system.
ssize_t WriteSome(int fd, const char *data, size_t size, const std::string &path) {
  if (faultInstalled.load(std::memory_order_relaxed)) return FaultyWrite(fd, data, size, path);
  return ::write(fd, data, size);
}

} // namespace

// ---- TFileHandle ----

TFileHandle &TFileHandle::operator=(TFileHandle &&other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int TFileHandle::Release() { return std::exchange(fd_, -1); }

void TFileHandle::Reset() noexcept {
  // The member becomes -1 before the close runs, so a second call does nothing and the same number
  // is never closed twice.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

int TFileHandle::Close() {
  if (fd_ < 0) return 0;
  return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

// ---- TWritableFile ----

int TWritableFile::TryOpen(const std::string &path, OpenMode mode, unsigned permissions) {
  // A file that was open before is closed first, with its close errors ignored. The path is stored
  // even when opening fails, so later messages can name it.
  handle_.Reset();
  path_ = path;
  int flags = mode == OpenMode::Truncate ? O_RDWR | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_APPEND;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, permissions);
  if (fd < 0) return errno;
  handle_ = TFileHandle(fd);
  return 0;
}

void TWritableFile::Open(const std::string &path, OpenMode mode, unsigned permissions) {
  if (int e = TryOpen(path, mode, permissions)) RaiseFileError("Cannot create file", path, e);
}

int TWritableFile::TryLockExclusive() {
  if (!handle_.Valid()) return EBADF;
  return ::flock(handle_.Get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

void TWritableFile::Write(std::string_view data) {
  if (!handle_.Valid()) throw Error("Cannot write file \"" + path_ + "\". The file is not open.", ErrorKind::IO);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = WriteSome(handle_.Get(), data.data() + done, data.size() - done, path_);
    if (n < 0) {
      // A signal stopped the call before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      RaiseFileError("Cannot write file", path_, errno);
    }
    // The system may take fewer bytes than asked; the loop goes on from the first unwritten one.
    // Empty data makes no write call.
    done += size_t(n);
  }
}

void TWritableFile::Close() {
  if (int e = handle_.Close()) RaiseFileError("Cannot write file", path_, e);
}

// ---- TScopedWriteFault ----

TScopedWriteFault::TScopedWriteFault(TWriteFault fault) {
  FaultState &s = Faults();
  std::lock_guard lock(s.mutex);
  s.fault = std::move(fault);
  s.writes = s.failures = s.bytes = 0;
  faultInstalled.store(true);
}

TScopedWriteFault::~TScopedWriteFault() {
  FaultState &s = Faults();
  std::lock_guard lock(s.mutex);
  s.fault.reset();
  faultInstalled.store(false);
}

int64_t TScopedWriteFault::Writes() const {
  std::lock_guard lock(Faults().mutex);
  return Faults().writes;
}

int64_t TScopedWriteFault::Failures() const {
  std::lock_guard lock(Faults().mutex);
  return Faults().failures;
}

} // namespace tabuvert
