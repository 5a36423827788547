// Modal windows met from a test: acted on, read and closed from whichever event loop runs.
#include "tests/harness/modal_windows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace harness {

namespace {

// The modal window on top now, if it is shown and is not the one to ignore.
QWidget* shown_modal_other_than(const QPointer<QWidget>& ignored) {
    QWidget* modal = QApplication::activeModalWidget();
    const bool shown = modal != nullptr && modal->isVisible() && modal != ignored.data();
    return shown ? modal : nullptr;
}

ShownBox read(QWidget* window) {
    ShownBox shown;
    shown.class_name = window->metaObject()->className();
    shown.title = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        shown.text = box->text();
        shown.icon = box->icon();
        shown.buttons = static_cast<int>(box->buttons().size());
    }
    return shown;
}

void close_as_read(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window))
        box->buttons().constFirst()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

QWidget* wait_for_modal(int timeout_milliseconds) {
    QWidget* modal = nullptr;
    wait_until(
        [&] {
            modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->isVisible();
        },
        timeout_milliseconds);
    return modal;
}

void act_on_next_modal(Script script, Script close) {
    // A modal window that another thread asks for runs its loop inside whatever this thread is
    // doing at the time; a wait for it here would sit under that loop until the window closed. So
    // the look never waits: it comes every millisecond, from whichever loop is running then. Each
    // look has a timer of its own, since Qt does not fire a timer again while its slot runs: a
    // script that opens a window in its turn can look for that one too.
    auto* looks = new QTimer(QCoreApplication::instance());
    const QPointer<QWidget> ignored = QApplication::activeModalWidget();
    QElapsedTimer waited;
    waited.start();
    QObject::connect(looks, &QTimer::timeout, [=] {
        QPointer<QWidget> modal = shown_modal_other_than(ignored);
        if (modal == nullptr && !waited.hasExpired(wait_limit_milliseconds))
            return;
        looks->stop();
        looks->deleteLater();
        ASSERT_NE(modal, nullptr) << "the modal window did not show";
        script(modal);
        if (modal != nullptr && modal->isVisible())
            close(modal);
    });
    looks->start(1);
}

void reject_dialog(QWidget* window) {
    static_cast<QDialog*>(window)->reject();
}

void PrintTo(const ShownBox& box, std::ostream* out) {
    *out << box.class_name.toStdString() << " \"" << box.title.toStdString() << "\": \""
         << box.text.toStdString() << "\"";
}

BoxWatch::BoxWatch(Script look)
    : look_(std::move(look)), ignored_(QApplication::activeModalWidget()),
      timer_(new QTimer(QCoreApplication::instance())) {
    QObject::connect(timer_, &QTimer::timeout, [this] { look_once(); });
    timer_->start(1);
}

BoxWatch::~BoxWatch() {
    delete timer_;
}

void BoxWatch::look_once() {
    if (!since_first_look_.isValid())
        since_first_look_.start();
    QPointer<QWidget> modal = shown_modal_other_than(ignored_);
    if (modal == nullptr)
        return;
    boxes_.push_back(read(modal));
    if (look_)
        look_(modal);
    if (modal != nullptr && modal->isVisible())
        close_as_read(modal);
}

Boxes BoxWatch::boxes() {
    // A box that the code showed was up while the code ran, and is read already; one that comes
    // after it comes from an event that it left behind.
    EXPECT_TRUE(wait_until([this] {
        return !boxes_.empty() ||
               (since_first_look_.isValid() && since_first_look_.hasExpired(500));
    }));
    timer_->stop();
    return boxes_;
}

Boxes boxes_shown_by(const std::function<void()>& action, const Script& look) {
    BoxWatch watch(look);
    action();
    return watch.boxes();
}

} // namespace harness
