#pragma once
// File and path helpers. Paths use "/"; texts are bytes (UTF-8).
#include <cstdint>
#include <string>
#include <string_view>

namespace tabuvert {

bool FileExists(const std::string &path); // a regular file (or a link to one)
bool DirectoryExists(const std::string &path);
// Creates the folder and its parents; false when it cannot.
bool ForceDirectories(const std::string &path);

// The largest file a user hands the program to read whole (session, workspace, SQL script).
inline constexpr size_t kMaxInputFileBytes = size_t(64) << 20;

// Why a path cannot be read whole as an input file: "" when it names a regular file (or a
// link to one) of at most maxBytes; else "not exists.", "is not a regular file." or "is
// larger than 64 MiB.", to follow the path in a message.
std::string InputFileProblem(const std::string &path, size_t maxBytes = kMaxInputFileBytes);

// Reads the whole of a regular file (or a link to one) of at most maxBytes; false when it
// cannot be opened or read, or is refused: a device, FIFO or socket is never read (it may
// block or never end), nor a file larger than maxBytes. refused (when given) receives why a
// file that exists was refused, and stays empty for other failures (errno tells them).
bool TryReadFile(const std::string &path, std::string &out, size_t maxBytes = SIZE_MAX, std::string *refused = nullptr);
// Reads the whole file as TryReadFile does; raises Error("Cannot open file \"path\". <reason>")
// when it cannot.
std::string ReadFileBytes(const std::string &path, size_t maxBytes = SIZE_MAX);
// Reads a text file (at most maxBytes, as ReadFileBytes): a UTF-8 byte-order mark is
// skipped; UTF-16 files (by their mark) are turned into UTF-8.
std::string ReadTextFile(const std::string &path, size_t maxBytes = kMaxInputFileBytes);
// Writes (replacing) the file. With privateFile the file is created, or set, 0600.
// Raises Error naming the file when it cannot be written.
void WriteFileText(const std::string &path, std::string_view data, bool privateFile = false);
void AppendFileText(const std::string &path, std::string_view data);

// Copies an existing file to path + ".bak" before it is overwritten (nothing when the file
// does not exist). Raises Error when the copy fails.
void BackupFile(const std::string &path);
bool DeleteFile(const std::string &path);
bool CopyFileTo(const std::string &from, const std::string &to);

std::string ExtractFileName(std::string_view path);                     // "a/b.txt" -> "b.txt"
std::string ExtractFilePath(std::string_view path);                     // "a/b.txt" -> "a/" (with the separator)
std::string ExtractFileDir(std::string_view path);                      // "a/b.txt" -> "a"
std::string ExtractFileExt(std::string_view path);                      // "a/b.txt" -> ".txt"; "" when none
std::string ChangeFileExt(std::string_view path, std::string_view ext); // ext with its dot
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string CombinePath(std::string_view dir, std::string_view name);
bool IsWritableDirectory(const std::string &path);

} // namespace tabuvert
