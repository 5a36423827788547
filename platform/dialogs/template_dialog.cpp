// The template dialog: Qt widgets built from a dialog template and kept in step with its record,
// and the modal run that shows it on the window thread.
#include "platform/dialogs/dialog_record.h"
#include "platform/frame/frame.h"
#include "platform/qt_text.h"
#include "platform/threads.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <QWindow>
#include <qdrawutil.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Dialog units: a quarter of the dialog font's average character width across, an eighth of its
// character height down. Both base units are whole pixels, as classic dialogs count them: the
// average is the mean advance of the 52 Latin letters, rounded.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        int total = 0;
        for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
            total += metrics.horizontalAdvance(QChar(letter));
            total += metrics.horizontalAdvance(QChar(letter - u'a' + u'A'));
        }
        average_width_ = (total / 26 + 1) / 2;
        character_height_ = metrics.height();
    }

    int x(int units) const { return (units * average_width_ + 2) / 4; }
    int y(int units) const { return (units * character_height_ + 4) / 8; }

    // Each edge is mapped on its own, so controls that meet in units meet in pixels.
    QRect rect(int x_units, int y_units, int width_units, int height_units) const {
        const int left = x(x_units);
        const int top = y(y_units);
        return QRect(left, top, x(x_units + width_units) - left, y(y_units + height_units) - top);
    }

private:
    int average_width_ = 0;
    int character_height_ = 0;
};

// A group box drawn as the templates expect it: the frame runs through the middle of the caption,
// so that the controls placed just below the caption stay clear of it.
class CaptionedGroupBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int middle = metrics.height() / 2;
        qDrawShadeRect(&painter, rect().adjusted(0, middle, 0, 0), palette(), true);
        if (title().isEmpty())
            return;
        constexpr int gap = 3; // between the caption and the frame on either side
        const int caption_width = std::min(metrics.horizontalAdvance(title()) + 2 * gap, width());
        const int left = alignment() & Qt::AlignHCenter ? (width() - caption_width) / 2 : 2 * gap;
        const QRect caption(left, 0, caption_width, metrics.height());
        painter.fillRect(caption, palette().window());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

// A push button that shows its focus however it came, by key or by click. The style would mark it
// only after a key, and on the default button, which it outlines anyway, not at all; a frame
// inside the button's edge marks it on every button.
class FocusPushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QStyleOptionButton button;
        initStyleOption(&button);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = palette().color(QPalette::Button);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
};

// A radio button that a click always leaves checked; its group is the dialog's business. Its
// focus shows however it came, as a push button's does.
class GroupRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { setChecked(true); }

    void initStyleOption(QStyleOptionButton* option) const override {
        QRadioButton::initStyleOption(option);
        if (hasFocus())
            option->state |= QStyle::State_KeyboardFocusChange;
    }
};

// A scroll bar that shows when it has the focus, which the style leaves unmarked: its thumb is
// framed and tinted in the highlight colour, as a focused button is.
class FocusScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        if (!hasFocus())
            return;
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSlider, this);
        QColor tint = palette().color(QPalette::Highlight);
        QPainter painter(this);
        painter.setPen(tint);
        tint.setAlpha(80);
        painter.setBrush(tint);
        painter.drawRect(thumb.adjusted(1, 1, -2, -2));
    }
};

Qt::WindowFlags window_flags(std::uint32_t style) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (style & dialog_title_bar)
        flags |= Qt::WindowTitleHint;
    if (style & dialog_close_box)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

// Without a title bar the window manager draws no frame either, so the dialog draws its own.
bool draws_own_frame(std::uint32_t style) {
    return (style & dialog_modal_frame) != 0 && (style & dialog_title_bar) == 0;
}

// ---------------------------------------------------------------------------------------------
// What the widgets show of their records and read back into them, kind by kind.

QString shown_label(const ControlRecord& control) {
    return platform::shown_text(
        text_view(control.label, static_cast<std::size_t>(control.label_length)));
}

void show_nothing(QWidget*, const ControlRecord&) {}

void show_button_label(QWidget* widget, const ControlRecord& control) {
    static_cast<QAbstractButton*>(widget)->setText(shown_label(control));
}

void show_text(QWidget* widget, const ControlRecord& control) {
    static_cast<QLabel*>(widget)->setText(shown_label(control));
}

void show_group_box_title(QWidget* widget, const ControlRecord& control) {
    static_cast<QGroupBox*>(widget)->setTitle(shown_label(control));
}

void show_radio_button(QWidget* widget, const ControlRecord& control) {
    show_button_label(widget, control);
    static_cast<QRadioButton*>(widget)->setChecked(control.checked != 0);
}

void show_scroll_bar(QWidget* widget, const ControlRecord& control) {
    auto* bar = static_cast<QScrollBar*>(widget);
    bar->setRange(platform::scroll_minimum, std::max(control.range_max, platform::scroll_minimum));
    bar->setSingleStep(control.arrow_step);
    bar->setPageStep(control.page_step);
    bar->setValue(platform::clamp_scroll_position(control, control.position));
}

void read_nothing(QWidget*, ControlRecord&) {}

void read_radio_button(QWidget* widget, ControlRecord& control) {
    control.checked = static_cast<QRadioButton*>(widget)->isChecked() ? 1 : 0;
}

void read_scroll_bar(QWidget* widget, ControlRecord& control) {
    const int thumb = static_cast<QScrollBar*>(widget)->sliderPosition();
    control.position = platform::clamp_scroll_position(control, thumb);
}

// ---------------------------------------------------------------------------------------------
// The dialog.

class TemplateDialog;

// The widget side of one control kind: how its widget is built, which focus it takes with and
// without a tab stop, and how it shows and reads back its record.
struct WidgetKind {
    ControlKind kind;
    QWidget* (TemplateDialog::*build)(int index, const ControlTemplate& control);
    Qt::FocusPolicy tab_stop_focus;
    Qt::FocusPolicy focus;
    void (*show)(QWidget* widget, const ControlRecord& control);
    void (*read_back)(QWidget* widget, ControlRecord& control);
};

// One shown dialog. It lives from dialog_run_modal until dialog_exit closes it, and reaches its
// record only while the record still names it as its window.
class TemplateDialog final : public QDialog, public platform::DialogWindow {
public:
    TemplateDialog(DialogRecord& record, const DialogTemplate& layout, QWidget* owner,
                   std::function<void()> on_closed)
        : QDialog(owner, window_flags(layout.style)), record_(record), layout_(layout),
          on_closed_(std::move(on_closed)), centred_((layout.style & dialog_centred) != 0),
          draws_own_frame_(draws_own_frame(layout.style)) {
        setWindowTitle(platform::shown_text(layout.title));
        setFont(QFont(platform::shown_text(layout.font_family), layout.font_points));
        setWindowModality(Qt::ApplicationModal);
        const DialogUnits units(font());
        setFixedSize(units.x(layout.width), units.y(layout.height));
        build_controls(layout, units);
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
        QWidget* widget = widgets_[index];
        if (widget == nullptr)
            return;
        const ControlRecord& control = record_.controls[index];
        const QSignalBlocker blocker(widget);
        widget_kind(control.kind).show(widget, control);
    }

    void read_back() override {
        for (int index = 0; index < record_.control_count; ++index) {
            ControlRecord& control = record_.controls[index];
            if (widgets_[index] != nullptr)
                widget_kind(control.kind).read_back(widgets_[index], control);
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

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (is_enter(*event)) {
            take_enter(*event);
            return;
        }
        if (event->key() == Qt::Key_Escape)
            return;
        QDialog::keyPressEvent(event);
    }

    // The controls' keys come here before the controls see them; see "Keyboard" below.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QDialog::eventFilter(watched, event);
        const int index = index_of(watched);
        if (index < 0 || !reaches_record(index))
            return false;
        return take_control_key(index, *static_cast<QKeyEvent*>(event));
    }

    bool focusNextPrevChild(bool next) override { return move_round_tab_stops(next); }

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
    static const WidgetKind widget_kinds_[];
    static const WidgetKind& widget_kind(ControlKind kind);

    void build_controls(const DialogTemplate& layout, const DialogUnits& units) {
        const int count = std::min<int>(record_.control_count, layout.controls.size());
        for (int index = 0; index < count; ++index)
            build_control(index, layout.controls[index], units);
        // Group boxes stay below the controls they frame, so that they never take their clicks.
        for (int index = 0; index < count; ++index) {
            if (record_.controls[index].kind == ControlKind::group_box)
                widgets_[index]->lower();
        }
        tab_stops_ = platform::tab_stops(record_, layout);
        if (!tab_stops_.empty())
            widgets_[platform::tab_landing(record_, layout, tab_stops_.front())]->setFocus();
    }

    void build_control(int index, const ControlTemplate& control, const DialogUnits& units) {
        const WidgetKind& kind = widget_kind(control.kind);
        const bool tab_stop = (control.style & style_tab_stop) != 0;
        QWidget* widget = (this->*kind.build)(index, control);
        widget->setObjectName(QString::number(control.id));
        widget->setFocusPolicy(tab_stop ? kind.tab_stop_focus : kind.focus);
        widget->setGeometry(units.rect(control.x, control.y, control.width, control.height));
        if (widget->focusPolicy() != Qt::NoFocus)
            widget->installEventFilter(this);
        widgets_[index] = widget;
        show_control(index);
    }

    QWidget* build_push_button(int index, const ControlTemplate& control) {
        auto* button = new FocusPushButton(this);
        // Enter is the dialog's business, not the focused button's.
        button->setAutoDefault(false);
        if (control.style & style_default_button) {
            button->setDefault(true);
            default_button_ = button;
        }
        connect(button, &QPushButton::clicked, this, [this, index] { on_push_button(index); });
        return button;
    }

    QWidget* build_text(int, const ControlTemplate& control) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        const Qt::Alignment across =
            control.style & style_align_centre ? Qt::AlignHCenter : Qt::AlignLeft;
        label->setAlignment(across | Qt::AlignTop);
        label->setWordWrap((control.style & style_word_wrap) != 0);
        if (control.style & style_sunken_frame) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // A one-line box is hardly higher than the font; centred, no part of the text is cut.
            label->setAlignment(across | Qt::AlignVCenter);
        }
        return label;
    }

    QWidget* build_group_box(int, const ControlTemplate& control) {
        auto* box = new CaptionedGroupBox(this);
        box->setAlignment(control.style & style_caption_centred ? Qt::AlignHCenter : Qt::AlignLeft);
        return box;
    }

    QWidget* build_radio_button(int index, const ControlTemplate&) {
        auto* button = new GroupRadioButton(this);
        // Groups follow the template's group starts, not the widget tree.
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, index] { on_radio_click(index); });
        return button;
    }

    QWidget* build_scroll_bar(int index, const ControlTemplate&) {
        auto* bar = new FocusScrollBar(Qt::Horizontal, this);
        // Every action, the thumb's moves included, and the thumb's release report the position.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, index] { on_scroll(index); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, index] { on_scroll(index); });
        return bar;
    }

    // A picture takes its bitmap's own size, whatever the template says: the size is fixed before
    // the template places it.
    QWidget* build_picture(int, const ControlTemplate& control) {
        auto* picture = new QLabel(this);
        const BinaryResource* resource = platform::find_bitmap(control.bitmap_id);
        QPixmap bitmap;
        if (resource != nullptr &&
            bitmap.loadFromData(resource->bytes.data(), static_cast<uint>(resource->bytes.size()),
                                "BMP")) {
            picture->setPixmap(bitmap);
            picture->setFixedSize(bitmap.size());
        }
        return picture;
    }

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

    // -----------------------------------------------------------------------------------------
    // Keyboard, as classic dialog managers have it. Tab and Shift+Tab go round the tab stops in
    // template order: the template's own, and besides them every scroll bar and every radio
    // group, which the templates' groups and tab stops would otherwise leave out of reach. A
    // radio group is one stop, and Tab lands on its checked button. The arrow keys go round the
    // buttons of the focused control's group and check a radio button as they reach it, as a
    // click would. A focused scroll bar keeps the arrows, Page Up and Page Down, Home and End as
    // its own scroll actions, which report as the mouse's do. Enter presses the default (or the
    // focused) push button; Alt+Enter belongs to the frame's full screen and presses nothing.

    static bool is_enter(const QKeyEvent& key) {
        return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    }

    void take_enter(const QKeyEvent& key) {
        if (!key.modifiers().testFlag(Qt::AltModifier))
            press_default_button();
    }

    // Whether the key was the dialog's to take, not the control's.
    bool take_control_key(int index, const QKeyEvent& key) {
        if (is_enter(key)) {
            take_enter(key);
            return true;
        }
        if (record_.controls[index].kind == ControlKind::horizontal_scroll_bar)
            return take_scroll_key(index, key.key());
        switch (key.key()) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            move_within_group(index, true);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Left:
            move_within_group(index, false);
            return true;
        default:
            return false;
        }
    }

    bool take_scroll_key(int index, int key) {
        struct ScrollKey {
            int key;
            QAbstractSlider::SliderAction action;
        };
        static constexpr ScrollKey scroll_keys[] = {
            {Qt::Key_Left, QAbstractSlider::SliderSingleStepSub},
            {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
            {Qt::Key_Right, QAbstractSlider::SliderSingleStepAdd},
            {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
            {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
            {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
            {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
            {Qt::Key_End, QAbstractSlider::SliderToMaximum},
        };
        const auto* row =
            std::find_if(std::begin(scroll_keys), std::end(scroll_keys),
                         [key](const ScrollKey& candidate) { return candidate.key == key; });
        if (row == std::end(scroll_keys))
            return false;
        // The same action a click on an arrow or in the trough triggers, with its report.
        static_cast<QScrollBar*>(widgets_[index])->triggerAction(row->action);
        return true;
    }

    bool move_round_tab_stops(bool forward) {
        if (tab_stops_.empty() || !reaches_record(tab_stops_.back()))
            return false;
        const int stop =
            platform::next_tab_stop(record_, tab_stops_, index_of(focusWidget()), forward);
        widgets_[platform::tab_landing(record_, layout_, stop)]->setFocus(
            forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    // A radio button is checked as the focus reaches it, as a click would.
    void move_within_group(int from, bool forward) {
        const int index = platform::next_button_in_group(record_, from, forward);
        if (index < 0 || widgets_[index] == nullptr)
            return;
        widgets_[index]->setFocus(Qt::OtherFocusReason);
        if (record_.controls[index].kind == ControlKind::auto_radio_button)
            static_cast<QAbstractButton*>(widgets_[index])->click();
    }

    int index_of(const QObject* widget) const {
        if (widget == nullptr)
            return -1;
        const auto found = std::find(widgets_.begin(), widgets_.end(), widget);
        return found == widgets_.end() ? -1 : static_cast<int>(found - widgets_.begin());
    }

    void press_default_button() {
        QPushButton* target = default_button_;
        if (target == nullptr)
            target = qobject_cast<QPushButton*>(focusWidget());
        if (target != nullptr && target->parentWidget() == this && target->isEnabled())
            target->click();
    }

    // Whether the control may still reach its record: not after dialog_exit or a new init.
    bool reaches_record(int index) const {
        return !closed_ && record_.window == this && index < record_.control_count;
    }

    void call_back(int index, std::int32_t callback_kind) {
        const ControlRecord& control = record_.controls[index];
        if (control.callback != nullptr)
            control.callback(record_, control.id, callback_kind);
    }

    void on_push_button(int index) {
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

    void on_radio_click(int index) {
        if (!reaches_record(index))
            return;
        platform::set_radio_state(record_, index, true);
        platform::show_changed_control(record_, index);
        call_back(index, callback_clicked);
    }

    void on_scroll(int index) {
        if (!reaches_record(index))
            return;
        read_scroll_bar(widgets_[index], record_.controls[index]);
        call_back(index, callback_scrolled);
    }

    DialogRecord& record_;
    const DialogTemplate& layout_;
    std::function<void()> on_closed_;
    const bool centred_;
    const bool draws_own_frame_;
    std::array<QWidget*, dialog_control_capacity> widgets_{};
    std::vector<int> tab_stops_; // control indices, in template order
    QPushButton* default_button_ = nullptr;
    bool closed_ = false;
};

const WidgetKind TemplateDialog::widget_kinds_[] = {
    {ControlKind::push_button, &TemplateDialog::build_push_button, Qt::StrongFocus, Qt::ClickFocus,
     show_button_label, read_nothing},
    {ControlKind::text, &TemplateDialog::build_text, Qt::NoFocus, Qt::NoFocus, show_text,
     read_nothing},
    {ControlKind::group_box, &TemplateDialog::build_group_box, Qt::NoFocus, Qt::NoFocus,
     show_group_box_title, read_nothing},
    {ControlKind::auto_radio_button, &TemplateDialog::build_radio_button, Qt::StrongFocus,
     Qt::ClickFocus, show_radio_button, read_radio_button},
    {ControlKind::horizontal_scroll_bar, &TemplateDialog::build_scroll_bar, Qt::StrongFocus,
     Qt::TabFocus, show_scroll_bar, read_scroll_bar},
    {ControlKind::picture, &TemplateDialog::build_picture, Qt::NoFocus, Qt::NoFocus, show_nothing,
     read_nothing},
};

const WidgetKind& TemplateDialog::widget_kind(ControlKind kind) {
    const auto* row =
        std::find_if(std::begin(widget_kinds_), std::end(widget_kinds_),
                     [kind](const WidgetKind& candidate) { return candidate.kind == kind; });
    assert(row != std::end(widget_kinds_) && "every control kind has its widget kind");
    return *row;
}

// On the window thread: builds the dialog owned by the frame, shows it modally and runs its loop
// until the program closes it.
std::int32_t run_dialog(DialogRecord& dialog) {
    const DialogTemplate* layout = platform::find_template(dialog.template_id);
    if (layout == nullptr || dialog.window != nullptr ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return -1;
    QEventLoop loop;
    auto* window = new TemplateDialog(dialog, *layout, platform::frame(), [&loop] { loop.quit(); });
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
