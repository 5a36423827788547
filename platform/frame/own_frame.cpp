// A dialog's own frame where Qt would draw one: a caption bar that moves the dialog, one border
// that resizes it, and no button.
#include "platform/frame/own_frame.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <qdrawutil.h>

namespace platform {

namespace {

// How near the border a press starts a resize.
constexpr int border_reach = 4;
constexpr int caption_padding = 6;

class OwnFrame final : public QObject {
public:
    OwnFrame(QWidget& dialog, OwnFrameParts parts)
        : QObject(&dialog), dialog_(dialog), parts_(parts) {}

    int caption_height() const {
        return parts_.caption_bar ? dialog_.fontMetrics().height() + 8 : 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &dialog_)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            // Before the dialog's own painting, which leaves the caption bar and the margins be.
            paint();
            return false;
        case QEvent::MouseButtonPress:
            return press(*static_cast<QMouseEvent*>(event));
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange:
            dialog_.update(caption());
            return false;
        default:
            return false;
        }
    }

private:
    QRect caption() const { return QRect(0, 0, dialog_.width(), caption_height()); }

    void paint() {
        QPainter painter(&dialog_);
        if (parts_.caption_bar)
            paint_caption_bar(painter);
        // The border goes round the caption bar too, as a window manager's does.
        if (parts_.border)
            qDrawWinPanel(&painter, dialog_.rect(), dialog_.palette(), false);
    }

    void paint_caption_bar(QPainter& painter) {
        const QPalette& palette = dialog_.palette();
        const bool active = dialog_.isActiveWindow();
        painter.fillRect(caption(), palette.color(active ? QPalette::Highlight : QPalette::Mid));
        QFont font = dialog_.font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(palette.color(active ? QPalette::HighlightedText : QPalette::WindowText));
        const QRect text = caption().adjusted(caption_padding, 0, -caption_padding, 0);
        painter.drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(font).elidedText(dialog_.windowTitle(), Qt::ElideRight, text.width()));
    }

    bool press(const QMouseEvent& event) {
        QWindow* window = dialog_.windowHandle();
        if (event.button() != Qt::LeftButton || window == nullptr)
            return false;
        const QPoint at = event.position().toPoint();
        if (const Qt::Edges edges = edges_at(at); edges != Qt::Edges())
            return window->startSystemResize(edges);
        if (parts_.caption_bar && caption().contains(at))
            return window->startSystemMove();
        return false;
    }

    // The borders within reach of the point, where the dialog may be resized.
    Qt::Edges edges_at(QPoint at) const {
        if (dialog_.minimumSize() == dialog_.maximumSize())
            return {};
        Qt::Edges edges;
        if (at.x() < border_reach)
            edges |= Qt::LeftEdge;
        if (at.x() >= dialog_.width() - border_reach)
            edges |= Qt::RightEdge;
        if (at.y() < border_reach)
            edges |= Qt::TopEdge;
        if (at.y() >= dialog_.height() - border_reach)
            edges |= Qt::BottomEdge;
        return edges;
    }

    QWidget& dialog_;
    const OwnFrameParts parts_;
};

} // namespace

bool qt_draws_window_frames() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void give_own_frame(QWidget& dialog, OwnFrameParts parts) {
    // Once a dialog: a second caption bar would stand below the first.
    static constexpr char given[] = "dragon_own_frame";
    if (!qt_draws_window_frames() || dialog.property(given).toBool())
        return;
    dialog.setProperty(given, true);
    auto* frame = new OwnFrame(dialog, parts);
    dialog.installEventFilter(frame);
    dialog.setWindowFlags(dialog.windowFlags() | Qt::FramelessWindowHint);
    const int height = frame->caption_height();
    if (height == 0)
        return;
    if (QLayout* layout = dialog.layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(margins.top() + height);
        layout->setContentsMargins(margins);
        return;
    }
    // Widgets placed by hand move down below the caption bar, and a fixed size grows by it.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->move(child->pos() + QPoint(0, height));
    if (dialog.minimumSize() == dialog.maximumSize())
        dialog.setFixedSize(dialog.width(), dialog.height() + height);
    else
        dialog.resize(dialog.width(), dialog.height() + height);
}

} // namespace platform
