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
#include <QTransform>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>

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
    // The painter works in the screen's own pixels, one pixel of the picture to each, whatever
    // the desktop's scale; Qt's picture of the window may be a pixel wider and taller than the
    // screen where the scale does not divide it, and that pixel stays black, off the screen.
    void paintEvent(QPaintEvent*) override {
        // The window system may give the window its size in its own pixels after the widget has
        // its size in units, which then does not change: the picture follows it here.
        if (shown_.picture().size() != screen_pixels()) {
            const SurfaceReadLock lock;
            shown_.scale_whole(lock, screen_pixels());
        }
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        const QRectF whole(QPointF(0, 0), QSizeF(size()) * ratio);
        const QImage& picture = shown_.picture();
        if (picture.isNull()) {
            painter.fillRect(whole, Qt::black);
            return;
        }
        painter.drawImage(QPoint(0, 0), picture);
        painter.fillRect(whole.adjusted(picture.width(), 0, 0, 0), Qt::black);
        painter.fillRect(whole.adjusted(0, picture.height(), 0, 0), Qt::black);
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

    // The view's size in the screen's own pixels: its window's size as the window system has
    // it, by the pixels of its buffer to each of the window system's. The size in the widget's
    // units times the desktop's scale is not always that: at 1.5, a screen 1600 pixels wide is
    // 1067 units, which are 1600.5 pixels.
    QSize screen_pixels() const {
        const QPlatformWindow* window =
            windowHandle() != nullptr ? windowHandle()->handle() : nullptr;
        if (window == nullptr) {
            const qreal ratio = devicePixelRatioF();
            return QSize(qRound(width() * ratio), qRound(height() * ratio));
        }
        return window->geometry().size() * window->devicePixelRatio();
    }

    // Scales the whole surface anew, at the view's size in the screen's pixels, which the paint
    // puts one to one on the screen's.
    void scale_whole(const SurfaceReadLock& lock) {
        shown_.scale_whole(lock, screen_pixels());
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
