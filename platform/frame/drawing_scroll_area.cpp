// The drawing window's view of the surface: a scroll area that a drag with the left button, the
// wheel and the keys pan, that Ctrl with the wheel and the "Вид" menu zoom, and that no click
// passes through.
#include "platform/frame/drawing_scroll_area.h"

#include "platform/surface/surface_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// One notch of a wheel, in eighths of a degree; a finer wheel's turns add up to it.
constexpr int wheel_notch = 120;

// The drawing window's view of the surface. Dragging with the left button moves the surface under
// the pointer; the wheel scrolls up and down, and with Shift held left and right; the arrow keys
// and Page Up and Page Down scroll as the scroll area has them. Ctrl with the wheel zooms in (a
// turn away) and out about the pointer. No click reaches the picture.
class DrawingScrollArea final : public QScrollArea {
public:
    DrawingScrollArea() { the_view = this; }
    ~DrawingScrollArea() override {
        if (the_view == this)
            the_view = nullptr;
    }

    // The one view of the drawing window, or null.
    static DrawingScrollArea* shown() { return the_view; }

    // The surface at the zoom, with the point of it at the viewport's point staying there as far
    // as the scroll bars reach. The pixel's middle counts, so that the pixel under the pointer
    // stays under it.
    void zoom_about(QPoint viewport_point, platform::Zoom zoom) {
        QWidget* surface = widget();
        if (surface == nullptr)
            return;
        const QPointF at = QPointF(viewport_point) + QPointF(0.5, 0.5);
        const QPointF held = platform::surface_point_at(surface->mapFrom(viewport(), at));
        platform::set_surface_zoom(zoom);
        const QPointF now = platform::widget_point_of(held);
        horizontalScrollBar()->setValue(qRound(now.x() - at.x()));
        verticalScrollBar()->setValue(qRound(now.y() - at.y()));
    }

    void zoom_about_middle(platform::Zoom zoom) { zoom_about(viewport()->rect().center(), zoom); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            QScrollArea::mousePressEvent(event);
            return;
        }
        drag_start_ = event->globalPosition().toPoint();
        scroll_at_start_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) {
            QScrollArea::mouseMoveEvent(event);
            return;
        }
        const QPoint moved = event->globalPosition().toPoint() - drag_start_;
        horizontalScrollBar()->setValue(scroll_at_start_.x() - moved.x());
        verticalScrollBar()->setValue(scroll_at_start_.y() - moved.y());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!dragging_ || event->button() != Qt::LeftButton) {
            QScrollArea::mouseReleaseEvent(event);
            return;
        }
        dragging_ = false;
        viewport()->unsetCursor();
        event->accept();
    }

    // Shift turns the wheel's turn into one of the horizontal bar's, by the same steps; Ctrl
    // into a zoom.
    void wheelEvent(QWheelEvent* event) override {
        if (event->modifiers().testFlag(Qt::ControlModifier)) {
            zoom_by_wheel(*event);
            return;
        }
        const bool shifted = event->modifiers().testFlag(Qt::ShiftModifier);
        if (!shifted || event->angleDelta().y() == 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        QWheelEvent across(event->position(), event->globalPosition(),
                           QPoint(0, event->pixelDelta().y()), QPoint(0, event->angleDelta().y()),
                           event->buttons(), event->modifiers() & ~Qt::ShiftModifier,
                           event->phase(), event->inverted(), event->source(),
                           event->pointingDevice());
        QCoreApplication::sendEvent(horizontalScrollBar(), &across);
        event->setAccepted(across.isAccepted());
    }

private:
    // A step of zoom for each notch, however the wheel's turns come.
    void zoom_by_wheel(QWheelEvent& event) {
        event.accept();
        wheel_turn_ += event.angleDelta().y();
        const QPoint pointer = event.position().toPoint();
        for (; wheel_turn_ >= wheel_notch; wheel_turn_ -= wheel_notch)
            zoom_about(pointer, platform::larger_zoom(platform::surface_zoom()));
        for (; wheel_turn_ <= -wheel_notch; wheel_turn_ += wheel_notch)
            zoom_about(pointer, platform::smaller_zoom(platform::surface_zoom()));
    }

    static inline DrawingScrollArea* the_view = nullptr;
    int wheel_turn_ = 0;
    bool dragging_ = false;
    QPoint drag_start_;
    QPoint scroll_at_start_;
};

} // namespace

namespace platform {

QScrollArea* create_drawing_scroll_area() {
    return new DrawingScrollArea;
}

void zoom_drawing_view(ViewZoom zoom) {
    DrawingScrollArea* view = DrawingScrollArea::shown();
    if (view == nullptr)
        return;
    switch (zoom) {
    case ViewZoom::larger:
        return view->zoom_about_middle(larger_zoom(surface_zoom()));
    case ViewZoom::smaller:
        return view->zoom_about_middle(smaller_zoom(surface_zoom()));
    case ViewZoom::whole_surface:
        return view->zoom_about_middle(surface_zoom_to_fit(view->maximumViewportSize()));
    case ViewZoom::one_to_one:
        return view->zoom_about_middle(one_to_one);
    }
}

} // namespace platform
