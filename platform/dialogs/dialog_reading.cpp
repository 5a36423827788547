// What a screen reader hears of a dialog: the accessible interfaces of its radio buttons, group
// boxes and the dialog itself, the dialog's name and the labels tied to their controls.
//
// Qt's accessibility layer tells a checkable button that is not auto-exclusive as a check box,
// and our radio buttons are not auto-exclusive: their groups follow the template, not the widget
// tree. Nor are they children of the group box that frames them, so a reader would not hear
// which group a button is in. Their own interface says radio button, and puts each in the group
// box that frames it, as Qt's tree would have it for a radio button inside a group box: the box
// lists it among its children and labels it, and the dialog lists the box instead.
#include "platform/dialogs/dialog_reading.h"

#include "platform/dialogs/classic_widgets.h"
#include "platform/dialogs/dialog_record.h"
#include "platform/qt_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QList>

#include <algorithm>
#include <cstddef>

namespace {

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

// A text as Qt shows it on a button or a group box: a single ampersand marks the key that
// follows, and a double one shows one.
QString without_key_marks(const QString& text) {
    QString plain;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'&' && index + 1 < text.size())
            ++index;
        plain += text[index];
    }
    return plain;
}

// The group box that frames the radio button for a reader: the smallest of the dialog's group
// boxes that holds the whole button, or none.
QGroupBox* frame_of(const QWidget& button) {
    const QWidget* dialog = button.parentWidget();
    if (dynamic_cast<const platform::GroupRadioButton*>(&button) == nullptr || dialog == nullptr)
        return nullptr;
    QGroupBox* frame = nullptr;
    const auto area = [](const QWidget* widget) {
        return std::int64_t{widget->width()} * widget->height();
    };
    for (QObject* sibling : dialog->children()) {
        auto* box = qobject_cast<QGroupBox*>(sibling);
        if (box != nullptr && box->geometry().contains(button.geometry()) &&
            (frame == nullptr || area(box) < area(frame)))
            frame = box;
    }
    return frame;
}

bool is_framed_radio_button(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && frame_of(*widget) != nullptr;
}

// The radio buttons that the group box frames, in the dialog's order.
QList<QWidget*> framed_buttons(const QGroupBox& box) {
    QList<QWidget*> buttons;
    if (const QWidget* dialog = box.parentWidget()) {
        for (QObject* sibling : dialog->children()) {
            auto* widget = qobject_cast<QWidget*>(sibling);
            if (widget != nullptr && frame_of(*widget) == &box)
                buttons.append(widget);
        }
    }
    return buttons;
}

QList<QAccessibleInterface*> interfaces_of(const QList<QWidget*>& widgets) {
    QList<QAccessibleInterface*> interfaces;
    for (QWidget* widget : widgets) {
        if (QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget))
            interfaces.append(interface);
    }
    return interfaces;
}

// An interface whose children are a list of its own choosing.
class ListedChildren : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> listed = children();
        return index >= 0 && index < listed.size() ? listed[index] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

protected:
    virtual QList<QAccessibleInterface*> children() const = 0;

    // The children that Qt lists: the widget's own.
    QList<QAccessibleInterface*> own_children() const {
        QList<QAccessibleInterface*> listed;
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index) {
            if (QAccessibleInterface* child = QAccessibleWidget::child(index))
                listed.append(child);
        }
        return listed;
    }
};

// A dialog of the templates: its children as Qt lists them, less the radio buttons that stand in
// their group boxes.
class ReadableDialog final : public ListedChildren {
public:
    explicit ReadableDialog(QWidget* dialog) : ListedChildren(dialog, QAccessible::Dialog) {}

private:
    QList<QAccessibleInterface*> children() const override {
        QList<QAccessibleInterface*> listed = own_children();
        listed.removeIf([](const QAccessibleInterface* child) {
            return is_framed_radio_button(child->object());
        });
        return listed;
    }
};

// A group box of the templates: named by its caption, with the radio buttons that it frames
// among its children, each of them labelled by it while it has a caption.
class ReadableGroupBox final : public ListedChildren {
public:
    explicit ReadableGroupBox(QGroupBox* box) : ListedChildren(box, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return without_key_marks(box().title());
        return ListedChildren::text(kind);
    }

    Relations relations(QAccessible::Relation match) const override {
        Relations related = ListedChildren::relations(match);
        if ((match & QAccessible::Labelled) && !box().title().isEmpty()) {
            for (QAccessibleInterface* button : interfaces_of(framed_buttons(box())))
                related.append({button, QAccessible::Labelled});
        }
        return related;
    }

private:
    const QGroupBox& box() const { return static_cast<const QGroupBox&>(*widget()); }

    QList<QAccessibleInterface*> children() const override {
        return own_children() + interfaces_of(framed_buttons(box()));
    }
};

// A radio button whose group the dialog keeps: a radio button to a reader, checked or not,
// inside the group box that frames it; its one action is a click, which checks it as the mouse's
// does.
class ReadableRadioButton final : public QAccessibleWidget {
public:
    explicit ReadableRadioButton(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessibleInterface* parent() const override {
        if (QGroupBox* frame = frame_of(*widget()))
            return QAccessible::queryAccessibleInterface(frame);
        return QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return without_key_marks(button().text());
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State current = QAccessibleWidget::state();
        current.checkable = true;
        current.checked = button().isChecked();
        current.pressed = button().isDown();
        return current;
    }

    Relations relations(QAccessible::Relation match) const override {
        Relations related = QAccessibleWidget::relations(match);
        QGroupBox* frame = frame_of(*widget());
        if ((match & QAccessible::Label) && frame != nullptr && !frame->title().isEmpty())
            related.append({QAccessible::queryAccessibleInterface(frame), QAccessible::Label});
        return related;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == toggleAction() && widget()->isEnabled())
            button().click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton& button() const { return static_cast<QAbstractButton&>(*widget()); }
};

// The factory of the dialogs' own interfaces; any other object is left to Qt's.
QAccessibleInterface* dialog_interface(const QString& /*class_name*/, QObject* object) {
    if (auto* button = dynamic_cast<platform::GroupRadioButton*>(object))
        return new ReadableRadioButton(button);
    if (auto* box = dynamic_cast<platform::CaptionedGroupBox*>(object))
        return new ReadableGroupBox(box);
    auto* dialog = qobject_cast<QDialog*>(object);
    if (dialog != nullptr && dynamic_cast<platform::DialogWindow*>(object) != nullptr)
        return new ReadableDialog(dialog);
    return nullptr;
}

} // namespace

namespace platform {

void read_dialogs_as_their_widgets_are() {
    static const bool installed = [] {
        QAccessible::installFactory(dialog_interface);
        return true;
    }();
    static_cast<void>(installed);
}

void make_readable(QDialog& dialog, const DialogTemplate& layout, const ControlWidgets& widgets) {
    if (!layout.accessible_name.empty())
        dialog.setAccessibleName(shown_text(layout.accessible_name));
    const auto count = std::min(layout.controls.size(), widgets.widgets.size());
    for (std::size_t index = 0; index < count; ++index) {
        const ControlTemplate& control = layout.controls[index];
        auto* label = qobject_cast<QLabel*>(widgets.widgets[index]);
        if (label == nullptr || control.labelled_control == labels_nothing)
            continue;
        for (std::size_t other = 0; other < count; ++other) {
            if (layout.controls[other].id == control.labelled_control) {
                label->setBuddy(widgets.widgets[other]);
                break;
            }
        }
    }
}

QString shown_label_text(const QLabel& label, const QString& text) {
    if (label.buddy() == nullptr)
        return text;
    QString doubled = text;
    return doubled.replace(u'&', QStringLiteral("&&"));
}

} // namespace platform
