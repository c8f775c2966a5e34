// Swatches of the filter model's colours (four doubles, red, green and blue possibly outside 0..1)
// painted into the bitmap of a wrapper: an in-range colour over a checkerboard that shows its
// transparency, and an out-of-range colour as a gradient between its normalised and its clipped
// form with small markers that tell over-range from under-range values.
#pragma once

#include "Controls/BitmapDrawing.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/SystemColors.h"
#include "Zelk_Graphics/UserInt.h"

namespace Controls
{

class MaskedBitmap;

namespace Utils
{

// Marker pictures (not owned, each possibly null): six for scale 1, then six for scale 2. Within
// a group: 0 over-range, 1 under-range, 2 leading marker (dark, for light swatches), then the
// same three light (for dark swatches).
struct SwatchMarkers
{
    const MaskedBitmap* markers[12] = {};
};

// The colour over a checkerboard of cells of cell_size points (at least one pixel), its outline
// blended toward the border colour by level; the rim pixels lay a translucent colour over the
// background colour. Zelk::ArgumentError "Rectangle (%i;%i %i;%i) does not fit bitmap with size
// (%i;%i)." when the rectangle does not lie in the bitmap. Components that are not numbers paint
// as 0.
void draw_color_swatch(BitmapWrapper& wrapper, const RealColor& color, const Zelk::Graphics::Rect& rect,
                       RGBColor background, RGBColor border, double level, Zelk::Graphics::UserInt cell_size);
// A colour with a component outside 0..1; the same rectangle check.
void draw_hdr_color_swatch(BitmapWrapper& wrapper, const RealColor& color, const Zelk::Graphics::Rect& rect,
                           RGBColor background, RGBColor border, const SwatchMarkers& markers, double level,
                           Zelk::Graphics::UserInt cell_size);

} // namespace Utils

} // namespace Controls
