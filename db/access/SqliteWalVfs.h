#pragma once
// The SQLite files of this process go through a VFS that writes a WAL file's frames in large
// writes instead of two system calls per page (see SqliteWalVfs.cpp). Registered as the
// default VFS, once; harmless to call again.
namespace tabuvert {

void RegisterSqliteWalVfs();

} // namespace tabuvert
