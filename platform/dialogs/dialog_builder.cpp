// The builder: one table row per control kind says how its widget is made from the template, and
// what it shows of the record and reads back into it.
#include "platform/dialogs/dialog_builder.h"

#include "platform/dialogs/classic_widgets.h"
#include "platform/dialogs/dialog_reading.h"
#include "platform/dialogs/dialog_record.h"
#include "platform/qt_text.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>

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

// ---------------------------------------------------------------------------------------------
// What the widgets show of their records and read back into them, kind by kind.

QString shown_label(const ControlRecord& control) {
    return platform::shown_text(
        text_view(control.label, static_cast<std::size_t>(control.label_length)));
}

void show_nothing(QWidget&, const ControlRecord&) {}

void show_button_label(QWidget& widget, const ControlRecord& control) {
    static_cast<QAbstractButton&>(widget).setText(shown_label(control));
}

void show_text(QWidget& widget, const ControlRecord& control) {
    auto& label = static_cast<QLabel&>(widget);
    label.setText(platform::shown_label_text(label, shown_label(control)));
}

void show_group_box_title(QWidget& widget, const ControlRecord& control) {
    static_cast<QGroupBox&>(widget).setTitle(shown_label(control));
}

void show_radio_button(QWidget& widget, const ControlRecord& control) {
    show_button_label(widget, control);
    static_cast<QRadioButton&>(widget).setChecked(control.checked != 0);
}

void show_scroll_bar(QWidget& widget, const ControlRecord& control) {
    auto& bar = static_cast<QScrollBar&>(widget);
    bar.setRange(platform::scroll_minimum, std::max(control.range_max, platform::scroll_minimum));
    bar.setSingleStep(control.arrow_step);
    bar.setPageStep(control.page_step);
    bar.setValue(platform::clamp_scroll_position(control, control.position));
}

void read_nothing(QWidget&, ControlRecord&) {}

void read_radio_button(QWidget& widget, ControlRecord& control) {
    control.checked = static_cast<QRadioButton&>(widget).isChecked() ? 1 : 0;
}

void read_scroll_bar(QWidget& widget, ControlRecord& control) {
    const int thumb = static_cast<QScrollBar&>(widget).sliderPosition();
    control.position = platform::clamp_scroll_position(control, thumb);
}

// ---------------------------------------------------------------------------------------------
// Making the widgets.

class ControlBuilder;

// The widget side of one control kind: how its widget is made, and how it shows and reads back
// its record.
struct WidgetKind {
    ControlKind kind;
    QWidget* (ControlBuilder::*build)(int index, const ControlTemplate& control);
    void (*show)(QWidget& widget, const ControlRecord& control);
    void (*read_back)(QWidget& widget, ControlRecord& control);
};

const WidgetKind& widget_kind(ControlKind kind);

// Makes the widgets of one dialog, connected to the events that they report.
class ControlBuilder {
public:
    ControlBuilder(QDialog& dialog, platform::ControlEvents& events)
        : dialog_(dialog), events_(events) {}

    platform::ControlWidgets build(const DialogRecord& record, const DialogTemplate& layout) {
        const DialogUnits units(dialog_.font());
        dialog_.setFixedSize(units.x(layout.width), units.y(layout.height));
        const int count = std::min<int>(record.control_count, layout.controls.size());
        for (int index = 0; index < count; ++index)
            build_control(index, layout.controls[index], units);
        // A label tied to its control shows its text as a buddy label does.
        platform::make_readable(dialog_, layout, built_);
        for (int index = 0; index < count; ++index)
            platform::show_control(*built_.widgets[index], record.controls[index]);
        // Group boxes stay below the controls they frame, so that they never take their clicks.
        for (int index = 0; index < count; ++index) {
            if (record.controls[index].kind == ControlKind::group_box)
                built_.widgets[index]->lower();
        }
        return built_;
    }

    QWidget* build_push_button(int index, const ControlTemplate& control) {
        auto* button = new platform::FocusPushButton(&dialog_);
        // Enter is the dialog's business, not the focused button's.
        button->setAutoDefault(false);
        if (control.style & style_default_button) {
            button->setDefault(true);
            built_.default_button = button;
        }
        QObject::connect(button, &QPushButton::clicked, &dialog_,
                         [events = &events_, index] { events->push_button_clicked(index); });
        return button;
    }

    // Left is where a text stands unless it is centred: style_align_left is accepted and adds
    // nothing here.
    QWidget* build_text(int, const ControlTemplate& control) {
        auto* label = new QLabel(&dialog_);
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
        auto* box = new platform::CaptionedGroupBox(&dialog_);
        box->setAlignment(control.style & style_caption_centred ? Qt::AlignHCenter : Qt::AlignLeft);
        return box;
    }

    QWidget* build_radio_button(int index, const ControlTemplate&) {
        auto* button = new platform::GroupRadioButton(&dialog_);
        // Groups follow the template's group starts, not the widget tree.
        button->setAutoExclusive(false);
        QObject::connect(button, &QRadioButton::clicked, &dialog_,
                         [events = &events_, index] { events->radio_button_clicked(index); });
        return button;
    }

    QWidget* build_scroll_bar(int index, const ControlTemplate&) {
        auto* bar = new platform::FocusScrollBar(Qt::Horizontal, &dialog_);
        // Every action, the thumb's moves included, and the thumb's release report the position.
        const auto report = [events = &events_, index] { events->scroll_bar_moved(index); };
        QObject::connect(bar, &QAbstractSlider::actionTriggered, &dialog_, report);
        QObject::connect(bar, &QAbstractSlider::sliderReleased, &dialog_, report);
        return bar;
    }

    // A picture takes its bitmap's own size, whatever the template says: the size is fixed before
    // the template places it.
    QWidget* build_picture(int, const ControlTemplate& control) {
        auto* picture = new QLabel(&dialog_);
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

private:
    QWidget* build_control(int index, const ControlTemplate& control, const DialogUnits& units) {
        QWidget* widget = (this->*widget_kind(control.kind).build)(index, control);
        widget->setObjectName(QString::number(control.id));
        widget->setGeometry(units.rect(control.x, control.y, control.width, control.height));
        built_.widgets[index] = widget;
        return widget;
    }

    QDialog& dialog_;
    platform::ControlEvents& events_;
    platform::ControlWidgets built_;
};

constexpr WidgetKind widget_kinds[] = {
    {ControlKind::push_button, &ControlBuilder::build_push_button, show_button_label, read_nothing},
    {ControlKind::text, &ControlBuilder::build_text, show_text, read_nothing},
    {ControlKind::group_box, &ControlBuilder::build_group_box, show_group_box_title, read_nothing},
    {ControlKind::auto_radio_button, &ControlBuilder::build_radio_button, show_radio_button,
     read_radio_button},
    {ControlKind::horizontal_scroll_bar, &ControlBuilder::build_scroll_bar, show_scroll_bar,
     read_scroll_bar},
    {ControlKind::picture, &ControlBuilder::build_picture, show_nothing, read_nothing},
};

const WidgetKind& widget_kind(ControlKind kind) {
    const auto* row =
        std::find_if(std::begin(widget_kinds), std::end(widget_kinds),
                     [kind](const WidgetKind& candidate) { return candidate.kind == kind; });
    assert(row != std::end(widget_kinds) && "every control kind has its widget kind");
    return *row;
}

} // namespace

namespace platform {

int ControlWidgets::index_of(const QObject* widget) const {
    if (widget == nullptr)
        return -1;
    const auto found = std::find(widgets.begin(), widgets.end(), widget);
    return found == widgets.end() ? -1 : static_cast<int>(found - widgets.begin());
}

ControlWidgets build_dialog(QDialog& dialog, const DialogRecord& record,
                            const DialogTemplate& layout, ControlEvents& events) {
    read_dialogs_as_their_widgets_are();
    dialog.setWindowTitle(shown_text(layout.title));
    dialog.setFont(QFont(shown_text(layout.font_family), layout.font_points));
    return ControlBuilder(dialog, events).build(record, layout);
}

void show_control(QWidget& widget, const ControlRecord& control) {
    const QSignalBlocker blocker(widget);
    widget_kind(control.kind).show(widget, control);
}

void read_back_control(QWidget& widget, ControlRecord& control) {
    widget_kind(control.kind).read_back(widget, control);
}

} // namespace platform
