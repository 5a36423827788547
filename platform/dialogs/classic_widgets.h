// The classic look of the dialogs' controls, where Qt's own widgets look or behave otherwise: a
// group box framed through its caption, buttons and scroll bars that show their focus however it
// came, and a radio button whose group is the dialog's business.
#pragma once

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace platform {

// A group box drawn as the templates expect it: the frame runs through the middle of the caption,
// so that the controls placed just below the caption stay clear of it.
class CaptionedGroupBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button that shows its focus however it came, by key or by click. The style would mark it
// only after a key, and on the default button, which it outlines anyway, not at all; a frame
// inside the button's edge marks it on every button.
class FocusPushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A radio button that a click always leaves checked; its group is the dialog's business. Its
// focus shows however it came, as a push button's does.
class GroupRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override;
    void initStyleOption(QStyleOptionButton* option) const override;
};

// A scroll bar that shows when it has the focus, which the style leaves unmarked: its thumb is
// framed and tinted in the highlight colour, as a focused button is.
class FocusScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
