// The shown dialog: how it stands among the windows, its life from dialog_run_modal until
// dialog_exit closes it, and the modal run on the window thread.
#include "platform/dialogs/dialog_builder.h"
#include "platform/dialogs/dialog_keyboard.h"
#include "platform/dialogs/dialog_record.h"
#include "platform/frame/frame.h"
#include "platform/frame/modal_frame.h"
#include "platform/threads.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <qdrawutil.h>

#include <functional>

namespace {

// How a dialog stands among the windows: its owner, its window flags and modality, whether it
// draws its own frame and whether it is centred. They are decided here alone, from the style of
// its template.
struct WindowDecoration {
    QWidget* owner;
    Qt::WindowFlags flags;
    Qt::WindowModality modality;
    bool draws_own_frame;
    bool caption_bar; // where the dialog gives itself its frame: see give_own_frame (own_frame.h)
    bool centred;
};

WindowDecoration decoration_of(const DialogTemplate& layout) {
    const std::uint32_t style = layout.style;
    Qt::WindowFlags flags = platform::modal_window_flags((style & dialog_title_bar) != 0);
    if (style & dialog_close_box)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return {
        // Over the full-screen view while it is shown, which it would fall beneath otherwise.
        .owner = platform::modal_owner(),
        .flags = flags,
        // While it is open, the frame and its menus wait.
        .modality = Qt::ApplicationModal,
        // Without a title bar the window manager draws no frame either, so the dialog draws its
        // own; where Qt would draw the frames (Wayland), the own frame draws the border round
        // its own caption bar instead (see give_own_frame).
        .draws_own_frame = (style & dialog_modal_frame) != 0 && (style & dialog_title_bar) == 0,
        .caption_bar = (style & dialog_title_bar) != 0,
        .centred = (style & dialog_centred) != 0,
    };
}

// One shown dialog. It lives from dialog_run_modal until dialog_exit closes it, and reaches its
// record only while the record still names it as its window.
class TemplateDialog final : public QDialog,
                             public platform::DialogWindow,
                             public platform::ControlEvents {
public:
    TemplateDialog(DialogRecord& record, const DialogTemplate& layout,
                   const WindowDecoration& decoration, std::function<void()> on_closed)
        : QDialog(decoration.owner, decoration.flags), record_(record),
          on_closed_(std::move(on_closed)), centred_(decoration.centred),
          draws_own_frame_(decoration.draws_own_frame),
          controls_(platform::build_dialog(*this, record, layout, *this)),
          keyboard_(*this, record, layout, controls_) {
        setWindowModality(decoration.modality);
        platform::keep_modal_window_in_reach(
            *this, {.caption_bar = decoration.caption_bar, .border = !draws_own_frame_});
        keyboard_.attach();
        if (centred_)
            centre_on_screen();
    }

    void show_modal() {
        // X11 window managers show the program's name for an empty title; a blank keeps the
        // title bar as empty as the template has it.
        create();
        if (windowTitle().isEmpty())
            windowHandle()->setTitle(QStringLiteral(" "));
        show();
        // Now that the window has its frame, the whole of it is centred, the frame included.
        if (centred_)
            centre_on_screen();
        activateWindow();
    }

    void show_control(int index) override {
        if (QWidget* widget = controls_.widgets[index])
            platform::show_control(*widget, record_.controls[index]);
    }

    void read_back() override {
        for (int index = 0; index < record_.control_count; ++index) {
            if (QWidget* widget = controls_.widgets[index])
                platform::read_back_control(*widget, record_.controls[index]);
        }
    }

    void close_from_program() override {
        closed_ = true;
        hide();
        // The close may come from inside a callback, which may still go on (to release the record,
        // say): the run ends, and the dialog goes, only once the window thread is back in its loop.
        if (on_closed_)
            QMetaObject::invokeMethod(qApp, std::move(on_closed_), Qt::QueuedConnection);
        deleteLater();
    }

    void reject() override {} // Escape and every other way to cancel do nothing.

    void push_button_clicked(int index) override {
        if (!reaches_record(index))
            return;
        const ControlRecord& control = record_.controls[index];
        if (control.callback != nullptr) {
            call_back(index, callback_clicked);
            return;
        }
        record_.return_value = control.id;
        dialog_exit(record_);
    }

    void radio_button_clicked(int index) override {
        if (!reaches_record(index))
            return;
        platform::set_radio_state(record_, index, true);
        platform::show_changed_control(record_, index);
        call_back(index, callback_clicked);
    }

    void scroll_bar_moved(int index) override {
        if (!reaches_record(index))
            return;
        platform::read_back_control(*controls_.widgets[index], record_.controls[index]);
        call_back(index, callback_scrolled);
    }

protected:
    // The keys that reach the dialog itself: Enter and Escape are the keyboard's.
    void keyPressEvent(QKeyEvent* event) override {
        if (!keyboard_.take_dialog_key(*event))
            QDialog::keyPressEvent(event);
    }

    // The controls' keys come here before the controls see them, and go to the keyboard while the
    // dialog still reaches its record; so do Tab's moves.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QDialog::eventFilter(watched, event);
        const int index = controls_.index_of(watched);
        if (index < 0 || !reaches_record(index))
            return false;
        return keyboard_.take_control_key(index, *static_cast<QKeyEvent*>(event));
    }

    bool focusNextPrevChild(bool next) override {
        return reaches_record() && keyboard_.move_round_tab_stops(next);
    }

    // Closing by the window manager does nothing; only the program closes the dialog.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        if (!draws_own_frame_)
            return;
        QPainter painter(this);
        qDrawWinPanel(&painter, rect(), palette(), false);
    }

private:
    void centre_on_screen() {
        const QWidget* owner = parentWidget();
        QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        const QRect area = screen->availableGeometry();
        const QSize outside = frameGeometry().size();
        move(area.x() + (area.width() - outside.width()) / 2,
             area.y() + (area.height() - outside.height()) / 2);
    }

    // Whether the dialog may still reach its record: not after dialog_exit or a new init.
    bool reaches_record() const { return !closed_ && record_.window == this; }

    bool reaches_record(int index) const {
        return reaches_record() && index < record_.control_count;
    }

    void call_back(int index, std::int32_t callback_kind) {
        const ControlRecord& control = record_.controls[index];
        if (control.callback != nullptr)
            control.callback(record_, control.id, callback_kind);
    }

    DialogRecord& record_;
    std::function<void()> on_closed_;
    const bool centred_;
    const bool draws_own_frame_;
    const platform::ControlWidgets controls_;
    platform::DialogKeyboard keyboard_;
    bool closed_ = false;
};

// On the window thread: builds the dialog, shows it modally and runs its loop until the program
// closes it.
std::int32_t run_dialog(DialogRecord& dialog) {
    const DialogTemplate* layout = platform::find_template(dialog.template_id);
    if (layout == nullptr || dialog.window != nullptr ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return -1;
    QEventLoop loop;
    auto* window =
        new TemplateDialog(dialog, *layout, decoration_of(*layout), [&loop] { loop.quit(); });
    dialog.window = window;
    window->show_modal();
    loop.exec(QEventLoop::DialogExec);
    return dialog.return_value;
}

} // namespace

// Asked from the program thread, the dialog runs on the window thread while the program thread
// waits; its callbacks run there too.
std::int32_t dialog_run_modal(DialogRecord& dialog) {
    std::int32_t result = -1;
    platform::call_on_window_thread([&] { result = run_dialog(dialog); });
    return result;
}
