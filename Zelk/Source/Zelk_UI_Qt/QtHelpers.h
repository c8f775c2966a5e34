// Helpers shared by the Qt classes of the window layer: string and rectangle conversions, file
// drags and scroll areas.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QCursor;
class QDragEnterEvent;
class QDragMoveEvent;
class QMimeData;
class QWidget;

namespace Zelk
{
class NSCursor_Wrapper;
}

namespace Zelk::QtPlatform
{

// The Qt cursor a cursor of the window layer shows.
const QCursor& to_qcursor(const NSCursor_Wrapper& cursor);

inline QString to_qstring(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string to_u16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// A rectangle of the window layer as Qt's whole-pixel rectangle (standardised, rounded).
inline QRect to_qrect(const NativeRect& rect)
{
    const NativeRect r = rect.standardized();
    return QRectF(r.x, r.y, r.width, r.height).toRect();
}

inline NativeRect to_native_rect(const QRect& r)
{
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

// The baseline (in the probe's coordinates) of a line of text the probe draws, measured on the
// probe, an "H" of its own, sized, styled and with the font of the widget it stands in for:
// where text lands depends on the style and on Qt's version. Columns before left (a frame) are
// not looked at.
double measured_text_baseline(QWidget& probe, const QWidget& like, int left);

// The local file paths a drag carries.
std::vector<std::wstring> dragged_paths(const QMimeData* data);

// Answers a drag entering a view or window: no operation unless the drag offers to copy files;
// then the copy operation when accept takes any of the paths.
void answer_file_drag_enter(QDragEnterEvent& event,
                            const std::function<bool(const std::vector<std::wstring>&)>& accept);
// Copy while the entered drag had accepted files, else no operation.
void answer_file_drag_move(QDragMoveEvent& event, bool has_accepted_files);

// Brings a scroll area's ranges and the visibility of its scrollers up to date at once, also
// before its window is first shown (Qt would do it on its next pass through the event loop): the
// first request sets the ranges and shows or hides the scrollers, the second sets the ranges again
// for the viewport that is left. Nothing for a null area.
void settle_scroll_area(QAbstractScrollArea* area);

} // namespace Zelk::QtPlatform
