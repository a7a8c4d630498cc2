#pragma once
namespace tabuvert {
// Registers the Sqlite kind's classes with the class registry (called at start-up).
void RegisterSqliteClasses();
} // namespace tabuvert
