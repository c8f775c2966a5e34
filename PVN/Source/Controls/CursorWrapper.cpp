#include "Controls/CursorWrapper.h"

#include "Controls/BitmapWrapper.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/File.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <optional>

namespace Controls {

namespace {

// The picture of a file read at the scale with premultiplied alpha.
QPixmap read_picture(const std::wstring& path, int scale)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    BitmapWrapper wrapper(file, static_cast<unsigned>(scale), true);
    Zelk::ReleaseGuard guard(wrapper);
    const BitmapWrapper::PixelBitmap& bitmap = wrapper.get_bitmap();
    const QImage image = QImage(bitmap.get_data(), bitmap.get_width(), bitmap.get_height(), bitmap.get_pitch(),
                                QImage::Format_RGBA8888_Premultiplied)
                             .copy();
    guard.release();
    closer.close();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

std::optional<QCursor>& current_cursor()
{
    static std::optional<QCursor> cursor;
    return cursor;
}

}  // namespace

CursorWrapper::CursorWrapper(const std::wstring& path, float hot_x, float hot_y)
{
    try {
        const std::wstring name = path + L".bmp";
        int scale = 1;
        m_representations.push_back(read_picture(Zelk::Graphics::get_scaled_image_path(name, scale), 1));
        scale = 2;
        const std::wstring dense = Zelk::Graphics::get_scaled_image_path(name, scale);
        if (scale == 2)
            m_representations.push_back(read_picture(dense, 2));
        // The densest picture; its hot spot is in points like the picture's size.
        m_cursor = std::make_unique<QCursor>(m_representations.back(), static_cast<int>(std::lround(hot_x)),
                                             static_cast<int>(std::lround(hot_y)));
    } catch (...) {
        m_representations.clear();
        Zelk::Object::release();
        throw;
    }
}

CursorWrapper::~CursorWrapper()
{
    prepare_destruction();
    m_cursor.reset();
}

void CursorWrapper::release()
{
    m_cursor.reset();
    m_representations.clear();
    Zelk::Object::release();
}

void CursorWrapper::dispose()
{
    m_cursor.reset();
    m_representations.clear();
}

namespace Utils {

const QCursor* get_system_cursor(int index)
{
    static const QCursor arrow(Qt::ArrowCursor);
    static const QCursor hand(Qt::PointingHandCursor);
    static const QCursor horizontal(Qt::SizeHorCursor);
    static const QCursor vertical(Qt::SizeVerCursor);
    static const QCursor rising(Qt::SizeBDiagCursor);
    static const QCursor falling(Qt::SizeFDiagCursor);
    switch (index) {
    case 0: return &arrow;
    case 1: return &hand;
    case 3: return &horizontal;
    case 4: return &vertical;
    case 5: return &rising;
    case 6: return &falling;
    default: return nullptr;
    }
}

void apply_cursor(const QCursor& cursor)
{
    current_cursor() = cursor;
    if (QWidget* widget = QApplication::widgetAt(QCursor::pos()))
        widget->setCursor(cursor);
}

QCursor get_current_cursor()
{
    return current_cursor().value_or(QCursor(Qt::ArrowCursor));
}

}  // namespace Utils

}  // namespace Controls
