#pragma once
namespace tabuvert {
// Registers the Mysql kind's classes with the class registry (called at start-up).
void RegisterMysqlClasses();
} // namespace tabuvert
