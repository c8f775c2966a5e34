// A mouse cursor of the window layer: one of the system's standard shapes, or a picture with its
// hot spot. A value: copies share one native cursor. The header names no Qt type, so that code
// above the window layer can hold and pass cursors without seeing the toolkit.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zelk
{

enum StandardCursor : std::int32_t
{
    CURSOR_ARROW,
    CURSOR_POINTING_HAND,
    CURSOR_RESIZE_LEFT_RIGHT,
    CURSOR_RESIZE_UP_DOWN,
    // Diagonal resizing: the top-right (or bottom-left) corner, and the top-left (or bottom-right).
    CURSOR_RESIZE_RISING,
    CURSOR_RESIZE_FALLING,
    CURSOR_DRAG_MOVE,
    CURSOR_DRAG_COPY,
    CURSOR_FORBIDDEN,
};

// One picture of a cursor: premultiplied RGBA bytes, the top row first, drawn at a scale (1 or 2):
// its size in points is its size in pixels divided by the scale.
struct CursorPicture
{
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int scale = 1;
};

class NSCursor_Wrapper
{
public:
    explicit NSCursor_Wrapper(StandardCursor shape = CURSOR_ARROW);
    // A cursor of pictures of one size in points at rising scales (the pixels are copied); the
    // densest is shown. The hot spot is in points. ArgumentError without a picture.
    NSCursor_Wrapper(const std::vector<CursorPicture>& pictures, const NativePoint& hot_spot);
    ~NSCursor_Wrapper();
    NSCursor_Wrapper(const NSCursor_Wrapper&);
    NSCursor_Wrapper& operator=(const NSCursor_Wrapper&);

    // A standard cursor's shape; a picture cursor has none.
    bool is_standard() const;
    StandardCursor get_shape() const;
    // Whether both show the same: the same standard shape, or the same picture cursor.
    bool same_as(const NSCursor_Wrapper& other) const;
    NativePoint get_hot_spot() const;
    // The pictures' sizes in points, one per picture (a standard cursor has none).
    std::vector<NativeSize> get_picture_sizes() const;

    // Makes it the current cursor, shown over the view under the pointer.
    void set() const;
    // The cursor set last (the arrow before any).
    static NSCursor_Wrapper current_cursor();

    struct Native;
    const Native& native() const { return *m_native; }

private:
    std::shared_ptr<const Native> m_native;
};

} // namespace Zelk
