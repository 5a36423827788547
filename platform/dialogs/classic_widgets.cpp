// The classic look of the dialogs' controls, drawn over what Qt's style draws.
#include "platform/dialogs/classic_widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <qdrawutil.h>

#include <algorithm>

namespace platform {

// Draws the dialogs' controls where Qt's own look or click behaviour differs. The push button and
// the scroll bar let Qt paint first and then add a focus mark, since a mark drawn earlier would be
// painted over. The radio button paints nothing itself and only alters the style option and the
// click rule that Qt uses. The group box replaces Qt's painting entirely.
void CaptionedGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int middle = metrics.height() / 2;
    qDrawShadeRect(&painter, rect().adjusted(0, middle, 0, 0), palette(), true);
    if (title().isEmpty())
        return;
    constexpr int gap = 3; // between the caption and the frame on either side
    // A 40 pixel title takes 46 with its gaps; centred in a box 200 wide, it starts at 77.
    const int caption_width = std::min(metrics.horizontalAdvance(title()) + 2 * gap, width());
    const int left = alignment() & Qt::AlignHCenter ? (width() - caption_width) / 2 : 2 * gap;
    const QRect caption(left, 0, caption_width, metrics.height());
    // Erases the frame's line behind the caption, so it has to come after the frame and before the
    // text.
    painter.fillRect(caption, palette().window());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}

void FocusPushButton::paintEvent(QPaintEvent* event) {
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

void GroupRadioButton::nextCheckState() {
    // With auto-exclusion off, Qt's default would toggle, and a second click would uncheck the
    // button.
    setChecked(true);
}

void GroupRadioButton::initStyleOption(QStyleOptionButton* option) const {
    QRadioButton::initStyleOption(option);
    if (hasFocus())
        option->state |= QStyle::State_KeyboardFocusChange;
}

void FocusScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect thumb =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    QColor tint = palette().color(QPalette::Highlight);
    QPainter painter(this);
    painter.setPen(tint);
    // The pen already holds the opaque colour, so only the fill becomes translucent.
    tint.setAlpha(80);
    painter.setBrush(tint);
    // A one-pixel pen reaches one pixel past the rectangle's width and height, hence 2 off there
    // for an even inset of 1.
    painter.drawRect(thumb.adjusted(1, 1, -2, -2));
}

} // namespace platform
