// The full-screen view: the surface stretched over the whole screen by area, kept up to date as
// the surface changes, under the frame's title.
#include "platform/surface/full_screen_view.h"

#include "platform/surface/scaled_copy.h"
#include "platform/surface/surface_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// The surface stretched over the whole screen, each screen pixel the mean of the surface pixels
// under it, so that every line of the picture leaves its trace however much the screen is
// smaller. The view keeps the picture at the screen's size in a scaled copy of the surface, which
// follows a drawing as it grows, and painting never waits for the drawing thread.
class FullScreenView : public QWidget {
public:
    explicit FullScreenView(QWidget* owner) : QWidget(owner, Qt::Window) {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        connect(&surface_notifier(), &SurfaceNotifier::changed, this,
                [this](const QRect& area) { take_changes(area); });
        // A task switcher names the view as it names the frame.
        if (owner != nullptr) {
            setWindowTitle(owner->windowTitle());
            connect(owner, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (shown_.picture().isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(QPointF(0, 0), shown_.picture());
    }

    void resizeEvent(QResizeEvent*) override {
        if (shown_.picture().size() == screen_pixels())
            return;
        const SurfaceReadLock lock;
        scale_whole(lock);
    }

    void mouseReleaseEvent(QMouseEvent*) override { close(); }

    // The view stays while a box that it owns is open: the box stands above it, and goes first.
    // Then the frame takes the keyboard back, so that Alt+Enter there opens the view again.
    void closeEvent(QCloseEvent* event) override {
        if (owns_open_window()) {
            event->ignore();
            return;
        }
        if (QWidget* owner = parentWidget())
            owner->activateWindow();
        QWidget::closeEvent(event);
    }

    // Alt+Enter leaves the view as it opened it, and Escape too, as everywhere on a desktop.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if ((enter && event->modifiers().testFlag(Qt::AltModifier)) ||
            event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(event);
    }

private:
    bool owns_open_window() const {
        const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        return std::any_of(children.cbegin(), children.cend(), [](const QWidget* child) {
            return child->isWindow() && child->isVisible();
        });
    }

    // The view's size in the screen's own pixels.
    QSize screen_pixels() const {
        const qreal ratio = devicePixelRatioF();
        return QSize(qRound(width() * ratio), qRound(height() * ratio));
    }

    // Scales the whole surface anew, at the view's size.
    void scale_whole(const SurfaceReadLock& lock) {
        shown_.scale_whole(lock, screen_pixels(), devicePixelRatioF());
        update();
    }

    // Called while the repaint timer has the surface taken for reading.
    void take_changes(const QRect& area) {
        const SurfaceReadLock lock;
        const QRect part = shown_.take_changes(lock, area);
        if (!part.isEmpty())
            update(widget_area_of(part, devicePixelRatioF()));
    }

    ScaledCopy shown_;
};

FullScreenView* shown_view = nullptr;

} // namespace

void open_full_screen_view(QWidget* owner) {
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    auto* view = new FullScreenView(owner);
    QObject::connect(view, &QObject::destroyed, [view] {
        if (shown_view == view)
            shown_view = nullptr;
    });
    shown_view = view;
    view->setGeometry(screen->geometry());
    view->showFullScreen();
    view->activateWindow();
    view->setFocus();
}

QWidget* full_screen_view() {
    return shown_view != nullptr && shown_view->isVisible() ? shown_view : nullptr;
}

} // namespace platform
