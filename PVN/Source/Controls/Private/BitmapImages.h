// The bitmap wrapper's pixels as Qt images, for the control library's own drawing.
#pragma once

#include "Controls/BitmapWrapper.h"

#include <QImage>

namespace Controls
{

// The whole picture, premultiplied when the wrapper has alpha.
QImage create_image(const BitmapWrapper& wrapper);
// The image of the pixel rectangle (clipped to the bitmap), alpha forced opaque without alpha
// mode; with masked, the colour of the top-left pixel becomes transparent. CarbonCallError
// "::CGImageCreateWithImageInRect" when nothing is left.
QImage cut_image(const BitmapWrapper& wrapper, const Zelk::Graphics::IntRect& pixels, bool masked);

} // namespace Controls
