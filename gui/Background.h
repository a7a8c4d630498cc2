#pragma once
// Long work of the window face (a logon, a server round trip) runs on a worker thread while
// the window's thread turns a local event loop, so the window repaints and timers run. The
// caller's widget is disabled meanwhile, so the user can't start a second run from it;
// an exception of the work is raised again on the window's thread.
#include <functional>

class QWidget;

namespace tabuvert {

// Runs work on a worker thread and returns when it has ended. busy (may be null) is disabled
// and shows a busy cursor while the work runs.
void RunInBackground(QWidget *busy, const std::function<void()> &work);

// The loop under RunInBackground, for callers that keep parts of their window usable (a Stop
// button): runs work on a worker thread while the window's thread turns a local event loop;
// started (may be empty) runs on the window's thread once the worker is going. Raises the
// work's exception again.
void RunWithEventLoop(const std::function<void()> &work, const std::function<void()> &started = {});

// Runs f on the window's thread and waits for it; from the window's thread it runs at once.
// For questions a worker must ask the user (an SSH host key).
void CallOnGuiThread(const std::function<void()> &f);

} // namespace tabuvert
