// The "Вид" menu: the drawing window's zoom by steps, the whole surface and one to one, and the
// slow drawing that lets the user watch a dragon grow.
#include "platform/frame/view_menu.h"

#include "platform/frame/drawing_scroll_area.h"
#include "platform/surface/drawing_pace.h"
#include "platform/test_access.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>

namespace {

QMenu* the_view_menu = nullptr;

struct ZoomItem {
    const char16_t* text;
    platform::ViewZoom zoom;
    QList<QKeySequence> keys; // the first is the one the menu shows
};

// Ctrl++ is Ctrl with Shift and = on most keyboards, so Ctrl+= zooms in too; the keypad's + and -
// reach the same keys.
QList<ZoomItem> zoom_items() {
    return {
        {u"Крупнее",
         platform::ViewZoom::larger,
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
        {u"Мельче", platform::ViewZoom::smaller, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
        {u"Весь рисунок", platform::ViewZoom::whole_surface, {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {u"Один к одному", platform::ViewZoom::one_to_one, {QKeySequence(Qt::CTRL | Qt::Key_1)}},
    };
}

} // namespace

namespace platform {

QMenu* add_view_menu(QMenuBar& bar) {
    QMenu* menu = bar.addMenu(QString::fromUtf16(u"Вид"));
    for (const ZoomItem& item : zoom_items()) {
        QAction* action = menu->addAction(QString::fromUtf16(item.text));
        action->setShortcuts(item.keys);
        const ViewZoom zoom = item.zoom;
        QObject::connect(action, &QAction::triggered, action, [zoom] { zoom_drawing_view(zoom); });
    }
    menu->addSeparator();
    QAction* slowly = menu->addAction(QString::fromUtf16(u"Рисовать медленно"));
    slowly->setCheckable(true);
    QObject::connect(slowly, &QAction::toggled, slowly, [](bool on) { set_slow_drawing(on); });
    the_view_menu = menu;
    return menu;
}

// For tests (platform/test_access.h).
QMenu* view_menu() {
    return the_view_menu;
}

} // namespace platform
