#pragma once
// The SQLite files of this process go through a VFS that writes a WAL file's frames in large
// writes instead of two system calls per page (see SqliteWalVfs.cpp). Registered as the
// default VFS, once; harmless to call again.
namespace tabuvert {

void RegisterSqliteWalVfs();

// A further VFS, for a connection that only checkpoints a WAL database beside its writer (and
// syncs the database at each checkpoint: synchronous NORMAL or FULL): it also gathers the
// pages written into the database file. Chosen with the SQLite connection option "Vfs".
inline constexpr const char *kSqliteCheckpointVfs = "tabuvert-checkpoint";

} // namespace tabuvert
