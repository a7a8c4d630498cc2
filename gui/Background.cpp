/*
 * Runs work on a std::thread while the calling thread turns a local QEventLoop, and lets a worker
 * call back into the window's thread. RunInBackground puts the disabled widget and busy cursor
 * around RunWithEventLoop. CallOnGuiThread can be used from inside such work because the loop
 * still serves queued calls.
 */
#include "gui/Background.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <exception>
#include <thread>

namespace tabuvert {

void RunWithEventLoop(const std::function<void()> &work, const std::function<void()> &started) {
  std::exception_ptr failure;
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  if (started) started();
  // The quit may be posted before exec starts; exec then returns at its first turn.
  while (!done)
    loop.exec();
  // Joined before loop and failure go out of scope, as the worker uses both by reference; after
  // the join failure can be read without a lock.
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

void RunInBackground(QWidget *busy, const std::function<void()> &work) {
  // Goes null if the widget is destroyed while the loop runs, so Restore then leaves it alone.
  QPointer<QWidget> guard(busy);
  const bool wasEnabled = busy && busy->isEnabled();
  if (busy) busy->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  struct Restore {
    QPointer<QWidget> &guard;
    bool wasEnabled;
    ~Restore() {
      QApplication::restoreOverrideCursor();
      if (guard && wasEnabled) guard->setEnabled(true);
    }
  } restore{guard, wasEnabled};
  RunWithEventLoop(work);
}

void CallOnGuiThread(const std::function<void()> &f) {
  QCoreApplication *app = QCoreApplication::instance();
  // A blocking queued call to one's own thread would never return.
  if (!app || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

} // namespace tabuvert
