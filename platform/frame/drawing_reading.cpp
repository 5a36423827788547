// What the drawing window tells a screen reader of its picture: the program's name and
// description, asked for again and again on the window thread and set on the view when they
// change.
#include "platform/frame/drawing_reading.h"

#include "platform/qt_text.h"
#include "platform/test_access.h"
#include "platform/window_services.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// How often the description is looked at: a drawing's end shows in it within a quarter of a
// second, as soon as a reader would look.
constexpr int look_interval_ms = 250;

// The view that shows the picture; window thread.
QPointer<QWidget> described_view;

void look_at_picture(QWidget& view) {
    DrawingDescription told{};
    if (!describe_drawing(told))
        return;
    const QString name = platform::shown_text(told.name);
    const QString description = platform::shown_text(told.description);
    if (view.accessibleName() != name)
        view.setAccessibleName(name);
    if (view.accessibleDescription() != description)
        view.setAccessibleDescription(description);
}

} // namespace

namespace platform {

void keep_picture_described(QWidget& view) {
    described_view = &view;
    look_at_picture(view);
    auto* timer = new QTimer(&view);
    QObject::connect(timer, &QTimer::timeout, &view, [&view] { look_at_picture(view); });
    timer->start(look_interval_ms);
}

// For tests (platform/test_access.h).
void look_at_picture_now() {
    if (described_view)
        look_at_picture(*described_view);
}

} // namespace platform
