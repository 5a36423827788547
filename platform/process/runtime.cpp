// The application object, the program thread and calls carried over to the window thread.
#include "platform/process/runtime.h"

#include "platform/surface/surface_lock.h"
#include "platform/window_services.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QTranslator>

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
    auto* application = new QApplication(argc, argv);
    load_toolkit_translation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return *application;
}

bool load_toolkit_translation(const QString& folder) {
    // The program speaks Russian wherever it runs, so Qt's parts of it do too: their texts, and
    // the names of file types in the file dialogs, which follow the default locale. (Their dates
    // follow the system's locale, which stays as the user has it.)
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    // Qt's own catalogue for its core, GUI, widgets and print support.
    auto* translation = new QTranslator(QCoreApplication::instance());
    if (!translation->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translation;
        std::fprintf(stderr,
                     "dragon: Qt's Russian translation (qtbase_ru.qm) is not in %s, so Qt's own "
                     "dialogs and menus speak English (Debian: install qt6-translations-l10n).\n",
                     QFile::encodeName(QDir::toNativeSeparators(folder)).constData());
        return false;
    }
    QCoreApplication::installTranslator(translation);
    return true;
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

void exit_process(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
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
