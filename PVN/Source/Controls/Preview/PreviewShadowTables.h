// The soft shadow around the preview's image: per zoom level an edge profile (n multipliers across
// the shadow band) and a corner table (n × n), in 16.16 fixed point (65536 leaves a pixel as it
// is), so that the painter darkens pixels without floating point. n = 2r + 1 for the level's
// radius r; levels of radius 1 or less have empty tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Controls
{

class PreviewShadowTables
{
public:
    using Profile = std::vector<std::int32_t>;
    using Corner = std::vector<Profile>;

    // radius: the shadow's radius at zoom 1; strength 0..1: how dark its inner edge is.
    PreviewShadowTables(int radius, double strength);

    // Level 4 (zoom 1) gets the radius; lower levels halve it while it is above 3 (then copy the
    // last level made); higher levels double it while it stays at most 64 (then copy).
    void rebuild(int radius, double strength);

    // ArgumentError "Invalid zoom factor %i in filter preview %p." for a value that is not a
    // zoom factor.
    const Profile& get_edge_profile(int zoom) const;
    const Corner& get_corner_table(int zoom) const;
    int get_radius(int zoom) const;

private:
    struct Level
    {
        int radius = 0;
        Profile profile;
        Corner corner;
    };
    static Level build_level(int radius, double strength);
    int checked_index(int zoom) const;

    std::array<Level, 10> m_levels;
};

} // namespace Controls
