// The whole program in a Wayland session: on a real compositor (weston, headless, started here),
// its dialogs and message boxes carry no frame of Qt's, whose minimise button would hide a modal
// window for good, and what the compositor shows is what they draw, caption bar and one border;
// a dragon drawn there shows on the compositor pixel for pixel. The program is driven in this
// process, as the other program tests drive it: the headless compositor has no input devices.
#include "dialogs/dialog_templates.h"
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/window_services.h"
#include "tests/harness/dialogs.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/surface.h"
#include "tests/harness/user.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/prctl.h>

namespace {

using namespace harness;

constexpr int output_width = 1280, output_height = 800;

// weston with its headless backend and software renderer, on a socket in a runtime folder of its
// own; its debugging protocols on, so that weston-screenshooter may read what it shows.
class HeadlessCompositor {
public:
    bool start() {
        if (!runtime_.isValid())
            return false;
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        qputenv("WAYLAND_DISPLAY", socket);
        qunsetenv("DISPLAY");
        weston_.setProgram(QStringLiteral("weston"));
        weston_.setArguments(
            {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
             QStringLiteral("--width=%1").arg(output_width),
             QStringLiteral("--height=%1").arg(output_height),
             QStringLiteral("--socket=") + QLatin1String(socket), QStringLiteral("--no-config"),
             QStringLiteral("--debug"), QStringLiteral("--idle-time=0"),
             QStringLiteral("--log=") + runtime_.filePath("weston.log")});
        weston_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The compositor ends with the test: stopped before, it would take the program's
        // connection away under it, and Qt ends a process that loses its compositor.
        weston_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        weston_.start();
        if (!weston_.waitForStarted(10000))
            return false;
        for (int waited = 0; waited < 10000; waited += 20) {
            if (QFileInfo::exists(runtime_.filePath(QLatin1String(socket))))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // What the compositor shows now.
    QImage screenshot() const {
        QTemporaryDir folder;
        QProcess shooter;
        shooter.setWorkingDirectory(folder.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(15000) || shooter.exitCode() != 0)
            return {};
        const QStringList taken = QDir(folder.path()).entryList({QStringLiteral("*.png")});
        if (taken.size() != 1)
            return {};
        return QImage(folder.filePath(taken.constFirst())).convertToFormat(QImage::Format_RGB32);
    }

    // The runtime folder, its socket and log go with the test; the process ends with _Exit, which
    // runs no destructor.
    void remove_runtime_folder() { runtime_.remove(); }

    static constexpr char socket[] = "dragon-wayland-test";

private:
    QTemporaryDir runtime_{QDir::tempPath() + QStringLiteral("/dragon-wl-XXXXXX")};
    QProcess weston_;
};

HeadlessCompositor* compositor = nullptr;

// Where the picture stands in the screenshot, pixel for pixel; nothing when it is nowhere.
std::optional<QPoint> find_in(const QImage& screenshot, const QImage& picture) {
    const QImage wanted = picture.convertToFormat(QImage::Format_RGB32);
    const qsizetype row_bytes = qsizetype{wanted.width()} * 4;
    for (int y = 0; y + wanted.height() <= screenshot.height(); ++y) {
        for (int x = 0; x + wanted.width() <= screenshot.width(); ++x) {
            bool same = true;
            for (int row = 0; row < wanted.height() && same; ++row)
                same = std::memcmp(screenshot.constScanLine(y + row) + qsizetype{x} * 4,
                                   wanted.constScanLine(row), static_cast<size_t>(row_bytes)) == 0;
            if (same)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// What the compositor shows of a modal window, once the window has had time to present itself:
// the window's own picture, found there pixel for pixel, with no frame of Qt's around it.
void expect_shown_as_drawn(QWidget* window, const char* what) {
    ASSERT_NE(window, nullptr) << what;
    QImage drawn;
    QMargins qt_frame;
    Qt::WindowFlags flags;
    on_window([&] {
        drawn = window->grab().toImage();
        qt_frame = window->windowHandle()->frameMargins();
        flags = window->windowFlags();
    });
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint)) << what << ": Qt would draw its frame";
    EXPECT_EQ(qt_frame, QMargins()) << what << ": Qt's frame, with minimise and maximise";
    // A new window fades in: it is shown as it is drawn once the fade is over.
    QImage shown;
    std::optional<QPoint> at;
    for (int look = 0; look < 10 && !at; ++look) {
        QThread::msleep(look == 0 ? 0 : 300);
        shown = compositor->screenshot();
        ASSERT_FALSE(shown.isNull()) << "no screenshot from the compositor";
        at = find_in(shown, drawn);
    }
    // What the compositor showed stays for a look, in the test's folder, and on a failure what
    // the window drew beside it.
    const QString name = QString::fromUtf8(what).replace(u' ', u'-');
    shown.save(QStringLiteral("wayland-session-%1.png").arg(name));
    if (!at)
        drawn.save(QStringLiteral("wayland-session-%1-drawn.png").arg(name));
    EXPECT_TRUE(at.has_value()) << what << " does not show as it draws itself";
}

class WaylandSession : public testing::Test {};

TEST_F(WaylandSession, RunsNativelyOnTheCompositor) {
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

TEST_F(WaylandSession, DialogsBoxesAndADrawingShowAsUnderX) {
    // The program started as main() starts it.
    open_program_frame();
    platform::start_program_thread(program_main);

    as_user([] {
        // The video memory dialog, with no caption bar, as under X.
        QWidget* question = wait_for_modal();
        expect_shown_as_drawn(question, "the video memory dialog");
        ASSERT_NE(question, nullptr);
        click(question, size_512_kb_button);
        click(question, next_button);
        ASSERT_TRUE(wait_until([] { return surface_pixel(0, 0) == qRgb(127, 127, 127); }))
            << "the grey surface did not appear";
    });

    as_user([] {
        // The parameters dialog, a child of the frame, with its caption bar.
        choose(dragon_menu, new_item);
        QWidget* parameters = wait_for_modal();
        ASSERT_NE(parameters, nullptr) << "no parameters dialog";
        EXPECT_EQ(on_window([&] { return parameters->windowHandle()->transientParent(); }),
                  on_window([] { return platform::frame()->windowHandle(); }))
            << "the dialog is not placed over the frame";
        expect_shown_as_drawn(parameters, "the parameters dialog");
        click(parameters, build_button);

        // The completion box, its caption whole in its own bar.
        QWidget* box = wait_for_modal();
        ASSERT_EQ(box, completion_box());
        expect_shown_as_drawn(box, "the completion box");
        close_message_box(box);
        ASSERT_TRUE(wait_until_idle());

        // The dragon, as the compositor shows it.
        QThread::msleep(300);
        const QImage shown = compositor->screenshot();
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(find_in(shown, surface_copy()).has_value())
            << "the compositor does not show the surface pixel for pixel";
    });
}

} // namespace

int main(int argc, char** argv) {
    HeadlessCompositor weston;
    if (!weston.start()) {
        std::fprintf(stderr, "weston, headless, did not start (Debian: install weston)\n");
        return 1;
    }
    compositor = &weston;
    qputenv("QT_QPA_PLATFORM", "wayland");
    platform::create_application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    weston.remove_runtime_folder();
    std::fflush(nullptr);
    std::_Exit(result);
}
