// A VFS in front of the platform's own that gathers the writes into a WAL file: SQLite writes
// each WAL frame as two writes (its 24-byte header, then the page), so a commit of a hundred
// pages costs two hundred system calls. Here the writes that extend the file go into a buffer
// of up to 1 MiB, which is written out at once:
//   - when a frame that ends a transaction (a commit frame: the WAL format's "database size
//     after commit" field is not zero) is complete, from inside that frame's write, so that a
//     failing write fails the commit as it would have without the buffer, and a commit never
//     becomes visible to readers (through the wal-index) before its frames are in the file;
//   - before any other operation on the WAL file (read, sync, truncate, size, lock, file
//     control, close), before a write that does not extend the buffered range, before a lock
//     on the shared wal-index of the same database is released (so that frames of a rolled
//     back transaction are written while it holds the write lock, as without the buffer), and
//     at every memory barrier on that wal-index (a safety net: the buffer is empty there in
//     every known case);
//   - when the buffer is full.
// A WAL whose page size is not known (its header not seen) is written through unchanged.
// The checkpointing VFS also reads its WAL ahead: a checkpoint reads the frames it copies one
// page at a time, mostly in file order. The bytes read ahead serve only reads until that
// connection's next operation on the wal-index lock: frames a checkpoint reads were committed
// before it took its lock, so they cannot change while it holds it, and bytes read ahead past
// them (perhaps half-written) are dropped before any later checkpoint could read them.
// Main database files and every other file go straight to the platform's VFS.
#include "db/access/SqliteWalVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace tabuvert {

namespace {

constexpr size_t kBufferBytes = size_t(1) << 20;
constexpr size_t kWriteBytes = size_t(1) << 16;
constexpr int kWalHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;
constexpr size_t kReadAheadBytes = size_t(1) << 18;

uint32_t BigEndian32(const unsigned char *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The page size of a WAL header (its magic number checked); 0 when it is none.
uint32_t WalPageSize(const unsigned char *header) {
  const uint32_t magic = BigEndian32(header);
  if (magic != 0x377f0682 && magic != 0x377f0683) return 0;
  uint32_t size = BigEndian32(header + 8);
  if (size == 1) size = 65536;
  if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return 0;
  return size;
}

// Up to kReadAheadBytes read ahead, in a buffer allocated once and never filled with zeros
// (a std::string would fill it at each read ahead).
class TAheadBytes {
public:
  char *data() { return bytes_.get(); }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }
  void resize(size_t n) {
    assert(n <= kReadAheadBytes);
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kReadAheadBytes);
    size_ = n;
  }

private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
};

struct TShimFile {
  sqlite3_file base;  // pMethods: the shim's
  sqlite3_file *real; // the platform VFS's file, in the same allocation
  bool wal = false;
  std::string database; // the database file's path (for a WAL file, without "-wal")

  // WAL files only.
  std::mutex lock;
  std::string buffer;
  sqlite3_int64 bufferAt = 0; // file offset of buffer[0]
  uint32_t pageSize = 0;      // 0: unknown, written through
  int64_t lastHeaderFrame = -1;
  bool lastHeaderCommits = false;

  int failed = SQLITE_OK; // see FlushWalsOf
  // The buffer holds bytes (set and cleared under lock): another connection's write-out
  // leaves a WAL file alone that has none, without waiting for its lock (held, say, while
  // the checkpointing connection syncs its WAL file).
  std::atomic<bool> holds{false};

  // WAL files of the checkpointing VFS: bytes read ahead, from aheadAt.
  bool readsAhead = false;
  TAheadBytes ahead;
  sqlite3_int64 aheadAt = 0;

  // A failed write-out keeps the buffer: the next operation tries again and reports. The
  // platform VFS writes at most 128 KiB per call: the buffer goes out in pieces of 64 KiB.
  int Flush() {
    if (failed != SQLITE_OK) return failed;
    for (size_t done = 0; done < buffer.size();) {
      const size_t n = std::min(kWriteBytes, buffer.size() - done);
      int rc = real->pMethods->xWrite(real, buffer.data() + done, int(n), bufferAt + sqlite3_int64(done));
      if (rc != SQLITE_OK) {
        buffer.erase(0, done);
        bufferAt += sqlite3_int64(done);
        return rc;
      }
      done += n;
    }
    buffer.clear();
    holds.store(false, std::memory_order_release);
    return SQLITE_OK;
  }
  int64_t FrameSize() const { return int64_t(kFrameHeaderBytes) + pageSize; }
  // Notes the frame headers that [at, at + n) covers whole (data holds those bytes) and tells
  // whether the range completes a commit frame, or a frame whose header was not seen here.
  bool CompletesCommit(const unsigned char *data, sqlite3_int64 at, int n) {
    if (at == 0 && n >= kWalHeaderBytes) pageSize = WalPageSize(data);
    if (pageSize == 0) return false;
    const int64_t frame = FrameSize();
    const int64_t end = at + n;
    int64_t first = std::max<int64_t>(0, (at - kWalHeaderBytes) / frame);
    bool commit = false;
    for (int64_t k = first;; ++k) {
      const int64_t header = kWalHeaderBytes + k * frame;
      if (header >= end) break;
      if (header >= at && header + kFrameHeaderBytes <= end) {
        lastHeaderFrame = k;
        lastHeaderCommits = BigEndian32(data + (header - at) + 4) != 0;
      }
      const int64_t frameEnd = header + frame;
      if (frameEnd > at && frameEnd <= end) commit = commit || lastHeaderFrame != k || lastHeaderCommits;
    }
    return commit;
  }
};

sqlite3_vfs *gReal = nullptr;
sqlite3_vfs gShim;

// WAL files open in this process by database path, for the barrier's write-out.
std::mutex gWalsLock;
std::map<std::string, std::set<TShimFile *>> gWals;

TShimFile *Shim(sqlite3_file *f) { return reinterpret_cast<TShimFile *>(f); }
sqlite3_file *Real(sqlite3_file *f) { return Shim(f)->real; }

// Forwarders of the main database file (and any other file that is not a WAL).
int PlainClose(sqlite3_file *f) {
  TShimFile *s = Shim(f);
  int rc = s->real->pMethods ? s->real->pMethods->xClose(s->real) : SQLITE_OK;
  s->~TShimFile();
  return rc;
}
int PlainRead(sqlite3_file *f, void *p, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), p, n, at); }
int PlainWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 at) {
  return Real(f)->pMethods->xWrite(Real(f), p, n, at);
}
int PlainTruncate(sqlite3_file *f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int PlainSync(sqlite3_file *f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int PlainFileSize(sqlite3_file *f, sqlite3_int64 *size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int PlainLock(sqlite3_file *f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int PlainUnlock(sqlite3_file *f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int PlainCheckReservedLock(sqlite3_file *f, int *out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int PlainFileControl(sqlite3_file *f, int op, void *arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int PlainSectorSize(sqlite3_file *f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int PlainDeviceCharacteristics(sqlite3_file *f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int PlainShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **p) {
  const sqlite3_io_methods *m = Real(f)->pMethods;
  return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(Real(f), page, size, extend, p) : SQLITE_IOERR;
}
// Writes out the buffered WAL writes of the file's database in this process. Where that
// fails the buffer is dropped and the WAL file fails every later operation: its bytes may no
// longer be written once the lock is released, and nothing may be written after them.
void FlushWalsOf(sqlite3_file *f) {
  std::lock_guard<std::mutex> guard(gWalsLock);
  auto at = gWals.find(Shim(f)->database);
  if (at == gWals.end()) return;
  for (TShimFile *wal : at->second) {
    if (!wal->holds.load(std::memory_order_acquire)) continue;
    std::lock_guard<std::mutex> fileGuard(wal->lock);
    if (wal->failed != SQLITE_OK) continue;
    if (int rc = wal->Flush(); rc != SQLITE_OK) {
      wal->buffer.clear();
      wal->holds.store(false, std::memory_order_release);
      wal->failed = rc;
    }
  }
}
// A lock on the wal-index changes hands only with the WAL's writes in the file: frames a
// transaction wrote and then rolled back are written while it still holds the write lock, as
// without the buffer, and never after another writer took over their place in the file.
int PlainShmLock(sqlite3_file *f, int offset, int n, int flags) {
  if (flags & SQLITE_SHM_UNLOCK) FlushWalsOf(f);
  const sqlite3_io_methods *m = Real(f)->pMethods;
  return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(Real(f), offset, n, flags) : SQLITE_IOERR;
}
// Every buffered WAL write of the same database goes out before the wal-index changes.
void PlainShmBarrier(sqlite3_file *f) {
  FlushWalsOf(f);
  const sqlite3_io_methods *m = Real(f)->pMethods;
  if (m->iVersion >= 2 && m->xShmBarrier) m->xShmBarrier(Real(f));
}
int PlainShmUnmap(sqlite3_file *f, int deleteFlag) {
  const sqlite3_io_methods *m = Real(f)->pMethods;
  return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(Real(f), deleteFlag) : SQLITE_OK;
}
int PlainFetch(sqlite3_file *f, sqlite3_int64 at, int n, void **p) {
  const sqlite3_io_methods *m = Real(f)->pMethods;
  if (m->iVersion >= 3 && m->xFetch) return m->xFetch(Real(f), at, n, p);
  *p = nullptr;
  return SQLITE_OK;
}
int PlainUnfetch(sqlite3_file *f, sqlite3_int64 at, void *p) {
  const sqlite3_io_methods *m = Real(f)->pMethods;
  return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(Real(f), at, p) : SQLITE_OK;
}

const sqlite3_io_methods kPlainMethods = {
    3,
    PlainClose,
    PlainRead,
    PlainWrite,
    PlainTruncate,
    PlainSync,
    PlainFileSize,
    PlainLock,
    PlainUnlock,
    PlainCheckReservedLock,
    PlainFileControl,
    PlainSectorSize,
    PlainDeviceCharacteristics,
    PlainShmMap,
    PlainShmLock,
    PlainShmBarrier,
    PlainShmUnmap,
    PlainFetch,
    PlainUnfetch,
};

// Gathered files (WAL files; database files of the checkpointing VFS): the buffer goes out
// before anything but an extending write.
template <class F> int AfterFlush(sqlite3_file *f, F then) {
  TShimFile *s = Shim(f);
  std::lock_guard<std::mutex> guard(s->lock);
  int rc = s->Flush();
  return rc != SQLITE_OK ? rc : then();
}

int GatheredClose(sqlite3_file *f) {
  int flushed;
  {
    TShimFile *s = Shim(f);
    std::lock_guard<std::mutex> guard(s->lock);
    flushed = s->Flush();
  }
  int rc = PlainClose(f);
  return flushed != SQLITE_OK ? flushed : rc;
}
int WalClose(sqlite3_file *f) {
  {
    std::lock_guard<std::mutex> guard(gWalsLock);
    auto at = gWals.find(Shim(f)->database);
    if (at != gWals.end()) {
      at->second.erase(Shim(f));
      if (at->second.empty()) gWals.erase(at);
    }
  }
  return GatheredClose(f);
}
int GatheredRead(sqlite3_file *f, void *p, int n, sqlite3_int64 at) {
  return AfterFlush(f, [&] { return PlainRead(f, p, n, at); });
}
// A read the bytes read ahead do not hold reads up to kReadAheadBytes from its offset, never
// past the end of the file.
int AheadRead(sqlite3_file *f, void *p, int n, sqlite3_int64 at) {
  TShimFile *s = Shim(f);
  std::lock_guard<std::mutex> guard(s->lock);
  if (int rc = s->Flush(); rc != SQLITE_OK) return rc;
  const auto within = [&] { return at >= s->aheadAt && at + n <= s->aheadAt + sqlite3_int64(s->ahead.size()); };
  if (!within() && n > 0 && size_t(n) < kReadAheadBytes) {
    s->ahead.clear();
    sqlite3_int64 size = 0;
    if (PlainFileSize(f, &size) == SQLITE_OK && size >= at + n) {
      const size_t want = size_t(std::min<sqlite3_int64>(sqlite3_int64(kReadAheadBytes), size - at));
      s->ahead.resize(want);
      if (PlainRead(f, s->ahead.data(), int(want), at) == SQLITE_OK)
        s->aheadAt = at;
      else
        s->ahead.clear();
    }
  }
  if (!within()) return PlainRead(f, p, n, at);
  std::memcpy(p, s->ahead.data() + (at - s->aheadAt), size_t(n));
  return SQLITE_OK;
}
void DropReadAhead(TShimFile *s) {
  std::lock_guard<std::mutex> guard(s->lock);
  s->ahead.clear();
}
// Drops what the checkpointing connection's WAL files of the database read ahead.
void DropReadAheadOf(sqlite3_file *db) {
  std::lock_guard<std::mutex> guard(gWalsLock);
  auto at = gWals.find(Shim(db)->database);
  if (at == gWals.end()) return;
  for (TShimFile *wal : at->second)
    if (wal->readsAhead) DropReadAhead(wal);
}

int WalWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 at) {
  TShimFile *s = Shim(f);
  std::lock_guard<std::mutex> guard(s->lock);
  s->ahead.clear();
  if (s->failed != SQLITE_OK) return s->failed;
  const auto *bytes = static_cast<const unsigned char *>(p);
  const bool commit = s->CompletesCommit(bytes, at, n);
  const bool extends = s->buffer.empty() || at == s->bufferAt + sqlite3_int64(s->buffer.size());
  if (s->pageSize == 0 || !extends || s->buffer.size() + size_t(n) > kBufferBytes) {
    int rc = s->Flush();
    if (rc != SQLITE_OK) return rc;
  }
  if (s->pageSize == 0 || size_t(n) >= kBufferBytes) return PlainWrite(f, p, n, at);
  if (s->buffer.empty()) s->bufferAt = at;
  s->buffer.append(reinterpret_cast<const char *>(p), size_t(n));
  s->holds.store(true, std::memory_order_release);
  return commit ? s->Flush() : SQLITE_OK;
}
int GatheredTruncate(sqlite3_file *f, sqlite3_int64 size) {
  return AfterFlush(f, [&] {
    Shim(f)->ahead.clear();
    return PlainTruncate(f, size);
  });
}
int GatheredSync(sqlite3_file *f, int flags) {
  return AfterFlush(f, [&] { return PlainSync(f, flags); });
}
int GatheredFileSize(sqlite3_file *f, sqlite3_int64 *size) {
  return AfterFlush(f, [&] { return PlainFileSize(f, size); });
}
int GatheredLock(sqlite3_file *f, int level) {
  return AfterFlush(f, [&] { return PlainLock(f, level); });
}
int GatheredUnlock(sqlite3_file *f, int level) {
  return AfterFlush(f, [&] { return PlainUnlock(f, level); });
}
int GatheredFileControl(sqlite3_file *f, int op, void *arg) {
  return AfterFlush(f, [&] { return PlainFileControl(f, op, arg); });
}
int GatheredFetch(sqlite3_file *f, sqlite3_int64 at, int n, void **p) {
  return AfterFlush(f, [&] { return PlainFetch(f, at, n, p); });
}

const sqlite3_io_methods kWalMethods = {
    3,
    WalClose,
    GatheredRead,
    WalWrite,
    GatheredTruncate,
    GatheredSync,
    GatheredFileSize,
    GatheredLock,
    GatheredUnlock,
    PlainCheckReservedLock,
    GatheredFileControl,
    PlainSectorSize,
    PlainDeviceCharacteristics,
    PlainShmMap,
    PlainShmLock,
    PlainShmBarrier,
    PlainShmUnmap,
    GatheredFetch,
    PlainUnfetch,
};

// The checkpointing connection's WAL files: the same, reading ahead.
const sqlite3_io_methods kAheadWalMethods = [] {
  sqlite3_io_methods methods = kWalMethods;
  methods.xRead = AheadRead;
  return methods;
}();

// Main database files of the checkpointing VFS: the pages a checkpoint copies are gathered
// like the WAL's frames; they go out before any other operation on the file (its sync, which
// a checkpoint runs before it records what it copied, above all) and on the wal-index.
int DbWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 at) {
  TShimFile *s = Shim(f);
  std::lock_guard<std::mutex> guard(s->lock);
  if (s->failed != SQLITE_OK) return s->failed;
  const bool extends = s->buffer.empty() || at == s->bufferAt + sqlite3_int64(s->buffer.size());
  if (!extends || s->buffer.size() + size_t(n) > kBufferBytes) {
    int rc = s->Flush();
    if (rc != SQLITE_OK) return rc;
  }
  if (size_t(n) >= kBufferBytes) return PlainWrite(f, p, n, at);
  if (s->buffer.empty()) s->bufferAt = at;
  s->buffer.append(static_cast<const char *>(p), size_t(n));
  s->holds.store(true, std::memory_order_release);
  return SQLITE_OK;
}
int DbCheckReservedLock(sqlite3_file *f, int *out) {
  return AfterFlush(f, [&] { return PlainCheckReservedLock(f, out); });
}
int DbShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **p) {
  return AfterFlush(f, [&] { return PlainShmMap(f, page, size, extend, p); });
}
int DbShmLock(sqlite3_file *f, int offset, int n, int flags) {
  DropReadAheadOf(f);
  return AfterFlush(f, [&] { return PlainShmLock(f, offset, n, flags); });
}
void DbShmBarrier(sqlite3_file *f) {
  DropReadAheadOf(f);
  TShimFile *s = Shim(f);
  {
    std::lock_guard<std::mutex> guard(s->lock);
    if (s->failed == SQLITE_OK && s->Flush() != SQLITE_OK) {
      s->failed = SQLITE_IOERR_WRITE;
      s->buffer.clear();
      s->holds.store(false, std::memory_order_release);
    }
  }
  PlainShmBarrier(f);
}
int DbShmUnmap(sqlite3_file *f, int deleteFlag) {
  return AfterFlush(f, [&] { return PlainShmUnmap(f, deleteFlag); });
}
int DbUnfetch(sqlite3_file *f, sqlite3_int64 at, void *p) {
  return AfterFlush(f, [&] { return PlainUnfetch(f, at, p); });
}

const sqlite3_io_methods kGatheredDbMethods = {
    3,
    GatheredClose,
    GatheredRead,
    DbWrite,
    GatheredTruncate,
    GatheredSync,
    GatheredFileSize,
    GatheredLock,
    GatheredUnlock,
    DbCheckReservedLock,
    GatheredFileControl,
    PlainSectorSize,
    PlainDeviceCharacteristics,
    DbShmMap,
    DbShmLock,
    DbShmBarrier,
    DbShmUnmap,
    GatheredFetch,
    DbUnfetch,
};

size_t ShimBytes() { return (sizeof(TShimFile) + 15) & ~size_t(15); }

int OpenFile(sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags, bool gatherDb) {
  auto *s = new (f) TShimFile();
  s->base.pMethods = nullptr;
  s->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + ShimBytes());
  std::memset(s->real, 0, size_t(gReal->szOsFile));
  int rc = gReal->xOpen(gReal, name, s->real, flags, outFlags);
  if (rc != SQLITE_OK || !s->real->pMethods) {
    if (s->real->pMethods) s->real->pMethods->xClose(s->real);
    s->~TShimFile();
    f->pMethods = nullptr;
    return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
  }
  s->wal = (flags & SQLITE_OPEN_WAL) != 0 && name;
  if (name) {
    s->database = name;
    if (s->wal && s->database.size() > 4 && s->database.compare(s->database.size() - 4, 4, "-wal") == 0)
      s->database.resize(s->database.size() - 4);
  }
  if (s->wal) {
    // A WAL left by an earlier connection: its page size from its header.
    sqlite3_int64 size = 0;
    unsigned char header[kWalHeaderBytes];
    if (s->real->pMethods->xFileSize(s->real, &size) == SQLITE_OK && size >= kWalHeaderBytes &&
        s->real->pMethods->xRead(s->real, header, kWalHeaderBytes, 0) == SQLITE_OK)
      s->pageSize = WalPageSize(header);
    s->readsAhead = gatherDb;
    std::lock_guard<std::mutex> guard(gWalsLock);
    gWals[s->database].insert(s);
  }
  const bool db = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  s->base.pMethods = s->wal           ? (gatherDb ? &kAheadWalMethods : &kWalMethods)
                     : gatherDb && db ? &kGatheredDbMethods
                                      : &kPlainMethods;
  return SQLITE_OK;
}

int ShimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
  return OpenFile(name, f, flags, outFlags, false);
}
int CheckpointOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
  return OpenFile(name, f, flags, outFlags, true);
}
sqlite3_vfs gCheckpointShim;

// The VFS's own operations: the platform's, given the platform's VFS.
int VfsDelete(sqlite3_vfs *, const char *name, int syncDir) { return gReal->xDelete(gReal, name, syncDir); }
int VfsAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return gReal->xAccess(gReal, name, flags, out); }
int VfsFullPathname(sqlite3_vfs *, const char *name, int n, char *out) {
  return gReal->xFullPathname(gReal, name, n, out);
}
void *VfsDlOpen(sqlite3_vfs *, const char *name) { return gReal->xDlOpen(gReal, name); }
void VfsDlError(sqlite3_vfs *, int n, char *out) { gReal->xDlError(gReal, n, out); }
void (*VfsDlSym(sqlite3_vfs *, void *lib, const char *sym))(void) { return gReal->xDlSym(gReal, lib, sym); }
void VfsDlClose(sqlite3_vfs *, void *lib) { gReal->xDlClose(gReal, lib); }
int VfsRandomness(sqlite3_vfs *, int n, char *out) { return gReal->xRandomness(gReal, n, out); }
int VfsSleep(sqlite3_vfs *, int micros) { return gReal->xSleep(gReal, micros); }
int VfsCurrentTime(sqlite3_vfs *, double *out) { return gReal->xCurrentTime(gReal, out); }
int VfsGetLastError(sqlite3_vfs *, int n, char *out) { return gReal->xGetLastError(gReal, n, out); }
int VfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) { return gReal->xCurrentTimeInt64(gReal, out); }
int VfsSetSystemCall(sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call) {
  return gReal->xSetSystemCall(gReal, name, call);
}
sqlite3_syscall_ptr VfsGetSystemCall(sqlite3_vfs *, const char *name) { return gReal->xGetSystemCall(gReal, name); }
const char *VfsNextSystemCall(sqlite3_vfs *, const char *name) { return gReal->xNextSystemCall(gReal, name); }

} // namespace

void RegisterSqliteWalVfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal) return;
    // Only a VFS of the version this shim knows (3: the system-call operations) is wrapped.
    if (gReal->iVersion < 3) return;
    gShim = sqlite3_vfs();
    gShim.iVersion = 3;
    gShim.szOsFile = int(ShimBytes()) + gReal->szOsFile;
    gShim.mxPathname = gReal->mxPathname;
    gShim.zName = "tabuvert-wal";
    gShim.xOpen = ShimOpen;
    gShim.xDelete = VfsDelete;
    gShim.xAccess = VfsAccess;
    gShim.xFullPathname = VfsFullPathname;
    gShim.xDlOpen = VfsDlOpen;
    gShim.xDlError = VfsDlError;
    gShim.xDlSym = VfsDlSym;
    gShim.xDlClose = VfsDlClose;
    gShim.xRandomness = VfsRandomness;
    gShim.xSleep = VfsSleep;
    gShim.xCurrentTime = VfsCurrentTime;
    gShim.xGetLastError = VfsGetLastError;
    gShim.xCurrentTimeInt64 = VfsCurrentTimeInt64;
    gShim.xSetSystemCall = VfsSetSystemCall;
    gShim.xGetSystemCall = VfsGetSystemCall;
    gShim.xNextSystemCall = VfsNextSystemCall;
    sqlite3_vfs_register(&gShim, 1);
    gCheckpointShim = gShim;
    gCheckpointShim.zName = kSqliteCheckpointVfs;
    gCheckpointShim.xOpen = CheckpointOpen;
    sqlite3_vfs_register(&gCheckpointShim, 0);
  });
}

} // namespace tabuvert
