// The drawing window's view of the surface: a scroll area that a drag with the left button, the
// wheel and the keys pan, and that no click passes through.
#include "platform/frame/drawing_scroll_area.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The drawing window's view of the surface. Dragging with the left button moves the surface under
// the pointer; the wheel scrolls up and down, and with Shift held left and right; the arrow keys
// and Page Up and Page Down scroll as the scroll area has them. No click reaches the picture.
class DrawingScrollArea final : public QScrollArea {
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

    // Shift turns the wheel's turn into one of the horizontal bar's, by the same steps.
    void wheelEvent(QWheelEvent* event) override {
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
    bool dragging_ = false;
    QPoint drag_start_;
    QPoint scroll_at_start_;
};

} // namespace

namespace platform {

QScrollArea* create_drawing_scroll_area() {
    return new DrawingScrollArea;
}

} // namespace platform
