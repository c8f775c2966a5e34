/*
 * Builds cursors from Qt's standard shapes or from pictures, and remembers the one set last for
 * the whole program. The constructors fill a Native once and then hold it as const, so copies can
 * share it without seeing changes. Setting a cursor records it and applies it to the widget under
 * the pointer.
 */
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace Zelk
{

struct NSCursor_Wrapper::Native
{
    QCursor cursor;
    // Set for a standard cursor.
    bool standard = true;
    // Stays at the arrow for a picture cursor, so get_shape means something only when is_standard
    // is true.
    StandardCursor shape = CURSOR_ARROW;
    std::vector<NativeSize> picture_sizes;
};

namespace
{

// The arrow and any value outside the enumeration end in the default.
Qt::CursorShape qt_shape(StandardCursor shape)
{
    switch (shape)
    {
    case CURSOR_POINTING_HAND:
        return Qt::PointingHandCursor;
    case CURSOR_RESIZE_LEFT_RIGHT:
        return Qt::SizeHorCursor;
    case CURSOR_RESIZE_UP_DOWN:
        return Qt::SizeVerCursor;
    case CURSOR_RESIZE_RISING:
        return Qt::SizeBDiagCursor;
    case CURSOR_RESIZE_FALLING:
        return Qt::SizeFDiagCursor;
    case CURSOR_DRAG_MOVE:
        return Qt::DragMoveCursor;
    case CURSOR_DRAG_COPY:
        return Qt::DragCopyCursor;
    case CURSOR_FORBIDDEN:
        return Qt::ForbiddenCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Created at first use and never destroyed, so no cursor is released during static destruction,
// after the application object has gone.
NSCursor_Wrapper& last_set()
{
    static NSCursor_Wrapper* cursor = new NSCursor_Wrapper(CURSOR_ARROW);
    return *cursor;
}

} // namespace

NSCursor_Wrapper::NSCursor_Wrapper(StandardCursor shape)
{
    auto native = std::make_shared<Native>();
    native->cursor = QCursor(qt_shape(shape));
    native->shape = shape;
    m_native = std::move(native);
}

NSCursor_Wrapper::NSCursor_Wrapper(const std::vector<CursorPicture>& pictures, const NativePoint& hot_spot)
{
    if (pictures.empty())
        throw ArgumentError(L"A cursor needs a picture.");
    auto native = std::make_shared<Native>();
    native->standard = false;
    QPixmap densest;
    for (const CursorPicture& picture : pictures)
    {
        // The QImage first only wraps the caller's bytes; copy takes them over, so the caller may
        // free them afterwards.
        const QImage image =
            QImage(picture.pixels, picture.width, picture.height, picture.pitch, QImage::Format_RGBA8888_Premultiplied)
                .copy();
        // Each pass replaces the pixmap and the last picture wins, which is why the scales must
        // rise through the list.
        densest = QPixmap::fromImage(image);
        // With a ratio of 2, a picture of 64 by 64 pixels is shown at 32 by 32 points.
        densest.setDevicePixelRatio(picture.scale);
        native->picture_sizes.push_back(
            {double(picture.width) / picture.scale, double(picture.height) / picture.scale});
    }
    // Qt takes whole numbers for the hot spot, so 7.5 becomes 8, and get_hot_spot returns the
    // rounded value.
    native->cursor =
        QCursor(densest, static_cast<int>(std::lround(hot_spot.x)), static_cast<int>(std::lround(hot_spot.y)));
    m_native = std::move(native);
}

NSCursor_Wrapper::~NSCursor_Wrapper() = default;
NSCursor_Wrapper::NSCursor_Wrapper(const NSCursor_Wrapper&) = default;
NSCursor_Wrapper& NSCursor_Wrapper::operator=(const NSCursor_Wrapper&) = default;

bool NSCursor_Wrapper::is_standard() const
{
    return m_native->standard;
}

StandardCursor NSCursor_Wrapper::get_shape() const
{
    return m_native->shape;
}

// Two cursors built separately from the same pictures count as different; only copies of one
// picture cursor match.
bool NSCursor_Wrapper::same_as(const NSCursor_Wrapper& other) const
{
    if (m_native == other.m_native)
        return true;
    return m_native->standard && other.m_native->standard && m_native->shape == other.m_native->shape;
}

NativePoint NSCursor_Wrapper::get_hot_spot() const
{
    const QPoint spot = m_native->cursor.hotSpot();
    return {double(spot.x()), double(spot.y())};
}

std::vector<NativeSize> NSCursor_Wrapper::get_picture_sizes() const
{
    return m_native->picture_sizes;
}

void NSCursor_Wrapper::set() const
{
    // Recorded even when no widget of the program is under the pointer, so current_cursor still
    // reports it.
    last_set() = *this;
    if (QWidget* widget = QApplication::widgetAt(QCursor::pos()))
        widget->setCursor(m_native->cursor);
}

NSCursor_Wrapper NSCursor_Wrapper::current_cursor()
{
    return last_set();
}

namespace QtPlatform
{

// The reference lives only as long as some copy of the cursor holds the shared native one.
const QCursor& to_qcursor(const NSCursor_Wrapper& cursor)
{
    return cursor.native().cursor;
}

} // namespace QtPlatform

} // namespace Zelk
