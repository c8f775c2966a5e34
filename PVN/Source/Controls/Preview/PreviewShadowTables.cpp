/*
 * Computes the shadow multipliers of all zoom levels up front, so that a getter only looks a table
 * up. The constructor and rebuild fill the levels from zoom 1 outwards, each one taking its radius
 * from the neighbour made just before it. The getters turn a zoom factor into a level through
 * checked_index, which throws before the array is touched.
 */
#include "Controls/Preview/PreviewShadowTables.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/Preview/PreviewZoom.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

namespace
{

constexpr int ZOOM_ONE_LEVEL = 4;
constexpr int MAX_RADIUS = 64;

// Rounds a multiplier to 16.16 fixed point: 0.75 becomes 49152.
std::int32_t fixed(double value)
{
    return Zelk::Math::round_to_int(value * 65536.0);
}

} // namespace

PreviewShadowTables::PreviewShadowTables(int radius, double strength)
{
    rebuild(radius, strength);
}

PreviewShadowTables::Level PreviewShadowTables::build_level(int radius, double strength)
{
    Level level;
    level.radius = radius;
    // Ends before the division by the radius below, so a radius of 0 cannot reach it; the level
    // still keeps the radius it was given.
    if (radius <= 1)
        return level;
    const int n = 2 * radius + 1;
    std::vector<double> tail(static_cast<std::size_t>(n));
    // The falloff's argument runs from 1.5 at j = 0 through 0 at j = radius to -1.5 at the last
    // entry.
    for (int j = 0; j < n; ++j)
        tail[static_cast<std::size_t>(j)] = Utils::spline_falloff(-1.5 * (j - radius) / radius);
    level.profile.resize(static_cast<std::size_t>(n));
    level.corner.assign(static_cast<std::size_t>(n), Profile(static_cast<std::size_t>(n)));
    for (int j = 0; j < n; ++j)
    {
        const double s_j = tail[static_cast<std::size_t>(j)];
        level.profile[static_cast<std::size_t>(j)] = fixed(1.0 - s_j * strength);
        // The corner darkens by the product of both directions' falloffs, so the table is
        // symmetric and its rows and columns can be swapped.
        for (int i = 0; i < n; ++i)
            level.corner[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
                fixed(1.0 - tail[static_cast<std::size_t>(i)] * s_j * strength);
    }
    return level;
}

void PreviewShadowTables::rebuild(int radius, double strength)
{
    // Without this exit a radius of 1 would double to 2 at the next level and get tables there,
    // although zoom 1 has none.
    if (radius <= 1)
    {
        for (Level& level : m_levels)
            level = build_level(radius, strength);
        return;
    }
    m_levels[ZOOM_ONE_LEVEL] = build_level(radius, strength);
    // Downwards: halve while the level above had a radius above 3, then copy.
    bool copying = false;
    // A radius of 20 gives 10, 5 and 2 going down, and the lowest level copies the 2. Halving
    // starts from at least 4, so it cannot reach a radius of 1 and empty tables.
    for (int index = ZOOM_ONE_LEVEL - 1; index >= 0; --index)
    {
        const Level& above = m_levels[static_cast<std::size_t>(index + 1)];
        if (copying || above.radius <= 3)
        {
            m_levels[static_cast<std::size_t>(index)] = above;
            copying = true;
        }
        else
        {
            m_levels[static_cast<std::size_t>(index)] = build_level(above.radius / 2, strength);
        }
    }
    // Upwards: double while it stays at most 64, then copy.
    copying = false;
    // Going up, 20 gives 40; 80 would pass the limit, so the remaining levels copy 40, radius
    // included. A starting radius above 64 is not cut down, only copied.
    for (int index = ZOOM_ONE_LEVEL + 1; index < PreviewZoom::LEVEL_COUNT; ++index)
    {
        const Level& below = m_levels[static_cast<std::size_t>(index - 1)];
        if (copying || 2 * below.radius > MAX_RADIUS)
        {
            m_levels[static_cast<std::size_t>(index)] = below;
            copying = true;
        }
        else
        {
            m_levels[static_cast<std::size_t>(index)] = build_level(2 * below.radius, strength);
        }
    }
}

int PreviewShadowTables::checked_index(int zoom) const
{
    const int index = PreviewZoom::level_index(zoom);
    if (index < 0)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid zoom factor %i in filter preview %p.", zoom,
                                                        static_cast<const void*>(this)));
    return index;
}

// The reference points into this object: a later rebuild replaces the table behind it.
const PreviewShadowTables::Profile& PreviewShadowTables::get_edge_profile(int zoom) const
{
    return m_levels[static_cast<std::size_t>(checked_index(zoom))].profile;
}

const PreviewShadowTables::Corner& PreviewShadowTables::get_corner_table(int zoom) const
{
    return m_levels[static_cast<std::size_t>(checked_index(zoom))].corner;
}

int PreviewShadowTables::get_radius(int zoom) const
{
    return m_levels[static_cast<std::size_t>(checked_index(zoom))].radius;
}

} // namespace Controls
