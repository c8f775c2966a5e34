// Mouse cursors: a cursor made from a picture file (with its double-density twin when one exists)
// and the standard cursors of the system, as cursors of the window layer.
#pragma once

#include "Zelk_Core/Object.h"

#include <memory>
#include <string>

namespace Zelk
{
class NSCursor_Wrapper;
}

namespace Controls
{

class CursorWrapper : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Reads path + ".bmp" at scale 1 and, when it exists, its "@2x" twin at scale 2; the hot spot
    // is in points. A missing or unreadable file raises the reader's error.
    CursorWrapper(const std::wstring& path, float hot_x, float hot_y);
    ~CursorWrapper() override;

    void release() override;
    void dispose() override;

    // Null once released. Its pictures: the scale-1 one, then the double-density one when there
    // is one, each of the scale-1 picture's size in points.
    const Zelk::NSCursor_Wrapper* get_cursor() const { return m_cursor.get(); }

private:
    std::unique_ptr<Zelk::NSCursor_Wrapper> m_cursor;
};

namespace Utils
{

// Indexes of the system cursors.
enum SystemCursor : int
{
    CURSOR_INDEX_ARROW = 0,
    CURSOR_INDEX_POINTING_HAND = 1,
    CURSOR_INDEX_HORIZONTAL_RESIZE = 3,
    CURSOR_INDEX_VERTICAL_RESIZE = 4,
    CURSOR_INDEX_RISING_DIAGONAL_RESIZE = 5,  // the top-right or bottom-left corner
    CURSOR_INDEX_FALLING_DIAGONAL_RESIZE = 6, // the top-left or bottom-right corner
};

// The cursor of a SystemCursor index; null for 2 and any other index.
const Zelk::NSCursor_Wrapper* get_system_cursor(int index);
// Makes the cursor current: shown over the view under the pointer.
void apply_cursor(const Zelk::NSCursor_Wrapper& cursor);
// The cursor last applied (the arrow before any).
Zelk::NSCursor_Wrapper get_current_cursor();

} // namespace Utils

} // namespace Controls
