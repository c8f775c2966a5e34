// Filling and outlining rectangles, regions and paths on graphics contexts in RGB or system
// colours. Rectangles are left, top, right, bottom in points (y down). Every operation leaves the
// context's graphics state as it found it, also when an exception passes.
#pragma once

#include "Controls/SystemColors.h"
#include "Zelk_Graphics/UserInt.h"
#include "Zelk_UI/Path.h"

#include <cstdint>

namespace Zelk
{
class GraphicsContext;
}

namespace Controls
{

class MaskedBitmap;
class Region;

namespace Utils
{

void fill_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor color);
void fill_region(Zelk::GraphicsContext& context, const Region& region, RGBColor color);
// Fills the path (the figures together, overlaps once).
void fill_path(Zelk::GraphicsContext& context, const Zelk::NativePath& path, RGBColor color);
// The picture of a masked bitmap (its level 0, colours premultiplied by its alpha) over what the context holds,
// scaled into the destination.
void draw_masked_bitmap(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& destination,
                        const MaskedBitmap& masked);
// A line 2 wide centred on the rectangle's edges: one unit inside, one outside.
void frame_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor color);
// Strokes the region's outline with a line 2 × thickness wide.
void frame_region(Zelk::GraphicsContext& context, const Region& region, RGBColor color, int thickness);

// Theme indexes fill with the theme fill, the others with their plain colour.
void fill_rect_syscolor(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint32_t index);
void fill_region_syscolor(Zelk::GraphicsContext& context, const Region& region, std::uint32_t index);
void fill_path_syscolor(Zelk::GraphicsContext& context, const Zelk::NativePath& path, std::uint32_t index);
// Always the plain colour of the index.
void frame_rect_syscolor(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint32_t index);
void frame_region_syscolor(Zelk::GraphicsContext& context, const Region& region, std::uint32_t index, int thickness);

// frame_rect in the frame colour, then the rectangle moved in by 1 filled.
void draw_framed_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor fill, RGBColor frame);
// frame_rect in the colour blended from the control face by factor × 100 percent (truncated).
void frame_rect_tinted(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, RGBColor color, double factor);
// Fills the rectangle within a transparency layer of opacity / 255.
void fill_rect_alpha(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint8_t opacity,
                     RGBColor color);
void fill_rect_syscolor_alpha(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect, std::uint32_t index,
                              float alpha);
// The folded-corner mark, sized by the rectangle's width.
void draw_corner_mark(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect);
// Called by controls from their second drawing hook while they have the focus; draws nothing: the focus ring
// of a view that asks for one is the view's own.
void draw_focus_rect(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect);

} // namespace Utils

} // namespace Controls
