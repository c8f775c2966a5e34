// What the project filter box needs to know of an artboard's filter, answered by the application (the control
// library knows no project): whether the artboard has a filter, its name and author as far as they are known,
// and its library thumbnail drawn into a rectangle.
#pragma once

#include "Zelk_Graphics/UserInt.h"

#include <string>

namespace Zelk
{
class GraphicsContext;
class NativeFont;
} // namespace Zelk

namespace Controls
{

class ProjectFilterSource
{
public:
    struct FilterTexts
    {
        bool has_filter = false;
        std::wstring name;
        std::wstring author;
        // False when the filter's file could not be read: the box then shows the empty frame and asks for no
        // thumbnail of it.
        bool readable = true;
    };

    virtual ~ProjectFilterSource() = default;
    // The artboard is the opaque value the box was given.
    virtual FilterTexts get_filter(const void* artboard) = 0;
    // Draws the filter's thumbnail into the rectangle; false when the library holds none (or it cannot be had).
    virtual bool draw_thumbnail(const void* artboard, Zelk::GraphicsContext& context,
                                const Zelk::Graphics::Rect& rect) = 0;
    // Draws the library's empty thumbnail frame into the rectangle: for an artboard without a filter, a filter
    // without a thumbnail, or one whose thumbnail cannot be had.
    virtual void draw_placeholder(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect) = 0;
    // The library's plain 14-unit font, or with small its 12-unit one; none when the source has no fonts (the box
    // then makes fonts of those sizes itself).
    virtual Zelk::NativeFont* get_text_font(bool small)
    {
        (void)small;
        return nullptr;
    }
};

} // namespace Controls
