#pragma once
// Files written by the program's writers. A TWritableFile owns its descriptor and closes it
// when destroyed; every write goes through one place, where a test can make writes fail as
// they do on a full disk (TScopedWriteFault).
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabuvert {

// An owned file descriptor: closed by the destructor, movable, never copied.
class TFileHandle {
public:
  TFileHandle() = default;
  explicit TFileHandle(int fd) : fd_(fd) {}
  ~TFileHandle() { Reset(); }
  TFileHandle(TFileHandle &&other) noexcept : fd_(other.Release()) {}
  TFileHandle &operator=(TFileHandle &&other) noexcept;
  TFileHandle(const TFileHandle &) = delete;
  TFileHandle &operator=(const TFileHandle &) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Gives up ownership; returns the descriptor.
  int Release();
  // Closes the descriptor (ignoring errors).
  void Reset() noexcept;
  // Closes the descriptor; 0, or the errno of a failed close (the descriptor is gone either way).
  int Close();

private:
  int fd_ = -1;
};

// A file open for writing.
class TWritableFile {
public:
  enum class OpenMode {
    Truncate, // create or empty the file, opened for reading too (so it can be locked)
    Append,   // create or append to the file
  };

  TWritableFile() = default;
  TWritableFile(TWritableFile &&) noexcept = default;
  TWritableFile &operator=(TWritableFile &&) noexcept = default;

  // Opens (creating) the file; 0 when open, else the errno (the file stays closed).
  int TryOpen(const std::string &path, OpenMode mode, unsigned permissions = 0666);
  // The same, raising Error(ErrorKind::IO) "Cannot create file \"path\". <reason>" on failure.
  void Open(const std::string &path, OpenMode mode, unsigned permissions = 0666);
  bool IsOpen() const { return handle_.Valid(); }
  const std::string &Path() const { return path_; }
  int Descriptor() const { return handle_.Get(); }

  // Takes an exclusive lock without waiting; 0, or the errno (EWOULDBLOCK: another holds it).
  int TryLockExclusive();
  // Writes all of data. Raises Error(ErrorKind::IO) "Cannot write file \"path\". <reason>"
  // when the system refuses (the bytes written before stay written; the file stays open).
  void Write(std::string_view data);
  // Closes the file. Raises Error(ErrorKind::IO) "Cannot write file \"path\". <reason>" when the
  // close reports an error; the file is closed either way. Harmless when closed.
  void Close();
  // Closes the file, ignoring errors (after a failure already reported).
  void Abandon() noexcept { handle_.Reset(); }

private:
  TFileHandle handle_;
  std::string path_;
};

// What a full disk looks like to the program's file writes, for tests. Only writes of
// TWritableFile whose path holds pathContains count (every file when it is empty). Failing
// writes set `error` (ENOSPC unless told otherwise) and write nothing; a write that crosses
// the byte limit writes what fits first, as write(2) does.
struct TWriteFault {
  std::string pathContains;
  int64_t failFromWrite = 0; // the n-th write call (1-based) and every later one fail; 0: not by count
  int64_t bytesThatFit = -1; // bytes written before the disk is full, over all matching files; -1: no limit
  int error = ENOSPC;
};

// Installs a write fault for the life of the object (one at a time).
class TScopedWriteFault {
public:
  explicit TScopedWriteFault(TWriteFault fault);
  ~TScopedWriteFault();
  TScopedWriteFault(const TScopedWriteFault &) = delete;
  TScopedWriteFault &operator=(const TScopedWriteFault &) = delete;

  // Write calls on matching files so far, and how many of them failed.
  int64_t Writes() const;
  int64_t Failures() const;
};

} // namespace tabuvert
