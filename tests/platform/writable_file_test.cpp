// Files written through TWritableFile, and the write fault that makes them meet a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/WritableFile.h"
#include "support/TestSupport.h"

using namespace tabuvert;
using tabuvert::test::TempDir;

TEST(WritableFile, WriteFaultsFailAsAFullDiskDoes) {
  // Three writes of "abc", "def", "ghi" to out.csv under each fault: the first write that
  // fails (0: none), what the file holds afterwards and the error text.
  struct Case {
    const char *name;
    TWriteFault fault; // path part, n-th write, bytes that fit, error
    int firstFailing;
    std::string contents;
  } cases[] = {
      {"no fault", {"", 0, -1, ENOSPC}, 0, "abcdefghi"},
      {"second write and after", {"", 2, -1, ENOSPC}, 2, "abc"},
      {"first write", {"", 1, -1, ENOSPC}, 1, ""},
      {"disk full after 4 bytes: the write that crosses writes what fits", {"", 0, 4, ENOSPC}, 2, "abcd"},
      {"disk full from the start", {"", 0, 0, ENOSPC}, 1, ""},
      {"fault on another file", {"_bad.csv", 1, -1, ENOSPC}, 0, "abcdefghi"},
      {"fault on this file", {"out.csv", 3, -1, ENOSPC}, 3, "abcdef"},
      {"another error", {"", 1, -1, EIO}, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("out.csv");
    std::optional<TScopedWriteFault> fault;
    if (c.fault.failFromWrite || c.fault.bytesThatFit >= 0) fault.emplace(c.fault);
    TWritableFile f;
    f.Open(path, TWritableFile::OpenMode::Truncate);
    int firstFailing = 0;
    std::string message;
    const char *parts[] = {"abc", "def", "ghi"};
    for (int i = 0; i < 3; ++i) {
      try {
        f.Write(parts[i]);
      } catch (const Error &e) {
        EXPECT_EQ(e.kind(), ErrorKind::IO);
        if (!firstFailing) firstFailing = i + 1, message = e.what();
      }
    }
    f.Close();
    EXPECT_EQ(firstFailing, c.firstFailing);
    // Once full, the disk stays full.
    if (c.firstFailing) {
      EXPECT_EQ(fault->Failures(), 3 - c.firstFailing + 1);
      EXPECT_EQ(message, "Cannot write file \"" + path + "\". " + std::strerror(c.fault.error));
    }
    EXPECT_EQ(ReadFileBytes(path), c.contents);
  }
}

TEST(WritableFile, OpenAndCloseErrorsNameTheFile) {
  TempDir dir;
  TWritableFile f;
  const std::string missing = dir.File("no/such/folder/x.csv");
  EXPECT_EQ(f.TryOpen(missing, TWritableFile::OpenMode::Append), ENOENT);
  EXPECT_FALSE(f.IsOpen());
  try {
    f.Open(missing, TWritableFile::OpenMode::Truncate);
    FAIL() << "opened a file in a missing folder";
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + missing + "\". " + std::strerror(ENOENT));
  }
  EXPECT_THROW(f.Write("x"), Error); // not open
  f.Close();                         // harmless when closed

  // Append keeps what is there; the descriptor goes with the object.
  const std::string path = dir.File("a.txt");
  WriteFileText(path, "one ");
  int fd = -1;
  {
    TWritableFile a;
    a.Open(path, TWritableFile::OpenMode::Append);
    fd = a.Descriptor();
    a.Write("two");
  }
  EXPECT_EQ(ReadFileBytes(path), "one two");
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor was left open";
}
