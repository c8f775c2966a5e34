// Writes the curve presets file "CurvePresets.xml": every named curve that a curve input offers, each a Bezier
// curve of our own design that maps 0..1 onto 0..1 and looks like its name. The shapes are knots joined by
// straight pieces (corner knots) or by smooth arcs whose handles follow monotone tangents, so that a smooth
// run never overshoots its knots. The file goes through the presets schema and the XML writer, so it is
// exactly what the presets cache reads.
// Usage: pvn-make-curve-presets file   (the shipped file is resources/CurvePresets.xml)
#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using namespace PVNLib;

constexpr double AUTO = std::numeric_limits<double>::quiet_NaN();

// A knot: corners join their neighbours with straight pieces; smooth knots take the given slope, or the
// monotone one (AUTO).
struct Knot
{
    double x;
    double y;
    bool smooth = true;
    double slope = AUTO;
};

Knot corner(double x, double y)
{
    return {x, y, false, AUTO};
}
Knot smooth(double x, double y, double slope = AUTO)
{
    return {x, y, true, slope};
}

struct Preset
{
    const wchar_t* name;
    std::vector<Knot> knots;
};

// Slopes of a monotone piecewise cubic through the knots (the harmonic-mean rule): 0 at a local extremum and
// on a flat run, one-sided secants at the ends.
std::vector<double> monotone_slopes(const std::vector<Knot>& knots)
{
    const std::size_t n = knots.size();
    std::vector<double> h(n - 1), d(n - 1), slopes(n, 0.0);
    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        h[i] = knots[i + 1].x - knots[i].x;
        d[i] = (knots[i + 1].y - knots[i].y) / h[i];
    }
    slopes[0] = d[0];
    slopes[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i)
    {
        if (d[i - 1] * d[i] <= 0.0)
            continue;
        const double w1 = 2 * h[i] + h[i - 1];
        const double w2 = h[i] + 2 * h[i - 1];
        slopes[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
    }
    return slopes;
}

CurveDefinition make_definition(const std::vector<Knot>& knots)
{
    const std::vector<double> slopes = monotone_slopes(knots);
    std::vector<ControlPoint> points;
    for (std::size_t i = 0; i < knots.size(); ++i)
    {
        const Knot& knot = knots[i];
        if (!knot.smooth)
        {
            points.emplace_back(Corner, knot.x, knot.y);
            continue;
        }
        const double slope = std::isnan(knot.slope) ? slopes[i] : knot.slope;
        // Handles a third of the way to each neighbour, along the tangent (the cubic's usual choice).
        const double left = i > 0 ? (knot.x - knots[i - 1].x) / 3 : (knots[i + 1].x - knot.x) / 3;
        const double right = i + 1 < knots.size() ? (knots[i + 1].x - knot.x) / 3 : left;
        ControlPoint point(Smooth, knot.x, knot.y);
        point.set_smooth_handle1({-left, -slope * left});
        point.set_smooth_handle2({right, slope * right});
        points.push_back(point);
    }
    CurveDefinition definition;
    definition.set_control_points(points);
    return definition;
}

// Smooth knots on a function, n pieces over [0, 1], with its slopes from a central difference, limited to
// three times the neighbouring secants so that a steep end (a quarter circle's) does not overshoot.
std::vector<Knot> sampled(const std::function<double(double)>& f, int n)
{
    std::vector<Knot> knots;
    for (int i = 0; i <= n; ++i)
    {
        const double x = double(i) / n;
        const double low = std::max(0.0, x - 1e-6);
        const double high = std::min(1.0, x + 1e-6);
        double slope = (f(high) - f(low)) / (high - low);
        for (int j : {i - 1, i + 1})
        {
            if (j < 0 || j > n)
                continue;
            const double secant = (f(double(j) / n) - f(x)) / (double(j - i) / n);
            if (std::abs(slope) > 3 * std::abs(secant))
                slope = std::copysign(3 * std::abs(secant), slope);
        }
        knots.push_back(smooth(x, f(x), slope));
    }
    return knots;
}

// Flat terraces at the levels, each centred in its share of [0, 1] and `flat` of it wide, with smooth risers.
std::vector<Knot> terraces(const std::vector<double>& levels, double flat)
{
    std::vector<Knot> knots;
    const double share = 1.0 / levels.size();
    for (std::size_t k = 0; k < levels.size(); ++k)
    {
        const double middle = (k + 0.5) * share;
        const double from = k == 0 ? 0.0 : middle - flat * share / 2;
        const double to = k + 1 == levels.size() ? 1.0 : middle + flat * share / 2;
        knots.push_back(smooth(from, levels[k], 0.0));
        knots.push_back(smooth(to, levels[k], 0.0));
    }
    return knots;
}

// Sharp steps: the heights in equal shares of [0, 1], each riser `rise` wide.
std::vector<Knot> blocks(const std::vector<double>& heights, const std::vector<double>& edges, double rise)
{
    std::vector<Knot> knots{corner(0.0, heights[0])};
    for (std::size_t k = 1; k < heights.size(); ++k)
    {
        knots.push_back(corner(edges[k - 1], heights[k - 1]));
        knots.push_back(corner(edges[k - 1] + rise, heights[k]));
    }
    knots.push_back(corner(1.0, heights.back()));
    return knots;
}

// `teeth` rises to 1, each dropping straight back down to `low` (a saw); the first rises from 0.
std::vector<Knot> saw(int teeth, double low)
{
    std::vector<Knot> knots;
    for (int k = 0; k < teeth; ++k)
    {
        const double from = double(k) / teeth;
        const double to = double(k + 1) / teeth;
        knots.push_back(corner(from + (k == 0 ? 0.0 : 0.01), low));
        knots.push_back(corner(to, 1.0));
    }
    knots.front() = corner(0.0, 0.0);
    return knots;
}

// `teeth` straight rises and falls between 0 and 1 (a triangle wave).
std::vector<Knot> zigzag(int teeth)
{
    std::vector<Knot> knots{corner(0.0, 0.0)};
    for (int k = 0; k < teeth; ++k)
    {
        knots.push_back(corner((k + 0.5) / teeth, 1.0));
        knots.push_back(corner(double(k + 1) / teeth, 0.0));
    }
    return knots;
}

// Rounded arches between cusps at 0: `tops` gives each arch's height.
std::vector<Knot> arches(const std::vector<double>& tops)
{
    std::vector<Knot> knots{corner(0.0, 0.0)};
    const double share = 1.0 / tops.size();
    for (std::size_t k = 0; k < tops.size(); ++k)
    {
        knots.push_back(smooth((k + 0.5) * share, tops[k], 0.0));
        knots.push_back(corner((k + 1) * share, 0.0));
    }
    return knots;
}

// Narrow spikes of height 1 at the centres, `width` wide at the base, on a floor of 0.
std::vector<Knot> spikes(const std::vector<double>& centres, double width)
{
    std::vector<Knot> knots{corner(0.0, 0.0)};
    for (double c : centres)
    {
        knots.push_back(corner(c - width / 2, 0.0));
        knots.push_back(corner(c, 1.0));
        knots.push_back(corner(c + width / 2, 0.0));
    }
    knots.push_back(corner(1.0, 0.0));
    return knots;
}

// Flat-topped pulses (a trace of a circuit): each {start, end, height} on a floor of 0, with steep flanks.
struct Pulse
{
    double start;
    double end;
    double height;
};
std::vector<Knot> pulses(const std::vector<Pulse>& list, double flank)
{
    std::vector<Knot> knots{corner(0.0, 0.0)};
    for (const Pulse& p : list)
    {
        knots.push_back(corner(p.start - flank, 0.0));
        knots.push_back(corner(p.start, p.height));
        knots.push_back(corner(p.end, p.height));
        knots.push_back(corner(p.end + flank, 0.0));
    }
    knots.push_back(corner(1.0, 0.0));
    return knots;
}

double smootherstep(double x)
{
    return x * x * x * (x * (6 * x - 15) + 10);
}

// In file order: the noise profiles, the bevels of the patterns and shapes, the frame bevels, the gradients'
// transitions and profiles, and the transition curve's weights.
std::vector<Preset> make_presets()
{
    const double pi = std::numbers::pi;
    return {
        // Perlin noises: patches, sparks, haze and growth.
        {L"Camouflage",
         {smooth(0, 0), smooth(0.3, 0), smooth(0.36, 0.55), smooth(0.5, 0.55), smooth(0.55, 0.22), smooth(0.66, 0.22),
          smooth(0.72, 1), smooth(1, 1)}},
        {L"Electricity", {corner(0, 0), smooth(0.4, 0.06), corner(0.5, 1), smooth(0.6, 0.06), corner(1, 0)}},
        {L"Ghost", {smooth(0, 0, 0), smooth(0.5, 0.08), smooth(0.8, 1, 0), smooth(1, 0.45)}},
        {L"Organic", {smooth(0, 0, 0), smooth(0.3, 0.7, 0), smooth(0.5, 0.4, 0), smooth(0.78, 1, 0), smooth(1, 0.65)}},
        // Cells: a plateau, rings, cell walls and ripples.
        {L"Flat1", {smooth(0, 0, 0), smooth(0.45, 1, 0), smooth(1, 1, 0)}},
        {L"Contours1", arches({1, 1, 1, 1})},
        {L"Bacteria", {corner(0, 0), smooth(0.38, 0.05), smooth(0.5, 1, 0), smooth(0.6, 0.35, 0), smooth(1, 0.45)}},
        {L"Ripples", sampled([&](double x) { return 0.5 - 0.5 * (0.35 + 0.65 * x) * std::cos(7 * pi * x); }, 28)},
        // Chaffs: a flat floor, saw-tooth contours, maze walls and petals.
        {L"Flat2", {corner(0, 0), corner(0.5, 0), smooth(1, 1)}},
        {L"Contours2", saw(5, 0)},
        {L"Maze", pulses({{0.46, 0.54, 1}}, 0.04)},
        {L"Flowers", arches({0.55, 0.8, 1})},
        // Pyramids: a landing, triangle contours, terraces and a skyline.
        {L"Flat3", {smooth(0, 0), smooth(0.35, 0.5, 0), smooth(0.65, 0.5, 0), smooth(1, 1)}},
        {L"Contours3", zigzag(4)},
        {L"Layered2", terraces({0, 0.25, 0.5, 0.75, 1}, 0.55)},
        {L"City", blocks({0, 0.35, 0.8, 0.5, 1, 0.6, 0.9}, {0.25, 0.4, 0.5, 0.65, 0.75, 0.9}, 0.005)},
        // Blocks: a straight rise to a plateau, triangle contours, terraces and circuit traces.
        {L"Flat", {corner(0, 0), corner(0.5, 1), corner(1, 1)}},
        {L"Contours", zigzag(3)},
        {L"Layered", terraces({0, 1.0 / 3, 2.0 / 3, 1}, 0.6)},
        {L"Circuitry", pulses({{0.28, 0.34, 1}, {0.56, 0.6, 1}, {0.8, 0.98, 0.5}}, 0.01)},
        // Stones: a soft shoulder and saw contours.
        {L"Flat4", {smooth(0, 0), smooth(0.3, 0.9), smooth(0.45, 1, 0), smooth(1, 1, 0)}},
        {L"Contours4", saw(3, 0.1)},
        // Techno: two landings, thin spikes, three terraces and traces.
        {L"Flat5", {corner(0, 0), corner(0.25, 0.5), corner(0.5, 0.5), corner(0.75, 1), corner(1, 1)}},
        {L"Contours5", spikes({1.0 / 12, 3.0 / 12, 5.0 / 12, 7.0 / 12, 9.0 / 12, 11.0 / 12}, 0.07)},
        {L"Layered3", terraces({0, 0.5, 1}, 0.5)},
        {L"Circuitry2", pulses({{0.18, 0.26, 1}, {0.44, 0.5, 0.7}, {0.7, 0.8, 1}}, 0.008)},
        // Bevels of the patterns and shapes: a smooth rounded edge, and a rising edge with six ridges.
        {L"Smooth2", sampled(smootherstep, 8)},
        {L"Contours6",
         [] {
             std::vector<Knot> knots{corner(0, 0)};
             for (int k = 0; k < 6; ++k)
             {
                 knots.push_back(smooth((k + 0.5) / 6, (k + 1) / 6.0, 0));
                 knots.push_back(corner((k + 1) / 6.0, k + 1 == 6 ? 1.0 : (k + 1) / 6.0 * 0.75));
             }
             return knots;
         }()},
        // Frame bevels: a quarter round, a bead with a ledge, three bands and grooves.
        {L"Round", sampled([](double x) { return std::sqrt(std::max(0.0, 1 - (1 - x) * (1 - x))); }, 16)},
        {L"Contour", {smooth(0, 0), smooth(0.3, 1, 0), smooth(0.55, 0.45, 0), smooth(0.8, 0.6, 0), smooth(1, 0.6, 0)}},
        {L"Bands1", blocks({0, 0.4, 0.7, 1}, {0.03, 0.36, 0.69}, 0.02)},
        {L"Grooves",
         {corner(0, 0), corner(0.1, 1), corner(0.25, 1), corner(0.32, 0.3), corner(0.39, 1), corner(0.5, 1),
          corner(0.57, 0.3), corner(0.64, 1), corner(0.75, 1), corner(0.82, 0.3), corner(0.89, 1), corner(1, 1)}},
        // Gradient transitions: an eased blend, bands, waves and a jagged blend.
        {L"Smooth", sampled([&](double x) { return 0.5 - 0.5 * std::cos(pi * x); }, 4)},
        {L"Bands", terraces({0, 0.25, 0.5, 0.75, 1}, 0.6)},
        {L"Waves", sampled([&](double x) { return 0.5 - 0.5 * std::cos(3 * pi * x); }, 12)},
        {L"Noise",
         [] {
             const double jitter[] = {0, 0.1, -0.06, 0.12, -0.1, 0.05, 0.14, -0.08, 0.09, -0.12, 0.07, -0.04, 0};
             std::vector<Knot> knots;
             for (int k = 0; k <= 12; ++k)
                 knots.push_back(corner(k / 12.0, std::clamp(k / 12.0 + jitter[k], 0.0, 1.0)));
             return knots;
         }()},
        // Gradient profiles: there and back again, straight or smooth.
        {L"Reflected Linear", {corner(0, 0), corner(0.5, 1), corner(1, 0)}},
        {L"Reflected Smooth", {smooth(0, 0, 0), smooth(0.5, 1, 0), smooth(1, 0, 0)}},
        // Weights of the transition curve: a gentle ease and a steep one.
        {L"Smooth1", {smooth(0, 0, 0), smooth(1, 1, 0)}},
        {L"Steep", {smooth(0, 0, 0), smooth(0.32, 0.03), smooth(0.5, 0.5), smooth(0.68, 0.97), smooth(1, 1, 0)}},
    };
}

void write_presets(const std::wstring& path)
{
    using namespace Serialization;
    DataItem root(L"CurvePresets");
    DataItem& index = root.add_unique_item(L"Index");
    for (const Preset& preset : make_presets())
    {
        const std::wstring id = std::wstring(preset.name) + L" curve";
        DataItem& entry = index.add_item(L"CurvePreset");
        entry.add_parameter(TYPE_ID, L"id").set_id(preset.name);
        entry.add_parameter(TYPE_ID, L"source").set_id(id);
        entry.add_unique_item(L"Name")
            .add_parameter(TYPE_STRING, L"value")
            .set_string(Zelk::LocalizedString(preset.name));
        DataItem& curve = root.add_item(L"BezierCurve");
        curve.add_parameter(TYPE_ID, L"id").set_id(id);
        make_definition(preset.knots).store(curve);
    }
    const std::unique_ptr<Schema> schema = create_curve_presets_schema();
    Zelk::IO::File file(path, Zelk::IO::File::mode_create);
    Zelk::DeferredException deferred;
    deferred.run([&] { XMLSerializer(*schema).write(file, root); });
    deferred.run([&] { file.release(); });
    deferred.raise_if_any();
    make_resource_readable(Zelk::IO::to_native_path(path));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s file\n", argv[0]);
        return 2;
    }
    return run_tool("Writing the curve presets", [&]() -> int {
        write_presets(Zelk::IO::from_native_path(argv[1]));
        return 0;
    });
}
