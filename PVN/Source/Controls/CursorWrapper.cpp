/*
 * Builds cursors from picture files and hands out the shared system cursors. The constructor reads
 * a picture for scale 1 and, if there is one, for scale 2, and makes a single platform cursor from
 * them. The object owns that cursor until release, dispose or destruction. The Utils functions
 * work on platform cursors directly and need no CursorWrapper.
 */
#include "Controls/CursorWrapper.h"

#include "Controls/BitmapWrapper.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/File.h"
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"

#include <vector>

namespace Controls
{

namespace
{

// The picture of a file read at the scale with premultiplied alpha.
std::unique_ptr<BitmapWrapper::PixelBitmap> read_picture(const std::wstring& path, unsigned scale)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    BitmapWrapper wrapper(file, scale, true);
    Zelk::ReleaseGuard guard(wrapper);
    // The pixels are copied because the wrapper is released and the file closed before returning.
    // The two guards do the same if the copy throws.
    auto copy = std::make_unique<BitmapWrapper::PixelBitmap>(wrapper.get_bitmap());
    guard.release();
    closer.close();
    return copy;
}

} // namespace

CursorWrapper::CursorWrapper(const std::wstring& path, float hot_x, float hot_y)
{
    try
    {
        const std::wstring name = path + L".bmp";
        std::vector<std::unique_ptr<BitmapWrapper::PixelBitmap>> bitmaps;
        std::vector<Zelk::CursorPicture> pictures;
        int scale = 1;
        bitmaps.push_back(read_picture(Zelk::Graphics::get_scaled_image_path(name, scale), 1));
        scale = 2;
        const std::wstring dense = Zelk::Graphics::get_scaled_image_path(name, scale);
        // The lookup can change scale. If it is no longer 2, no denser picture was found and the
        // first one serves alone.
        if (scale == 2)
            bitmaps.push_back(read_picture(dense, 2));
        for (std::size_t i = 0; i < bitmaps.size(); ++i)
        {
            const BitmapWrapper::PixelBitmap& bitmap = *bitmaps[i];
            // The entry points into the bitmap's pixels, so bitmaps must live until the cursor is
            // built. The scale comes from the position, 1 for the first and 2 for the second, so
            // the reading order matters.
            pictures.push_back({bitmap.get_data(), static_cast<int>(bitmap.get_width()),
                                static_cast<int>(bitmap.get_height()), static_cast<int>(bitmap.get_pitch()),
                                static_cast<int>(i + 1)});
        }
        // The densest picture is shown; the hot spot is in points like the picture's size.
        m_cursor = std::make_unique<Zelk::NSCursor_Wrapper>(pictures, Zelk::NativePoint{hot_x, hot_y});
    }
    catch (...)
    {
        // No destructor runs for an object whose constructor throws, so the base's release is
        // called here before the exception goes on.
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
    // Drops the cursor and then does the base's release; dispose drops the cursor alone. Doing
    // either again finds a null pointer, which reset accepts.
    m_cursor.reset();
    Zelk::Object::release();
}

void CursorWrapper::dispose()
{
    m_cursor.reset();
}

namespace Utils
{

const Zelk::NSCursor_Wrapper* get_system_cursor(int index)
{
    // The cursors are built on the first call and last until the program ends, so callers may keep
    // the pointers but must not delete them. An unknown index gives null.
    static const Zelk::NSCursor_Wrapper arrow(Zelk::CURSOR_ARROW);
    static const Zelk::NSCursor_Wrapper hand(Zelk::CURSOR_POINTING_HAND);
    static const Zelk::NSCursor_Wrapper horizontal(Zelk::CURSOR_RESIZE_LEFT_RIGHT);
    static const Zelk::NSCursor_Wrapper vertical(Zelk::CURSOR_RESIZE_UP_DOWN);
    switch (index)
    {
    case CURSOR_INDEX_ARROW:
        return &arrow;
    case CURSOR_INDEX_POINTING_HAND:
        return &hand;
    case CURSOR_INDEX_HORIZONTAL_RESIZE:
        return &horizontal;
    case CURSOR_INDEX_VERTICAL_RESIZE:
        return &vertical;
    // The corners take the edge cursors: top-right and bottom-left the vertical one, top-left and
    // bottom-right the horizontal one.
    case CURSOR_INDEX_RISING_DIAGONAL_RESIZE:
        return &vertical;
    case CURSOR_INDEX_FALLING_DIAGONAL_RESIZE:
        return &horizontal;
    default:
        return nullptr;
    }
}

void apply_cursor(const Zelk::NSCursor_Wrapper& cursor)
{
    cursor.set();
}

Zelk::NSCursor_Wrapper get_current_cursor()
{
    return Zelk::NSCursor_Wrapper::current_cursor();
}

} // namespace Utils

} // namespace Controls
