// The drawing surface that draw events hand to their handlers. The toolkit layer implements it
// (Zelk_UI_Qt over a painter); tests implement it to record calls.
#pragma once

#include "Zelk_UI/Path.h"

#include <vector>

namespace Zelk
{

class GraphicsContext
{
public:
    virtual ~GraphicsContext() = default;

    virtual void save_state() = 0;
    virtual void restore_state() = 0;
    // Narrows the clip to the path's area (the clip stays until the state is restored).
    virtual void clip_to_path(const NativePath& path) = 0;
    // The bounding box of the current clip, in the context's coordinates (the whole surface when nothing clips).
    virtual NativeRect get_clip_bounding_box() const = 0;
    // Fills the rectangles with the current fill colour.
    virtual void fill_rects(const std::vector<NativeRect>& rects) = 0;
    // Strokes the path's outline with the current stroke colour and line width.
    virtual void stroke_path(const NativePath& path) = 0;
    // Colour components 0..1.
    virtual void set_fill_color(double red, double green, double blue, double alpha) = 0;
    virtual void set_stroke_color(double red, double green, double blue, double alpha) = 0;
    virtual void set_line_width(double width) = 0;
};

} // namespace Zelk
