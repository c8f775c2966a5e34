// The curve editor's picture drawn into the pixels of its offscreen image: the background, the area
// under the curve (lighter over the continuation), the grid of the unit square, the curve's polyline
// as an anti-aliased thick line, the points with their handle lines, the selection rings, the
// inspection cross and the rubber band's frame. Every span is clipped to the image and a coordinate
// that is not finite draws nothing, whatever the zoom.
#pragma once

#include "Controls/BitmapDrawing.h"
#include "Controls/CurveEditor/CurveHitTest.h"
#include "Controls/CurveEditor/CurveSelection.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Controls
{

// The offscreen image's pixels: red, green, blue and a fourth byte written as 0; its display scale is the
// number of pixels per view unit.
using CurveBitmap = Utils::WrapperBitmap;

// Colours as red, green and blue in [0, 1].
struct CurveColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

struct CurvePicture
{
    CurveColor background{171 / 255.0, 171 / 255.0, 171 / 255.0};
    // The curve area in view units.
    double area_left = 0.0;
    double area_top = 0.0;
    double area_right = 0.0;
    double area_bottom = 0.0;
    int32_t zoom = 1;
    const PVNLib::PointCurveBase* quadratic = nullptr;
    const PVNLib::PointCurveLinear* linear = nullptr;
    // Null without a curve: no points are drawn.
    const PVNLib::ControlPointSet* points = nullptr;
    CurveToView to_view;
    CurveSelection selection;
    std::optional<PVNLib::CurveVector> inspection;
    // The rubber band's corners in view units.
    std::optional<std::pair<Zelk::NativePoint, Zelk::NativePoint>> band;
};

// 0.3 view units, at levels above 1 times 0.6 x level, at most 1.
double curve_outline_radius(int32_t zoom);

// Zelk::StateError "The curve editor cannot have any item selected if it has the point of
// inspection" for an inspection point beside a selection.
void render_curve_picture(CurveBitmap& bitmap, const CurvePicture& picture);

// The parts, for the picture and its tests. Colours blend toward c by the opacity.
void fill_buffer(CurveBitmap& bitmap, const CurveColor& c);
// A thick segment in view units; Zelk::ArgumentError "Outline radius must be a positive value".
void draw_thick_segment(CurveBitmap& bitmap, Zelk::NativePoint a, Zelk::NativePoint b, double radius,
                        const CurveColor& c, double opacity = 1.0);
// A disc (inner 0) or ring between two radii in view units around a centre in view units.
void draw_ring(CurveBitmap& bitmap, Zelk::NativePoint centre, double inner, double outer, const CurveColor& c,
               double opacity);

} // namespace Controls
