// The test process's environment, work on a thread of its own, and waits.
#include "tests/harness/threads.h"

#include "platform/threads.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

namespace harness {

void prepare_environment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime_dir = QDir::tempPath() + "/dragon-tests-runtime";
        QDir().mkpath(runtime_dir);
        QFile::setPermissions(runtime_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_dir.toUtf8());
    }
}

void run_on_program_thread(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread program([&] {
        work();
        done.store(true, std::memory_order_release);
    });
    // The window thread serves its events meanwhile and sleeps between rounds rather than
    // spinning: on a busy machine a spinning window thread would take its CPU from the work.
    while (!done.load(std::memory_order_acquire)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    program.join();
}

void run_on_window(const std::function<void()>& work) {
    platform::call_on_window_thread(work);
}

void process_events_for(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

bool wait_until(const std::function<bool()>& condition, int timeout_milliseconds) {
    const bool on_window_thread = platform::on_window_thread();
    const auto holds = [&] {
        bool held = false;
        platform::call_on_window_thread([&] { held = condition(); });
        return held;
    };
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() > timeout_milliseconds)
            return false;
        if (on_window_thread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace harness
