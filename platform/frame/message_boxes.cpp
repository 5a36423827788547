// The boxes over the frame, or over the full-screen view while it is shown: the program's message
// box, the box of a failure, and the About box with the text that start-up gave.
#include "platform/frame/message_boxes.h"

#include "platform/frame/frame.h"
#include "platform/frame/modal_frame.h"
#include "platform/qt_text.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr int about_text_capacity = 512;

// The About text as set_about_text left it; the window thread's own.
QString about;

QString up_to_terminator(text_view text) {
    const std::size_t end = text.find(u'\0');
    return platform::shown_text(end == text_view::npos ? text : text.substr(0, end));
}

// Shows the box modally over its owner, with a modal window's frame: Qt gives a message box a
// close button and a system menu of its own, which the flags take away again.
void run_box(QMessageBox& box) {
    box.setWindowFlags(platform::modal_window_flags(true));
    platform::keep_modal_window_in_reach(box);
    box.exec();
}

} // namespace

namespace platform {

void show_failure(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, modal_owner());
    run_box(box);
}

QString visible_name(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (const char32_t code : name.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (code < 0x20)
            shown += QChar(char16_t(0x2400 + code)); // the Control Pictures, in their order
        else if (code == 0x7f)
            shown += QChar(char16_t(0x2421));
        else if (!QChar::isPrint(code) || category == QChar::Separator_Line ||
                 category == QChar::Separator_Paragraph)
            shown += QStringLiteral("<U+%1>")
                         .arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'))
                         .toUpper();
        else
            shown += QString::fromUcs4(&code, 1);
    }
    return shown;
}

QString about_text() {
    return about;
}

} // namespace platform

bool set_about_text(text_view text) {
    QString shown = up_to_terminator(text.substr(0, about_text_capacity));
    platform::call_on_window_thread([&] { about = shown; });
    return true;
}

// Returns 1, the OK button, once the user has closed the box. The kind is accepted and unused:
// every box has the one OK button and no icon.
std::int32_t message_box(text_view text, text_view caption, std::int32_t /*kind*/) {
    const QString shown = up_to_terminator(text);
    const QString shown_caption = up_to_terminator(caption);
    platform::call_on_window_thread([&] {
        QMessageBox box(platform::modal_owner());
        box.setIcon(QMessageBox::NoIcon);
        box.setTextFormat(Qt::PlainText);
        box.setText(shown);
        box.setWindowTitle(shown_caption);
        box.setStandardButtons(QMessageBox::Ok);
        // No icon anywhere: some styles would decorate the button.
        box.button(QMessageBox::Ok)->setIcon(QIcon());
        box.setWindowModality(Qt::ApplicationModal);
        run_box(box);
    });
    return 1;
}

// The menu routine of "О программе": the item's state is accepted and unused.
void command_about(std::int32_t /*item_state*/) {
    platform::call_on_window_thread([] {
        QString text = platform::about_text();
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox box(QMessageBox::Information, QStringLiteral("О программе"), text,
                        QMessageBox::Ok, platform::modal_owner());
        run_box(box);
    });
}
