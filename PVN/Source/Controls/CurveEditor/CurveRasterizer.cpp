#include "Controls/CurveEditor/CurveRasterizer.h"

#include "PVNLib/Graph/SamplingContext.h"
#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

constexpr double HALF_DIAGONAL = 0.7071;
const CurveColor WHITE{1, 1, 1};
const CurveColor BLUE{0.7176, 0.7882, 0.9373};
const CurveColor BLACK{0, 0, 0};
const CurveColor PURPLE{0.5, 0, 0.5};
const CurveColor GOLD{1, 0.8235, 0};
// Opaque: the fourth byte is the line's alpha.
const std::uint32_t HANDLE_LINE = Utils::make_pixel(50, 50, 50, 255);
const CurveColor INSPECTION_RED{200 / 255.0, 0, 0};
const RealColor BAND_GREY{0.5, 0.5, 0.5, 0.7};
constexpr double POINT_RADIUS = 2.5;
constexpr double RING_WIDTH = 3.0;

std::uint8_t* pixel_at(CurveBitmap& bitmap, int x, int y)
{
    return bitmap.get_row_data(y) + static_cast<std::ptrdiff_t>(x) * 4;
}

std::uint8_t to_byte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void put(std::uint8_t* pixel, const CurveColor& c)
{
    pixel[0] = to_byte(c.red);
    pixel[1] = to_byte(c.green);
    pixel[2] = to_byte(c.blue);
    pixel[3] = 0;
}

Zelk::Graphics::Point to_point(const Zelk::NativePoint& p)
{
    return {Zelk::Graphics::UserInt(p.x), Zelk::Graphics::UserInt(p.y)};
}

// Moves the pixel toward c by the fraction.
void blend(std::uint8_t* pixel, const CurveColor& c, double fraction)
{
    const double channels[3] = {c.red, c.green, c.blue};
    for (int i = 0; i < 3; ++i)
    {
        const double now = pixel[i] / 255.0;
        pixel[i] = to_byte(now + (channels[i] - now) * fraction);
    }
    pixel[3] = 0;
}

CurveColor mix(const CurveColor& a, const CurveColor& b, double t)
{
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

// A span [lo, hi) of pixel indices from a range in pixels, clipped to [0, size); empty for a range
// that is not finite.
bool clip_span(double lo, double hi, int size, int& first, int& last)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    first = static_cast<int>(std::clamp(std::floor(lo), 0.0, static_cast<double>(size)));
    last = static_cast<int>(std::clamp(std::ceil(hi), 0.0, static_cast<double>(size)));
    return first < last;
}

bool finite(const Zelk::NativePoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = 0.0;
    if (length2 >= 1e-10)
        t = std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0);
    const double nx = ax + t * dx - px;
    const double ny = ay + t * dy - py;
    return std::sqrt(nx * nx + ny * ny);
}

void draw_filled_area(CurveBitmap& bitmap, const CurvePicture& picture)
{
    if (picture.quadratic == nullptr)
        return;
    const int s = bitmap.get_display_scale();
    const double left = picture.area_left * s;
    const double top = picture.area_top * s;
    const double width = (picture.area_right - picture.area_left) * s;
    const double height = (picture.area_bottom - picture.area_top) * s;
    if (!(height > 0) || !std::isfinite(width) || !std::isfinite(left) || !std::isfinite(top))
        return;
    int x0, x1, y0, y1;
    if (!clip_span(left, left + width, bitmap.get_width(), x0, x1) ||
        !clip_span(top, top + height, bitmap.get_height(), y0, y1))
        return;
    const double square_left = left + (width - height) / 2;
    const auto [x_min, x_max] = picture.quadratic->get_x_range();
    const CurveColor continuation_blue = mix(BLUE, WHITE, 0.5);
    double rows[10];
    for (int px = x0; px < x1; ++px)
    {
        double lowest = 0, highest = 0;
        bool valid = true;
        for (int i = 0; i < 10; ++i)
        {
            PVNLib::SampleRecord record;
            record.t = (px + (i + 0.5) / 10 - square_left) / height;
            picture.quadratic->sample(record);
            if (!std::isfinite(record.value))
            {
                valid = false;
                break;
            }
            // Rows measured from the area's top, kept just outside it so that they stay integers.
            rows[i] = std::clamp((1 - record.value) * height, -1.0, height + 1);
            lowest = i == 0 ? rows[i] : std::min(lowest, rows[i]);
            highest = i == 0 ? rows[i] : std::max(highest, rows[i]);
        }
        if (!valid)
            continue;
        const double column_x = (px + 0.5 - square_left) / height;
        const bool continued = column_x < x_min || column_x > x_max;
        const CurveColor& solid = continued ? continuation_blue : BLUE;
        for (int py = y0; py < y1; ++py)
        {
            const double row = py - top;
            std::uint8_t* pixel = pixel_at(bitmap, px, py);
            if (row + 1 <= lowest)
            {
                put(pixel, WHITE);
            }
            else if (row >= highest)
            {
                put(pixel, solid);
            }
            else
            {
                double covered = 0;
                for (double y : rows)
                {
                    const double whole = std::floor(y);
                    if (whole > std::floor(row))
                        covered += 1;
                    else if (whole == std::floor(row))
                        covered += y - whole;
                }
                double c = 1 - 0.1 * covered;
                if (continued)
                    c *= 0.5;
                put(pixel, mix(WHITE, BLUE, c));
            }
        }
    }
}

void draw_grid(CurveBitmap& bitmap, const CurvePicture& picture)
{
    const int s = bitmap.get_display_scale();
    const double width = std::trunc((picture.area_right - picture.area_left) * s);
    const double h = std::trunc((picture.area_bottom - picture.area_top) * s);
    const double top = std::trunc(picture.area_top * s);
    const double left = std::trunc(picture.area_left * s) + std::trunc((width - h) / 2);
    if (!(h > 0) || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(h))
        return;
    int r0, r1, c0, c1;
    const bool rows = clip_span(top, top + h, bitmap.get_height(), r0, r1);
    const bool columns = clip_span(left, left + h, bitmap.get_width(), c0, c1);
    for (int k = 0; k <= 8; ++k)
    {
        const double x = left + std::trunc(k * h / 8);
        if (!rows || x < 0 || x >= bitmap.get_width())
            continue;
        for (int y = r0; y < r1; ++y)
            blend(pixel_at(bitmap, static_cast<int>(x), y), BLACK, k % 2 == 0 ? 0.15 : 0.05);
    }
    for (int j = 1; j <= 7; ++j)
    {
        const double y = top + std::trunc(j * h / 8);
        if (!columns || y < 0 || y >= bitmap.get_height())
            continue;
        for (int x = c0; x < c1; ++x)
            blend(pixel_at(bitmap, x, static_cast<int>(y)), BLACK, j % 2 == 0 ? 0.15 : 0.05);
    }
}

} // namespace

double curve_outline_radius(int32_t zoom)
{
    double radius = 0.3;
    if (zoom > 1)
        radius = std::min(radius * 0.6 * zoom, 1.0);
    return radius;
}

void fill_buffer(CurveBitmap& bitmap, const CurveColor& c)
{
    for (int y = 0; y < bitmap.get_height(); ++y)
        for (int x = 0; x < bitmap.get_width(); ++x)
            put(pixel_at(bitmap, x, y), c);
}

void draw_thick_segment(CurveBitmap& bitmap, Zelk::NativePoint a, Zelk::NativePoint b, double radius,
                        const CurveColor& c, double opacity)
{
    if (!(radius > 0))
        throw Zelk::ArgumentError(L"Outline radius must be a positive value");
    if (!finite(a) || !finite(b))
        return;
    const double s = bitmap.get_display_scale();
    const double r = radius * s;
    const double ax = a.x * s, ay = a.y * s, bx = b.x * s, by = b.y * s;
    int x0, x1, y0, y1;
    if (!clip_span(std::min(ax, bx) - r - 1, std::max(ax, bx) + r + 1, bitmap.get_width(), x0, x1) ||
        !clip_span(std::min(ay, by) - r - 1, std::max(ay, by) + r + 1, bitmap.get_height(), y0, y1))
        return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const double d = segment_distance(x + 0.5, y + 0.5, ax, ay, bx, by);
            if (d > r + HALF_DIAGONAL)
                continue;
            std::uint8_t* pixel = pixel_at(bitmap, x, y);
            if (r > HALF_DIAGONAL && d < r - HALF_DIAGONAL)
            {
                blend(pixel, c, opacity);
                continue;
            }
            int inside = 0;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    inside += segment_distance(x + (k + 0.5) / 4, y + (l + 0.5) / 4, ax, ay, bx, by) <= r ? 1 : 0;
            if (inside > 0)
                blend(pixel, c, opacity * inside / 16.0);
        }
}

void draw_ring(CurveBitmap& bitmap, Zelk::NativePoint centre, double inner, double outer, const CurveColor& c,
               double opacity)
{
    if (!finite(centre) || !(outer > 0))
        return;
    const double s = bitmap.get_display_scale();
    const double cx = centre.x * s, cy = centre.y * s;
    const double ri = std::max(0.0, inner) * s, ro = outer * s;
    int x0, x1, y0, y1;
    if (!clip_span(cx - ro - 1, cx + ro + 1, bitmap.get_width(), x0, x1) ||
        !clip_span(cy - ro - 1, cy + ro + 1, bitmap.get_height(), y0, y1))
        return;
    const auto covered = [&](double px, double py) {
        const double d = std::hypot(px - cx, py - cy);
        return d <= ro && (ri == 0 || d >= ri);
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const bool near_outer = std::abs(d - ro) < HALF_DIAGONAL;
            const bool near_inner = ri > 0 && std::abs(d - ri) < HALF_DIAGONAL;
            std::uint8_t* pixel = pixel_at(bitmap, x, y);
            if (!near_outer && !near_inner)
            {
                if (d < ro && (ri == 0 || d > ri))
                    blend(pixel, c, opacity);
                continue;
            }
            int inside = 0;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    inside += covered(x + (k + 0.5) / 4, y + (l + 0.5) / 4) ? 1 : 0;
            if (inside > 0)
                blend(pixel, c, opacity * inside / 16.0);
        }
}

void render_curve_picture(CurveBitmap& bitmap, const CurvePicture& picture)
{
    if (picture.inspection && !picture.selection.is_empty())
        throw Zelk::StateError(L"The curve editor cannot have any item selected if it has the point of inspection");
    fill_buffer(bitmap, picture.background);
    draw_filled_area(bitmap, picture);
    draw_grid(bitmap, picture);

    if (picture.linear != nullptr && picture.to_view)
    {
        const double radius = curve_outline_radius(picture.zoom);
        const auto& nodes = picture.linear->get_nodes();
        for (std::size_t i = 1; i < nodes.size(); ++i)
            draw_thick_segment(bitmap, picture.to_view(nodes[i - 1]), picture.to_view(nodes[i]), radius, BLACK);
    }

    if (picture.points != nullptr && picture.to_view)
    {
        const PVNLib::ControlPointSet& set = *picture.points;
        const auto& list = set.get_points();
        const bool periodic = set.is_periodic();
        for (std::size_t n = list.size(); n-- > 0;)
        {
            const PVNLib::ControlPoint& point = list[n];
            const Zelk::NativePoint at = picture.to_view(point.get_position());
            if (point.has_handles())
            {
                const auto draw_handle = [&](const PVNLib::CurveVector& handle) {
                    const Zelk::NativePoint end =
                        picture.to_view({point.get_position().x + handle.x, point.get_position().y + handle.y});
                    if (finite(at) && finite(end))
                        Utils::draw_scaled_line(bitmap, to_point(at), to_point(end), HANDLE_LINE, false);
                    draw_ring(bitmap, end, 0, POINT_RADIUS, PURPLE, 1.0);
                };
                if (periodic || n != set.get_leftmost_index())
                    draw_handle(point.get_left_handle());
                if (periodic || n != set.get_rightmost_index())
                    draw_handle(point.get_right_handle());
            }
            draw_ring(bitmap, at, 0, POINT_RADIUS, BLACK, 1.0);
        }
        const CurveSelection& selection = picture.selection;
        for (uint64_t index : selection.get_indices())
        {
            if (index >= list.size())
                continue;
            const PVNLib::ControlPoint& point = list[index];
            PVNLib::CurveVector centre = point.get_position();
            if (selection.is_handle() && point.has_handles())
            {
                const PVNLib::CurveVector& h =
                    selection.get_code() == CURVE_HIT_FIRST_HANDLE ? point.get_handle1() : point.get_handle2();
                centre = {centre.x + h.x, centre.y + h.y};
            }
            draw_ring(bitmap, picture.to_view(centre), POINT_RADIUS, POINT_RADIUS + RING_WIDTH, GOLD, 1.0);
        }
    }

    if (picture.inspection && picture.to_view)
    {
        const Zelk::NativePoint p = picture.to_view(*picture.inspection);
        const double opacity = 128 / 255.0;
        draw_thick_segment(bitmap, {p.x + 1, p.y}, {p.x + 5, p.y}, 0.5, INSPECTION_RED, opacity);
        draw_thick_segment(bitmap, {p.x - 1, p.y}, {p.x - 5, p.y}, 0.5, INSPECTION_RED, opacity);
        draw_thick_segment(bitmap, {p.x, p.y + 1}, {p.x, p.y + 5}, 0.5, INSPECTION_RED, opacity);
        draw_thick_segment(bitmap, {p.x, p.y - 1}, {p.x, p.y - 5}, 0.5, INSPECTION_RED, opacity);
    }

    if (picture.band && finite(picture.band->first) && finite(picture.band->second))
    {
        const auto& [a, b] = *picture.band;
        const double l = std::min(a.x, b.x), r = std::max(a.x, b.x);
        const double t = std::min(a.y, b.y), d = std::max(a.y, b.y);
        Utils::draw_bitmap_frame(bitmap, {l, t, r, d}, BAND_GREY, false);
    }
}

} // namespace Controls
