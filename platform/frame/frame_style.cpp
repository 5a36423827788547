// The frame's look over the desktop's own style: menu titles that show their selection, and a
// drawing window that offers no close.
#include "platform/frame/frame_style.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionMenuItem>
#include <QStyleOptionTitleBar>

namespace platform {

namespace {

class FrameStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Styles such as Fusion highlight a menu title only while its menu is open: after Alt alone
    // the keyboard has selected a title that nothing shows. A selected title is drawn as an open
    // one.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuBarItem || item == nullptr || !(item->state & State_Selected)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem shown = *item;
        shown.state |= State_Sunken;
        QProxyStyle::drawControl(element, &shown, painter, widget);
    }

    // The drawing window's buttons leave out the close button, both in the menu bar's corner
    // while the window is maximised and in its own title bar otherwise: it is neither drawn nor
    // counted in their width, and a click cannot reach it.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_MdiControls) {
            const QStyleOptionComplex shown = without_close(*option);
            QProxyStyle::drawComplexControl(control, &shown, painter, widget);
            return;
        }
        const auto* title_bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
        if (control == CC_TitleBar && title_bar != nullptr && is_drawing_window(widget)) {
            QStyleOptionTitleBar shown = *title_bar;
            shown.subControls &= ~SC_TitleBarCloseButton;
            QProxyStyle::drawComplexControl(control, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& position, const QWidget* widget) const override {
        if (control == CC_MdiControls) {
            const QStyleOptionComplex shown = without_close(*option);
            return QProxyStyle::hitTestComplexControl(control, &shown, position, widget);
        }
        const SubControl hit =
            QProxyStyle::hitTestComplexControl(control, option, position, widget);
        return is_left_out(control, hit, widget) ? SC_None : hit;
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (is_left_out(control, part, widget))
            return {};
        if (control == CC_MdiControls) {
            const QStyleOptionComplex shown = without_close(*option);
            return QProxyStyle::subControlRect(control, &shown, part, widget);
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* controls = qstyleoption_cast<const QStyleOptionComplex*>(option);
        if (type != CT_MdiControls || controls == nullptr)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QStyleOptionComplex shown = without_close(*controls);
        return QProxyStyle::sizeFromContents(type, &shown, size, widget);
    }

private:
    // The program's one MDI window is the drawing window.
    static bool is_drawing_window(const QWidget* widget) {
        return qobject_cast<const QMdiSubWindow*>(widget) != nullptr;
    }

    static bool is_left_out(ComplexControl control, SubControl part, const QWidget* widget) {
        return (control == CC_MdiControls && part == SC_MdiCloseButton) ||
               (control == CC_TitleBar && part == SC_TitleBarCloseButton &&
                is_drawing_window(widget));
    }

    static QStyleOptionComplex without_close(const QStyleOptionComplex& option) {
        QStyleOptionComplex shown = option;
        shown.subControls &= ~SC_MdiCloseButton;
        shown.activeSubControls &= ~SC_MdiCloseButton;
        return shown;
    }
};

} // namespace

void use_frame_style() {
    // A base of its own, of the style the desktop chose: the application deletes the style it
    // replaces.
    QApplication::setStyle(new FrameStyle(QApplication::style()->name()));
}

void offer_no_close(QMdiSubWindow& window) {
    QMenu* menu = window.systemMenu();
    if (menu == nullptr)
        return;
    // The window shows its system menu's items anew as its state changes; they are sorted out
    // each time the menu opens. The close item, and the separator above it, go.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        const QList<QAction*> items = menu->actions();
        for (qsizetype index = 0; index < items.size(); ++index) {
            if (items[index]->text() != QMdiSubWindow::tr("&Close"))
                continue;
            items[index]->setVisible(false);
            if (index > 0 && items[index - 1]->isSeparator())
                items[index - 1]->setVisible(false);
        }
    });
}

} // namespace platform
