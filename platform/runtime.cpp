// The application object, the program thread and calls carried over to the window thread.
#include "platform/runtime.h"

#include "platform/surface_lock.h"
#include "platform/window_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace platform {

QApplication& create_application(int& argc, char** argv) {
    forbid_drawing_on_this_thread();
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // Never destroyed: the process ends through exit_process, with the program thread running.
    return *new QApplication(argc, argv);
}

bool on_window_thread() {
    QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void call_on_window_thread(const std::function<void()>& work) {
    if (on_window_thread()) {
        work();
        return;
    }
    release_surface();
    // Qt's queue hands the call over through its own futexes, which the thread sanitizer cannot
    // see. The hand-over itself therefore also passes through standard locks: one held while the
    // call is posted and taken before it runs, and one with the condition for the way back.
    static std::mutex posting;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    {
        std::lock_guard posted(posting);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                { std::lock_guard received(posting); }
                work();
                std::lock_guard lock(mutex);
                done = true;
                finished.notify_one();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
}

void start_program_thread(void (*routine)()) {
    std::thread program([routine] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 1);
        routine();
    });
    program.detach();
}

void exit_process() {
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace platform

void run_events_until(bool (*condition)()) {
    if (!platform::on_window_thread()) {
        platform::release_surface();
        while (!condition())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    // Only calls from the program thread are served meanwhile; the user's input waits.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(1);
    if (!condition())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void sleep_ms(std::int32_t milliseconds) {
    platform::release_surface();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
