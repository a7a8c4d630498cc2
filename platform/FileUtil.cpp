/*
 * Wraps POSIX calls for reading, writing and copying files, and splits path texts. Whole-file
 * reads go through TryReadFile, which enforces a size limit; ReadFileBytes turns its failure into
 * an Error, and ReadTextFile converts the bytes to UTF-8 by their byte order mark. Both writers
 * open a handle and pass it to WriteAllAndClose, which reports failures of the write and of the
 * close. CopyFileTo joins the reading and writing sides, and BackupFile builds on it.
 */
#include "platform/FileUtil.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "platform/WritableFile.h"

namespace tabuvert {

// stat follows symbolic links, so a link to a regular file counts as one.
bool FileExists(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates missing parents first by calling itself on the directory part.
bool ForceDirectories(const std::string &path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::string p = path;
  // With a trailing slash left on, "a/b/" would yield "a/b" as its own parent.
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  std::string parent = ExtractFileDir(p);
  if (!parent.empty() && parent != p && !DirectoryExists(parent) && !ForceDirectories(parent)) return false;
  // Another process may create the directory between the check and this call; that counts as
  // success only if a directory is what now exists.
  return mkdir(p.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(p));
}

namespace {
// 2097152 gives "2 MiB"; a size that is no whole multiple is given in bytes.
std::string SizeText(size_t bytes) {
  if (bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}
} // namespace

// Returns a phrase to put after a file name, or an empty text when there is nothing to report. The
// file is not opened, so the read still makes its own checks.
std::string InputFileProblem(const std::string &path, size_t maxBytes) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return "not exists.";
  if (!S_ISREG(st.st_mode)) return "is not a regular file.";
  if (uint64_t(st.st_size) > maxBytes) return "is larger than " + SizeText(maxBytes) + ".";
  return "";
}

// On false, a non-empty refused text gives the reason; if it is empty, a system call failed and
// errno tells why. After a failure out may hold old or partial content.
bool TryReadFile(const std::string &path, std::string &out, size_t maxBytes, std::string *refused) {
  if (refused) refused->clear();
  // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
  TFileHandle fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return false;
  struct stat st;
  // The checks use the open descriptor, not the path, so the file examined is the one that is
  // read.
  if (fstat(fd.Get(), &st) != 0) return false;
  auto refuse = [&](std::string why) {
    if (refused) *refused = std::move(why);
    errno = EINVAL;
    return false;
  };
  if (S_ISDIR(st.st_mode)) return refuse(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return refuse("It is not a regular file.");
  if (uint64_t(st.st_size) > maxBytes) return refuse("It is larger than " + SizeText(maxBytes) + ".");
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd.Get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false; // ReadFileBytes reports the read's errno (a successful close keeps it)
    }
    if (n == 0) break;
    // The file can grow after its size was checked, so the limit is applied again per block. The
    // subtraction cannot wrap, because out never exceeds maxBytes.
    if (size_t(n) > maxBytes - out.size()) return refuse("It is larger than " + SizeText(maxBytes) + "."); // grew
    out.append(buf, size_t(n));
  }
  return true;
}

std::string ReadFileBytes(const std::string &path, size_t maxBytes) {
  std::string s, refused;
  if (!TryReadFile(path, s, maxBytes, &refused))
    throw Error("Cannot open file \"" + EscapeControls(path) + "\". " +
                    (refused.empty() ? std::strerror(errno) : refused),
                ErrorKind::IO);
  return s;
}

// Encodes one code point in one to four bytes: 0x20AC gives E2 82 AC.
static void AppendUtf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// A UTF-8 mark is cut off and UTF-16 of either byte order is converted; without a mark the bytes
// are returned unchanged.
std::string ReadTextFile(const std::string &path, size_t maxBytes) {
  std::string s = ReadFileBytes(path, maxBytes);
  auto u = [&](size_t i) { return (unsigned char)s[i]; };
  if (s.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return s.substr(3);
  if (s.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF))) {
    bool le = u(0) == 0xFF;
    std::string out;
    for (size_t i = 2; i + 1 < s.size(); i += 2) {
      uint32_t w = le ? (u(i) | (u(i + 1) << 8)) : ((u(i) << 8) | u(i + 1));
      if (w >= 0xD800 && w < 0xDC00 && i + 3 < s.size()) {
        uint32_t w2 = le ? (u(i + 2) | (u(i + 3) << 8)) : ((u(i + 2) << 8) | u(i + 3));
        if (w2 >= 0xDC00 && w2 < 0xE000) {
          // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of two
          // passes the second unit.
          AppendUtf8(out, 0x10000 + ((w - 0xD800) << 10) + (w2 - 0xDC00));
          i += 2;
          continue;
        }
      }
      AppendUtf8(out, w);
    }
    return out;
  }
  return s;
}

// Writes all of data and closes the file; raises naming the file when either fails.
static void WriteAllAndClose(TFileHandle fd, std::string_view data, const std::string &path) {
  // The handle is taken by value, so this function owns the file whichever way it leaves.
  assert(fd.Valid());
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd.Get(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before building the message, which could overwrite it.
      int e = errno;
      throw Error("Cannot write file \"" + path + "\". " + std::strerror(e), ErrorKind::IO);
    }
    // write may accept less than was asked, so the loop goes on from the bytes done.
    done += size_t(n);
  }
  // Some file systems report a failed write only at close.
  if (int e = fd.Close()) throw Error("Cannot write file \"" + path + "\". " + std::strerror(e), ErrorKind::IO);
}

void WriteFileText(const std::string &path, std::string_view data, bool privateFile) {
  TFileHandle fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, privateFile ? 0600 : 0666));
  if (!fd.Valid()) throw Error("Cannot create file \"" + path + "\". " + std::strerror(errno), ErrorKind::IO);
  // The mode given to open applies only to a newly created file; this narrows an existing one
  // before any data goes in.
  if (privateFile) fchmod(fd.Get(), 0600);
  WriteAllAndClose(std::move(fd), data, path);
}

void AppendFileText(const std::string &path, std::string_view data) {
  TFileHandle fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (!fd.Valid()) throw Error("Cannot open file \"" + path + "\". " + std::strerror(errno), ErrorKind::IO);
  WriteAllAndClose(std::move(fd), data, path);
}

bool CopyFileTo(const std::string &from, const std::string &to) {
  std::string data;
  if (!TryReadFile(from, data)) return false;
  struct stat st;
  // A source closed to group and others gets an equally private copy: 0600 & 077 is 0, while 0644
  // & 077 is not.
  bool priv = stat(from.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
  try {
    WriteFileText(to, data, priv);
  } catch (const Error &) {
    return false;
  }
  return true;
}

// Does nothing if there is no file yet. An earlier backup is overwritten, and a failed copy raises
// so that the caller can stop before changing the original.
void BackupFile(const std::string &path) {
  if (!FileExists(path)) return;
  if (!CopyFileTo(path, path + ".bak")) throw Error("Cannot create backup file \"" + path + ".bak\".", ErrorKind::IO);
}

bool DeleteFile(const std::string &path) { return unlink(path.c_str()) == 0; }

std::string ExtractFileName(std::string_view path) {
  size_t p = path.find_last_of('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Keeps the final slash, where ExtractFileDir drops it: "/etc/a.ini" gives "/etc/" here and "/etc"
// there.
std::string ExtractFilePath(std::string_view path) {
  size_t p = path.find_last_of('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view path) {
  size_t p = path.find_last_of('/');
  if (p == std::string_view::npos) return std::string();
  // For a file directly under the root, cutting the slash would leave an empty text, which means
  // no directory.
  if (p == 0) return "/";
  return std::string(path.substr(0, p));
}

std::string ExtractFileExt(std::string_view path) {
  // The dot is sought in the name alone, so "/a.b/c" has no extension.
  std::string name = ExtractFileName(path);
  size_t p = name.find_last_of('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

// The new extension brings its own dot: "a/b.txt" with ".csv" gives "a/b.csv". A name without a
// dot just gets it appended.
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string name = ExtractFileName(path);
  std::string dir = ExtractFilePath(path);
  size_t p = name.find_last_of('.');
  if (p != std::string::npos) name.erase(p);
  return dir + name + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

std::string CombinePath(std::string_view dir, std::string_view name) {
  // An empty directory would turn into "/" below and make a relative name absolute.
  if (dir.empty()) return std::string(name);
  return IncludeTrailingPathDelimiter(dir) + std::string(name);
}

bool IsWritableDirectory(const std::string &path) { return DirectoryExists(path) && access(path.c_str(), W_OK) == 0; }

} // namespace tabuvert
