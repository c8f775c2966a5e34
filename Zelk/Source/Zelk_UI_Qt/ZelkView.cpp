/*
 * Passes Qt's paint, wheel, pinch and file-drop events on to the inherited m_wrapper, which may be
 * null, so the handlers test it before they send. Drawing and sending run inside EventGuard calls.
 * A file drag is a sequence: entering offers the paths to the wrapper, moving asks whether it has
 * accepted files, and dropping sends no paths, so the wrapper must still hold those from the
 * entry. Mouse events are ignored here and travel up to the parents.
 */
#include "Zelk_UI_Qt/ZelkView.h"

#include "Zelk_UI/NativeColor.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtEvents.h"
#include "Zelk_UI_Qt/QtPainterContext.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPen>
#include <QUrl>

namespace Zelk
{

ZelkView::ZelkView(const NativeRect& frame, QWidget* parent) : QWidget(parent)
{
    const NativeRect r = frame.standardized();
    // toRect rounds to the nearest whole pixel, so an x of 10.6 becomes 11 and not 10.
    setGeometry(QRectF(r.x, r.y, r.width, r.height).toRect());
    setFocusPolicy(Qt::NoFocus);
}

void ZelkView::set_accepts_first_responder(bool flag)
{
    // StrongFocus takes the focus by click and by Tab; NoFocus refuses both.
    setFocusPolicy(flag ? Qt::StrongFocus : Qt::NoFocus);
}

void ZelkView::paintEvent(QPaintEvent* event)
{
    if (!custom_draw || !m_wrapper || !m_wrapper->is_visible())
        return;
    const QRect dirty = event->rect();
    QtPlatform::EventGuard::guard_paint([&] {
        {
            // The inner braces end this painter before draw_focus_ring opens its own: a widget can
            // have one active painter at a time. The context uses the painter, so it is declared
            // after it and destroyed first.
            QPainter painter(this);
            QtPlatform::QtPainterContext context(painter);
            send_draw_event(*m_wrapper, context,
                            {double(dirty.x()), double(dirty.y()), double(dirty.width()), double(dirty.height())});
        }
        // The window's focused view, as the window reports it to the framework.
        if (focus_ring_drawable && window() != nullptr && window()->focusWidget() == this)
            draw_focus_ring();
    });
}

void ZelkView::draw_focus_ring()
{
    // Qt draws no focus ring around a custom-drawn view: the view's whole bounds are framed in the focus
    // indicator's colour over what the view drew.
    const NativeColor color = get_system_color(SystemColor::keyboard_focus_indicator);
    QPainter painter(this);
    QPen pen(QColor::fromRgbF(static_cast<float>(color.red()), static_cast<float>(color.green()),
                              static_cast<float>(color.blue()), static_cast<float>(color.alpha())));
    pen.setWidth(1);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the line inside the
    // view: at 100 x 40 the path runs from 0.5 to 99.5 and from 0.5 to 39.5, covering the
    // outermost pixels.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ZelkView::wheelEvent(QWheelEvent* event)
{
    if (!scrollable)
    {
        // An ignored wheel event goes on to the parent, so a scrolling view further out can still
        // take it.
        event->ignore();
        return;
    }
    // A scrollable view keeps its wheel events, handled or not.
    event->accept();
    if (!m_wrapper)
        return;
    auto record = std::make_shared<const PlatformEvent>(QtPlatform::platform_wheel_event(*event, this));
    QtPlatform::EventGuard::guard([&] { send_scroll_wheel_event(*m_wrapper, record); });
}

bool ZelkView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture)
    {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture)
        {
            // Armed even without a wrapper. A begin followed by two zooms sends first as true,
            // then false; a zoom with no begin before it is not first.
            first_gesture = true;
            return true;
        }
        if (gesture->gestureType() == Qt::ZoomNativeGesture)
        {
            bool handled = false;
            if (m_wrapper)
            {
                PlatformEvent record;
                record.type = PET_MAGNIFY;
                record.magnification = gesture->value();
                record.modifier_flags = QtPlatform::modifier_flags_from_qt(gesture->modifiers());
                QtPlatform::place_in_window(record, this, gesture->position());
                const bool first = first_gesture;
                QtPlatform::EventGuard::guard([&] {
                    handled = send_magnify_event(*m_wrapper, std::make_shared<const PlatformEvent>(record), first);
                });
            }
            // Only the gesture's first magnify event is marked first, whoever takes it.
            first_gesture = false;
            // An unhandled zoom, like the other gesture types, falls through to QWidget::event.
            if (handled)
                return true;
        }
    }
    return QWidget::event(event);
}

// Mouse events belong to the window, which raises them for the control library.
void ZelkView::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
}
void ZelkView::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}
void ZelkView::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}
void ZelkView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

void ZelkView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_wrapper)
    {
        event->ignore();
        return;
    }
    QtPlatform::answer_file_drag_enter(
        *event, [this](const std::vector<std::wstring>& paths) { return m_wrapper->accept_dragged_files(paths); });
}

void ZelkView::dragMoveEvent(QDragMoveEvent* event)
{
    // Without a wrapper the test short-circuits to false.
    QtPlatform::answer_file_drag_move(*event, m_wrapper && m_wrapper->has_accepted_files());
}

void ZelkView::dropEvent(QDropEvent* event)
{
    if (m_wrapper)
        QtPlatform::EventGuard::guard([&] { m_wrapper->send_drop_files(); });
    // Answering with a copy tells the drag's source to keep its files, where a move could let it
    // delete them.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace Zelk
