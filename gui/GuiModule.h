#pragma once
// The window face's part of start-up: registers the logon panels and installs the entry
// that runs the main window. Nothing of Qt is started here; the window's toolkit starts only
// when the program runs without parameters.
namespace tabuvert {

void InstallGuiModule();

// Installs the hooks through which the core asks the user (connection errors, unknown SSH
// host keys, error reports); RemoveGuiHooks takes them out again.
void InstallGuiHooks();
void RemoveGuiHooks();

} // namespace tabuvert
