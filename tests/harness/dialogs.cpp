// A shown dialog as a test reads it and acts on it.
#include "tests/harness/dialogs.h"

#include "tests/harness/threads.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace harness {

// Lets a test read a shown dialog and act on it as a user would. Controls are found by their
// object name, the decimal text of their id, and a null dialog has none. Clicks and keys go to the
// dialog's window, so Qt itself picks the widget that receives them; the points to click come from
// the style's geometry or the middle of a widget. expect_layout turns template units into pixels
// and compares them with where the controls really stand.
QWidget* find_control(QWidget* dialog, int id) {
    return dialog == nullptr ? nullptr : dialog->findChild<QWidget*>(QString::number(id));
}

bool has_control(QWidget* dialog, int id) {
    return find_control(dialog, id) != nullptr;
}

namespace {

QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    return {};
}

} // namespace

QString shown_text(QWidget* dialog, int id) {
    QWidget* widget = find_control(dialog, id);
    // An empty string can be a control's real text, so the kind of widget is checked apart from
    // it. A missing control fails here too, since qobject_cast of null gives null.
    const bool shows_text = qobject_cast<QLabel*>(widget) != nullptr ||
                            qobject_cast<QAbstractButton*>(widget) != nullptr ||
                            qobject_cast<QGroupBox*>(widget) != nullptr;
    EXPECT_TRUE(shows_text) << "control " << id << " shows no text";
    return text_of(widget);
}

bool is_checked(QWidget* dialog, int id) {
    QAbstractButton* button = control<QAbstractButton>(dialog, id);
    return button != nullptr && button->isChecked();
}

// A control that is not found counts as 0, so the list keeps one entry for each id, in the order
// given.
std::vector<int> checked_states(QWidget* dialog, std::initializer_list<int> ids) {
    std::vector<int> states;
    for (int id : ids)
        states.push_back(is_checked(dialog, id) ? 1 : 0);
    return states;
}

bool still_shown(const QPointer<QWidget>& dialog) {
    // The loop itself is not run: the dialog would paint, and Qt's raster engine fills on worker
    // threads that ThreadSanitizer cannot follow, since Qt is not built with it.
    QCoreApplication::sendPostedEvents();
    // The events just sent may have destroyed the dialog; the QPointer is then null and must be
    // tested before the widget is used.
    return dialog != nullptr && dialog->isVisible();
}

void click(QWidget* dialog, int id) {
    on_window([=] {
        QWidget* widget = control<QWidget>(dialog, id);
        // The assertion leaves only the lambda, so the calling test runs on after a missing
        // control.
        ASSERT_NE(widget, nullptr);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // Qt's radio button takes a click only within the area its style gives it, which need not
        // reach the middle of a wide widget, so a checkable button is clicked on its indicator.
        const bool radio = button != nullptr && button->isCheckable();
        click_in_window(dialog, widget, radio ? radio_indicator(button) : widget->rect().center());
    });
}

void click_in_window(QWidget* dialog, QWidget* target, QPoint point) {
    // The point is in the target's coordinates and is mapped to the dialog's, because the click
    // goes to the window. Another widget lying over that spot would receive it instead.
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, target->mapTo(dialog, point));
}

void click_scroll_bar(QWidget* dialog, int id, QStyle::SubControl part) {
    QScrollBar* bar = control<QScrollBar>(dialog, id);
    ASSERT_NE(bar, nullptr);
    // Worked out at the bar's present value. The page area on one side is empty when the slider
    // stands at that end, and there is then nothing to click.
    const QRect area = scroll_bar_part(bar, part);
    ASSERT_FALSE(area.isEmpty()) << "part " << part << " of bar " << id << " at " << bar->value();
    click_in_window(dialog, bar, area.center());
}

Script click_on(int id) {
    return [id](QWidget* dialog) { click(dialog, id); };
}

void press(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(dialog->windowHandle(), key, modifiers);
}

bool activate(QWidget* dialog) {
    dialog->activateWindow();
    // Activation is only requested above and may arrive later, so this waits for it; false means
    // that it did not come within QTest's default time.
    return QTest::qWaitForWindowActive(dialog);
}

QRect scroll_bar_part(QScrollBar* bar, QStyle::SubControl part) {
    // The bar's own initStyleOption is protected, so the option is filled by hand. The style
    // places the parts from these values, and one left out could put the slider somewhere other
    // than where it is drawn.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    // initFrom copies only the general widget state, so the orientation flag is added here.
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

QPoint radio_indicator(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()
        ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button)
        .center();
}

QRect dialog_units_in_pixels(const DialogPlace& place) {
    static const auto [across, down] = [] {
        // A unit across is a quarter of the mean letter width and a unit down an eighth of the
        // font's height. The mean over the 52 letters is rounded to whole pixels first: advances
        // of 364 in all give 7, and so 1.75 pixels a unit. Worked out once, on the first call.
        const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 8));
        int advances = 0;
        for (char letter = 'a'; letter <= 'z'; ++letter)
            advances += metrics.horizontalAdvance(QChar(letter)) +
                        metrics.horizontalAdvance(QChar(letter - 'a' + 'A'));
        return std::pair{qRound(advances / 52.0) / 4.0, metrics.height() / 8.0};
    }();
    // The corners are rounded, not the size, so controls that touch in units also touch in pixels.
    // At 1.75 pixels a unit, x 10 and width 5 run from 18 to 26, 8 pixels, where the width rounded
    // alone would give 9.
    const QPoint top_left(qRound(place.x * across), qRound(place.y * down));
    const QPoint past_bottom_right(qRound((place.x + place.width) * across),
                                   qRound((place.y + place.height) * down));
    // QRect counts its bottom right point as part of the area, so the point past the end is moved
    // back by one.
    return QRect(top_left, past_bottom_right - QPoint(1, 1));
}

QRect place_in_dialog(QWidget* dialog, QWidget* control) {
    return QRect(control->mapTo(dialog, QPoint(0, 0)), control->size());
}

namespace {

using Places = std::vector<std::array<int, 4>>; // left, top, width, height, in pixels, sorted

// QRect has no order of its own; arrays compare entry by entry, which lets the places be sorted by
// left, then top.
std::array<int, 4> as_places_entry(const QRect& area) {
    return {area.left(), area.top(), area.width(), area.height()};
}

Places sorted(Places places) {
    std::sort(places.begin(), places.end());
    return places;
}

bool is_picture(QWidget* widget) {
    auto* label = qobject_cast<QLabel*>(widget);
    return label != nullptr && !label->pixmap().isNull();
}

// Where the shown controls without an id that show the text stand.
Places places_without_id(QWidget* dialog, const QString& text) {
    Places places;
    // Controls without an id share the name -1, so only their text tells them apart.
    for (QWidget* widget : dialog->findChildren<QWidget*>("-1", Qt::FindDirectChildrenOnly)) {
        // A label that shows a picture has an empty text and would otherwise count among the
        // controls with no text.
        if (widget->isVisible() && !is_picture(widget) && text_of(widget) == text)
            places.push_back(as_places_entry(place_in_dialog(dialog, widget)));
    }
    return sorted(places);
}

} // namespace

void expect_layout(QWidget* dialog, const DialogPlace& size, std::span<const ControlPlace> places) {
    EXPECT_EQ(dialog->font().family(), "DejaVu Sans");
    EXPECT_EQ(dialog->font().pointSize(), 8);
    // Only the size is compared, not where the dialog stands on the screen.
    EXPECT_EQ(dialog->size(), dialog_units_in_pixels(size).size());
    std::map<QString, Places> without_id;
    for (const ControlPlace& control : places) {
        const QRect expected = dialog_units_in_pixels(control.place);
        if (control.id == -1) {
            // Set aside by text, since several such controls may show the same one.
            without_id[QString::fromUtf8(control.text)].push_back(as_places_entry(expected));
            continue;
        }
        QWidget* widget = find_control(dialog, control.id);
        ASSERT_NE(widget, nullptr) << "control " << control.id;
        EXPECT_TRUE(widget->isVisible()) << control.id;
        EXPECT_EQ(place_in_dialog(dialog, widget), expected) << "control " << control.id;
    }
    // Both lists are sorted, so the order of creation does not matter, but the number does: two
    // controls with the same text need two matching places. A text that the expected places do not
    // name is not looked for.
    for (const auto& [text, expected] : without_id)
        EXPECT_EQ(places_without_id(dialog, text), sorted(expected))
            << "controls without an id that show \"" << text.toStdString() << "\"";
}

} // namespace harness
