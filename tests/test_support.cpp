// Helpers for tests that drive the real platform layer on the offscreen platform.
#include "tests/test_support.h"

#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/surface/surface_lock.h"
#include "platform/surface/surface_view.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <utility>

namespace test_support {

// Qt reads both variables as the application object starts, so a later call changes nothing for
// it. A variable set to an empty text counts as unset.
void prepare_environment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime_dir = QDir::tempPath() + "/dragon-tests-runtime";
        QDir().mkpath(runtime_dir);
        // Qt warns about a runtime folder that others can enter. The folder outlives the run and
        // mkpath() follows the umask, so the permissions are set each time.
        QFile::setPermissions(runtime_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_dir.toUtf8());
    }
}

void run_on_program_thread(const std::function<void()>& work) {
    // The release store and the acquire load make everything the work wrote visible here once the
    // loop ends. The work must not throw: an exception that leaves a std::thread ends the process.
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

// A time of 0 or less serves no events at all. A round may overrun the time by a few milliseconds.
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
    // The result comes out through held, which is read right after the hand-over, so the condition
    // must have run by then.
    const auto holds = [&] {
        bool held = false;
        platform::call_on_window_thread([&] { held = condition(); });
        return held;
    };
    QElapsedTimer timer;
    timer.start();
    // The condition is looked at before the clock, so even a timeout of 0 gives it one look.
    while (!holds()) {
        if (timer.elapsed() > timeout_milliseconds)
            return false;
        if (on_window_thread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QWidget* wait_for_modal(int timeout_milliseconds) {
    QWidget* modal = nullptr;
    // The pointer is fetched inside the condition because widgets may be touched on the window
    // thread only, and that is where wait_until runs it.
    wait_until(
        [&] {
            modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->isVisible();
        },
        timeout_milliseconds);
    return modal;
}

void act_on_next_modal(std::function<void(QWidget*)> script,
                       std::function<void(QWidget*)> close_if_open) {
    // A modal window that another thread asks for runs its loop inside whatever this thread is
    // doing at the time; a wait for it here would sit under that loop until the window closed. So
    // the driver never waits: it looks every millisecond, from whichever loop is running then.
    auto* driver = new QTimer(QCoreApplication::instance());
    QElapsedTimer waited;
    waited.start();
    // The slot outlives this call, so it holds copies of both functions and of the started clock.
    // Whatever those functions captured by reference must still exist when the modal window shows.
    QObject::connect(driver, &QTimer::timeout, [=] {
        // The script may destroy the window; the QPointer then turns null and the closer is
        // skipped.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        const bool shown = modal != nullptr && modal->isVisible();
        if (!shown && !waited.hasExpired(wait_limit_milliseconds))
            return;
        // Stopped before the script runs, since a script that serves events would otherwise let
        // the timer fire again and start a second script. Inside its own signal the timer can't be
        // deleted at once, hence deleteLater().
        driver->stop();
        driver->deleteLater();
        ASSERT_TRUE(shown) << "the modal window did not show";
        script(modal);
        if (modal != nullptr && modal->isVisible())
            close_if_open(modal);
    });
    driver->start(1);
}

QWidget* dialog_control(QWidget* dialog, int control_id) {
    // Relies on each control's widget having its id in decimal as its object name: control 10 is
    // found as "10", at any depth. An unknown id gives null.
    return dialog == nullptr ? nullptr : dialog->findChild<QWidget*>(QString::number(control_id));
}

// With a mean advance of 6 pixels and a height of 13, across is 1.5 and down is 1.625. The place
// {10, 100, 40, 14} then has its edges at 15 and 75 across, 163 and 185 down, which makes 60 x 22
// pixels. The font is measured once, on the first call, which needs the application object.
QRect dialog_units_in_pixels(const DialogPlace& place) {
    static const auto [across, down] = [] {
        const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 8));
        int advances = 0;
        for (char letter = 'a'; letter <= 'z'; ++letter)
            advances += metrics.horizontalAdvance(QChar(letter)) +
                        metrics.horizontalAdvance(QChar(letter - 'a' + 'A'));
        return std::pair{qRound(advances / 52.0) / 4.0, metrics.height() / 8.0};
    }();
    const QPoint top_left(qRound(place.x * across), qRound(place.y * down));
    const QPoint past_bottom_right(qRound((place.x + place.width) * across),
                                   qRound((place.y + place.height) * down));
    // QRect takes its second point as the last pixel inside, so the edge past the end moves back
    // by one.
    return QRect(top_left, past_bottom_right - QPoint(1, 1));
}

QRect place_in_dialog(QWidget* dialog, QWidget* control) {
    // The dialog must be an ancestor of the control, as mapTo() requires.
    return QRect(control->mapTo(dialog, QPoint(0, 0)), control->size());
}

QRect scroll_bar_part(QScrollBar* bar, QStyle::SubControl part) {
    // QScrollBar fills its own option in a protected method, so the same fields are copied here by
    // hand. One left out would place the parts for some other bar, for instance with the thumb at
    // the wrong spot.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

QApplication& start_frame_with_surface(int& argc, char** argv, int width, int height) {
    prepare_environment();
    // QApplication keeps the reference to argc, so argc and argv must outlive the returned object.
    QApplication& application = platform::create_application(argc, argv);
    menu_setup_hook();
    platform::create_frame();
    platform::show_frame();
    open_drawing_window(width, height);
    return application;
}

void open_drawing_window(int width, int height) {
    // start_frame_with_surface has already made the frame when it gets here, so create_frame() has
    // to accept a second call.
    platform::create_frame();
    if (!platform::frame()->isVisible())
        platform::show_frame();
    open_graphics_window(10, u"user", u"Drawing window");
    set_window_state(10, WindowState{window_state_maximised, 0, 0, 0, 0});
    configure_surface(width, height);
}

bool configure_surface(int width, int height) {
    // The high 16 bits hold 8 and the low 16 bits hold 12.
    constexpr std::int32_t eight_by_twelve = 0x0008000C;
    return configure_window(WindowConfiguration{static_cast<std::int16_t>(width),
                                                static_cast<std::int16_t>(height),
                                                -1,
                                                -1,
                                                -1,
                                                eight_by_twelve,
                                                {}});
}

QImage surface_copy() {
    const platform::SurfaceReadLock lock;
    return platform::copy_surface(lock);
}

QRgb surface_pixel(int x, int y) {
    const platform::SurfaceReadLock lock;
    const QImage pixel = platform::copy_surface(lock, QRect(x, y, 1, 1));
    // A null copy gives 0, which is fully transparent and so differs from opaque black,
    // 0xff000000.
    return pixel.isNull() ? 0 : pixel.pixel(0, 0);
}

// By default SIGXFSZ kills the process; ignored, it leaves the write to fail with an error. It is
// ignored before the limit drops, so that no write in between is fatal. Only the soft limit
// changes, as an ordinary process can't raise a lowered hard limit again. Both settings hold for
// the whole process.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    old_limit_ = old_limit.rlim_cur;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Undone in reverse order: the limit goes back first, while the signal is still ignored.
FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(old_limit_);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler_);
}

} // namespace test_support
