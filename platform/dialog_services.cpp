// Dialog services over Qt Widgets: modal dialogs built from the program's templates, with every
// control kept in step with the program's dialog record.
#include "platform/dialog_services.h"

#include "platform/dialog_services_internal.h"
#include "platform/qt_text.h"
#include "platform/runtime.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetricsF>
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
#include <QWindow>
#include <qdrawutil.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

constexpr std::int32_t scroll_minimum = 1;
constexpr std::int32_t default_range_max = 100;
constexpr std::int32_t default_arrow_step = 1;
constexpr std::int32_t default_page_step = 10;

// ---------------------------------------------------------------------------------------------
// Templates and records.

std::vector<const DialogTemplate*>& registered_templates() {
    static std::vector<const DialogTemplate*> templates;
    return templates;
}

const DialogTemplate* find_template(std::int32_t template_id) {
    for (const DialogTemplate* candidate : program_resources.dialog_templates) {
        if (candidate->id == template_id)
            return candidate;
    }
    for (const DialogTemplate* candidate : registered_templates()) {
        if (candidate->id == template_id)
            return candidate;
    }
    return nullptr;
}

const BinaryResource* find_bitmap(std::int32_t bitmap_id) {
    for (const BinaryResource& bitmap : program_resources.bitmaps) {
        if (bitmap.id == bitmap_id)
            return &bitmap;
    }
    return nullptr;
}

int control_index(const DialogRecord& dialog, std::int32_t control_id) {
    for (int index = 0; index < dialog.control_count; ++index) {
        if (dialog.controls[index].id == control_id)
            return index;
    }
    return -1;
}

void store_label(ControlRecord& control, text_view text) {
    const int length = std::min(static_cast<int>(text.size()), control_label_capacity);
    std::copy_n(text.begin(), length, control.label);
    control.label_length = length;
}

bool has_label(ControlKind kind) {
    return kind == ControlKind::push_button || kind == ControlKind::text ||
           kind == ControlKind::group_box || kind == ControlKind::auto_radio_button;
}

// Checking a radio button unchecks the rest of its group; unchecking one checks the group's first
// button instead, so that the program never leaves a group without a choice.
void set_radio_state(DialogRecord& dialog, int index, bool checked) {
    const std::int32_t group = dialog.controls[index].group;
    if (!checked) {
        dialog.controls[index].checked = 0;
        for (int first = 0; first < dialog.control_count; ++first) {
            const ControlRecord& candidate = dialog.controls[first];
            if (candidate.kind == ControlKind::auto_radio_button && candidate.group == group) {
                index = first;
                break;
            }
        }
    }
    for (int other = 0; other < dialog.control_count; ++other) {
        ControlRecord& control = dialog.controls[other];
        if (control.kind == ControlKind::auto_radio_button && control.group == group)
            control.checked = other == index ? 1 : 0;
    }
}

std::int32_t clamped_position(const ControlRecord& bar, std::int32_t position) {
    return std::clamp(position, scroll_minimum, std::max(bar.range_max, scroll_minimum));
}

// ---------------------------------------------------------------------------------------------
// Qt widgets.

QString shown_label(const ControlRecord& control) {
    return platform::shown_text(
        text_view(control.label, static_cast<std::size_t>(control.label_length)));
}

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

// A radio button that a click always leaves checked; its group is the dialog's business.
class GroupRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { setChecked(true); }
};

Qt::WindowFlags window_flags(std::uint32_t style) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (style & dialog_title_bar)
        flags |= Qt::WindowTitleHint;
    if (style & dialog_close_box)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

// One shown dialog. It lives from dialog_run_modal until dialog_exit closes it, and reaches its
// record only while the record still names it as its window.
class TemplateDialog final : public QDialog {
public:
    TemplateDialog(DialogRecord& record, const DialogTemplate& layout, QWidget* owner,
                   std::function<void()> on_closed)
        : QDialog(owner, window_flags(layout.style)), record_(record),
          on_closed_(std::move(on_closed)) {
        setWindowTitle(platform::shown_text(layout.title));
        setFont(QFont(platform::shown_text(layout.font_family), layout.font_points));
        setWindowModality(Qt::ApplicationModal);
        const DialogUnits units(font());
        setFixedSize(units.x(layout.width), units.y(layout.height));
        const int count = std::min<int>(record.control_count, layout.controls.size());
        for (int index = 0; index < count; ++index)
            build_control(index, layout.controls[index], units);
        // Group boxes stay below the controls they frame, so that they never take their clicks.
        for (int index = 0; index < count; ++index) {
            if (record.controls[index].kind == ControlKind::group_box)
                widgets_[index]->lower();
        }
        centred_ = (layout.style & dialog_centred) != 0;
        draws_own_frame_ =
            (layout.style & dialog_modal_frame) != 0 && (layout.style & dialog_title_bar) == 0;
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

    // Shows the record's values in the control's widget, without any signal.
    void show_control(int index) {
        const ControlRecord& control = record_.controls[index];
        QWidget* widget = widgets_[index];
        if (widget == nullptr)
            return;
        const QSignalBlocker blocker(widget);
        switch (control.kind) {
        case ControlKind::push_button:
            static_cast<QPushButton*>(widget)->setText(shown_label(control));
            break;
        case ControlKind::text:
            static_cast<QLabel*>(widget)->setText(shown_label(control));
            break;
        case ControlKind::group_box:
            static_cast<QGroupBox*>(widget)->setTitle(shown_label(control));
            break;
        case ControlKind::auto_radio_button:
            static_cast<QRadioButton*>(widget)->setText(shown_label(control));
            static_cast<QRadioButton*>(widget)->setChecked(control.checked != 0);
            break;
        case ControlKind::horizontal_scroll_bar: {
            auto* bar = static_cast<QScrollBar*>(widget);
            bar->setRange(scroll_minimum, std::max(control.range_max, scroll_minimum));
            bar->setSingleStep(control.arrow_step);
            bar->setPageStep(control.page_step);
            bar->setValue(clamped_position(control, control.position));
            break;
        }
        case ControlKind::picture:
            break;
        }
    }

    void show_group(std::int32_t group) {
        for (int index = 0; index < record_.control_count; ++index) {
            const ControlRecord& control = record_.controls[index];
            if (control.kind == ControlKind::auto_radio_button && control.group == group)
                show_control(index);
        }
    }

    // Copies what the user left in the widgets into the record.
    void read_back() {
        for (int index = 0; index < record_.control_count; ++index) {
            ControlRecord& control = record_.controls[index];
            QWidget* widget = widgets_[index];
            if (widget == nullptr)
                continue;
            if (control.kind == ControlKind::auto_radio_button)
                control.checked = static_cast<QRadioButton*>(widget)->isChecked() ? 1 : 0;
            else if (control.kind == ControlKind::horizontal_scroll_bar)
                control.position =
                    clamped_position(control, static_cast<QScrollBar*>(widget)->sliderPosition());
        }
    }

    void close_from_program() {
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
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            press_default_button();
            return;
        case Qt::Key_Escape:
            return;
        default:
            QDialog::keyPressEvent(event);
        }
    }

    // Closing by the window manager does nothing; only the program closes the dialog.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

    // Without a title bar the window manager draws no frame either, so the dialog draws its own.
    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        if (!draws_own_frame_)
            return;
        QPainter painter(this);
        qDrawWinPanel(&painter, rect(), palette(), false);
    }

private:
    void build_control(int index, const ControlTemplate& control, const DialogUnits& units) {
        const QRect area = units.rect(control.x, control.y, control.width, control.height);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::push_button:
            widget = build_push_button(index, control);
            break;
        case ControlKind::text:
            widget = build_text(control);
            break;
        case ControlKind::group_box:
            widget = build_group_box(control);
            break;
        case ControlKind::auto_radio_button:
            widget = build_radio_button(index, control);
            break;
        case ControlKind::horizontal_scroll_bar:
            widget = build_scroll_bar(index, control);
            break;
        case ControlKind::picture:
            widget = build_picture(control, area);
            break;
        }
        widget->setObjectName(QString::number(control.id));
        if (control.kind != ControlKind::picture)
            widget->setGeometry(area);
        widgets_[index] = widget;
        show_control(index);
        if ((control.style & style_tab_stop) && focusWidget() == nullptr)
            widget->setFocus();
    }

    QWidget* build_push_button(int index, const ControlTemplate& control) {
        auto* button = new QPushButton(this);
        // Enter is the dialog's business, not the focused button's.
        button->setAutoDefault(false);
        button->setFocusPolicy(focus_policy(control, Qt::ClickFocus));
        if (control.style & style_default_button) {
            button->setDefault(true);
            default_button_ = button;
        }
        connect(button, &QPushButton::clicked, this, [this, index] { on_push_button(index); });
        return button;
    }

    QWidget* build_text(const ControlTemplate& control) {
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
        label->setFocusPolicy(Qt::NoFocus);
        return label;
    }

    QWidget* build_group_box(const ControlTemplate& control) {
        auto* box = new CaptionedGroupBox(this);
        box->setAlignment(control.style & style_caption_centred ? Qt::AlignHCenter : Qt::AlignLeft);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }

    QWidget* build_radio_button(int index, const ControlTemplate& control) {
        auto* button = new GroupRadioButton(this);
        // Groups follow the template's group starts, not the widget tree.
        button->setAutoExclusive(false);
        button->setFocusPolicy(focus_policy(control, Qt::ClickFocus));
        connect(button, &QRadioButton::clicked, this, [this, index] { on_radio_click(index); });
        return button;
    }

    QWidget* build_scroll_bar(int index, const ControlTemplate& control) {
        auto* bar = new QScrollBar(Qt::Horizontal, this);
        bar->setFocusPolicy(focus_policy(control, Qt::NoFocus));
        // Every action, the thumb's moves included, and the thumb's release report the position.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, index] { on_scroll(index); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, index] { on_scroll(index); });
        return bar;
    }

    // A picture takes its bitmap's own size, whatever the template says.
    QWidget* build_picture(const ControlTemplate& control, const QRect& area) {
        auto* picture = new QLabel(this);
        picture->setFocusPolicy(Qt::NoFocus);
        QPixmap bitmap;
        const BinaryResource* resource = find_bitmap(control.bitmap_id);
        if (resource != nullptr &&
            bitmap.loadFromData(resource->bytes.data(), static_cast<uint>(resource->bytes.size()),
                                "BMP")) {
            picture->setPixmap(bitmap);
            picture->setGeometry(QRect(area.topLeft(), bitmap.size()));
        } else {
            picture->setGeometry(area);
        }
        return picture;
    }

    static Qt::FocusPolicy focus_policy(const ControlTemplate& control, Qt::FocusPolicy otherwise) {
        return control.style & style_tab_stop ? Qt::StrongFocus : otherwise;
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
        set_radio_state(record_, index, true);
        show_group(record_.controls[index].group);
        call_back(index, callback_clicked);
    }

    void on_scroll(int index) {
        if (!reaches_record(index))
            return;
        ControlRecord& control = record_.controls[index];
        control.position =
            clamped_position(control, static_cast<QScrollBar*>(widgets_[index])->sliderPosition());
        call_back(index, callback_scrolled);
    }

    DialogRecord& record_;
    std::function<void()> on_closed_;
    std::array<QWidget*, dialog_control_capacity> widgets_{};
    QPushButton* default_button_ = nullptr;
    bool centred_ = false;
    bool draws_own_frame_ = false;
    bool closed_ = false;
};

TemplateDialog* shown_dialog(const DialogRecord& dialog) {
    return static_cast<TemplateDialog*>(dialog.window);
}

// Shows the record's values in a shown dialog; the program's own changes fire no callback.
void refresh_control(DialogRecord& dialog, int index) {
    if (dialog.window == nullptr)
        return;
    platform::call_on_window_thread([&] {
        if (TemplateDialog* window = shown_dialog(dialog)) {
            if (dialog.controls[index].kind == ControlKind::auto_radio_button)
                window->show_group(dialog.controls[index].group);
            else
                window->show_control(index);
        }
    });
}

// On the window thread: builds the dialog owned by the frame, shows it modally and runs its loop
// until the program closes it.
std::int32_t run_dialog(DialogRecord& dialog) {
    const DialogTemplate* layout = find_template(dialog.template_id);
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

namespace platform {

void register_dialog_template(const DialogTemplate& dialog_template) {
    registered_templates().push_back(&dialog_template);
}

} // namespace platform

// ---------------------------------------------------------------------------------------------
// Operations.

bool dialog_init(std::int32_t template_id, DialogRecord& dialog) {
    const DialogTemplate* layout = find_template(template_id);
    if (layout == nullptr || dialog.window != nullptr)
        return false;
    dialog.template_id = template_id;
    dialog.return_value = 1;
    dialog.control_count = std::min<int>(layout->controls.size(), dialog_control_capacity);
    // A radio button belongs to the group that the nearest group start before it opens.
    std::int32_t group = 0;
    for (int index = 0; index < dialog.control_count; ++index) {
        const ControlTemplate& source = layout->controls[index];
        ControlRecord& control = dialog.controls[index];
        if (source.style & style_group_start)
            ++group;
        control = ControlRecord{};
        control.id = source.id;
        control.kind = source.kind;
        control.group = group;
        store_label(control, source.text);
        control.position = 0;
        control.range_max = default_range_max;
        control.arrow_step = default_arrow_step;
        control.page_step = default_page_step;
    }
    return true;
}

bool dialog_set_text(DialogRecord& dialog, std::int32_t control_id, text_view text,
                     std::int32_t property) {
    const int index = control_index(dialog, control_id);
    if (index < 0 || (property != PROP_DEFAULT && property != PROP_TITLE) ||
        !has_label(dialog.controls[index].kind))
        return false;
    store_label(dialog.controls[index], text);
    refresh_control(dialog, index);
    return true;
}

bool dialog_set_int(DialogRecord& dialog, std::int32_t control_id, std::int32_t value,
                    std::int32_t property) {
    if (property == PROP_STATE)
        return dialog_set_flag(dialog, control_id, value, property);
    const int index = control_index(dialog, control_id);
    if (index < 0 || dialog.controls[index].kind != ControlKind::horizontal_scroll_bar)
        return false;
    ControlRecord& bar = dialog.controls[index];
    switch (property) {
    case PROP_RANGE_MAX:
        bar.range_max = std::max(value, scroll_minimum);
        bar.position = std::min(bar.position, bar.range_max);
        break;
    case PROP_POSITION:
        bar.position = clamped_position(bar, value);
        break;
    case PROP_PAGE_STEP:
        bar.page_step = std::max(value, 1);
        break;
    case PROP_ARROW_STEP:
        bar.arrow_step = std::max(value, 1);
        break;
    default:
        return false;
    }
    refresh_control(dialog, index);
    return true;
}

bool dialog_set_flag(DialogRecord& dialog, std::int32_t control_id, std::int32_t value,
                     std::int32_t property) {
    const int index = control_index(dialog, control_id);
    if (index < 0 || property != PROP_STATE ||
        dialog.controls[index].kind != ControlKind::auto_radio_button)
        return false;
    set_radio_state(dialog, index, value != 0);
    refresh_control(dialog, index);
    return true;
}

bool dialog_get_int(DialogRecord& dialog, std::int32_t control_id, std::int32_t& value,
                    std::int32_t property) {
    const int index = control_index(dialog, control_id);
    if (index < 0)
        return false;
    const ControlRecord& control = dialog.controls[index];
    if (control.kind == ControlKind::auto_radio_button && property == PROP_STATE) {
        value = control.checked;
        return true;
    }
    if (control.kind != ControlKind::horizontal_scroll_bar)
        return false;
    switch (property) {
    case PROP_RANGE_MAX:
        value = control.range_max;
        return true;
    case PROP_POSITION:
        value = control.position;
        return true;
    case PROP_PAGE_STEP:
        value = control.page_step;
        return true;
    case PROP_ARROW_STEP:
        value = control.arrow_step;
        return true;
    default:
        return false;
    }
}

bool dialog_set_callback(DialogRecord& dialog, std::int32_t control_id, dialog_callback routine,
                         std::int32_t event) {
    const int index = control_index(dialog, control_id);
    if (index < 0 || dialog.window != nullptr)
        return false;
    ControlRecord& control = dialog.controls[index];
    std::int32_t main_event = 0;
    switch (control.kind) {
    case ControlKind::push_button:
    case ControlKind::auto_radio_button:
        main_event = callback_clicked;
        break;
    case ControlKind::horizontal_scroll_bar:
        main_event = callback_scrolled;
        break;
    default:
        return false;
    }
    if (event != PROP_DEFAULT && event != main_event)
        return false;
    control.callback = routine;
    return true;
}

bool dialog_set_return(DialogRecord& dialog, std::int32_t value) {
    dialog.return_value = value;
    return true;
}

// Asked from the program thread, the dialog runs on the window thread while the program thread
// waits; its callbacks run there too.
std::int32_t dialog_run_modal(DialogRecord& dialog) {
    std::int32_t result = -1;
    platform::call_on_window_thread([&] { result = run_dialog(dialog); });
    return result;
}

bool dialog_exit(DialogRecord& dialog) {
    if (dialog.window == nullptr)
        return false;
    platform::call_on_window_thread([&] {
        TemplateDialog* window = shown_dialog(dialog);
        if (window == nullptr)
            return;
        window->read_back();
        dialog.window = nullptr;
        window->close_from_program();
    });
    return true;
}

bool dialog_release(DialogRecord& dialog) {
    if (dialog.window != nullptr)
        dialog_exit(dialog);
    dialog.control_count = 0;
    dialog.template_id = 0;
    return true;
}
