// The particle bomber: up to five particle colours scattered over square cells in octaves of halving cell
// size, tinted and composited over a background. Every generated particle is a pure function of its integer
// cell, its octave, the inputs and the seeds, so the picture does not depend on the number of threads or on
// the order of the samples; the per-thread cell windows only decide how much is generated again.
//
// This file holds what every generation shares: the window shape of a density, the three octave functions,
// the cell hash, the particle-space mapping, the depth orders and the blend-mode conversions. The
// generations (BomberGenerations.h) differ in their inputs and in one of two window strategies:
//   ring windows with a draw list (optionally depth sorted): one window per octave that moves one column at
//   a time along a row of cells;
//   current and run-start windows with direct compositing: besides the moving window, a copy kept at the start
//   of the current run of cells, so that the next scan line reuses it and the next row of cells costs one row.
#pragma once

#include "PVNLib/Imaging/BlendModes.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace PVNLib
{

namespace Bombers
{

constexpr uint32_t MAX_OCTAVES = 11;
constexpr uint32_t PARTICLE_COUNT = 5;
// The particle index of a cell without a particle.
constexpr uint32_t NO_PARTICLE = PARTICLE_COUNT;
constexpr uint32_t MAX_DENSITY = 5;
constexpr uint32_t MAX_REPEATS = 100;
constexpr double MAX_DETAILS = 10.0;
// 2^-52: the guards of the inside test and of the particle choice.
constexpr double EPSILON = 2.220446049250313e-16;

// The cell coordinate a window has before it holds any cell.
constexpr int64_t NO_CELL = std::numeric_limits<int64_t>::min();

// One entry of the octave table: the side of a cell and the weight of the octave's particle opacity.
struct OctaveEntry
{
    double cell_size = 0.0;
    double weight = 0.0;
};

struct OctaveTable
{
    OctaveEntry entries[MAX_OCTAVES];
    // The entries in use; an octave function may cut the table short.
    uint32_t used = 0;
};

enum OctaveMode : uint32_t
{
    OCTAVES_SIMPLE = 0,
    OCTAVES_SIMPLE_NORMALIZED = 1,
    OCTAVES_BALANCED = 2,
};

// The source file and line a failed check of a generation names: each generation reports the place its
// messages have always named, whatever file builds it now.
struct CheckSource
{
    const char* file;
    unsigned line;
};

// The octave count of "Details": the whole part of details + 1, one more when the fraction left is at least
// 1e-6 (that last octave's weight is then scaled by the fraction). Details of 11 or more, or not a number,
// fail the check "m_octaves_count <= MAX_OCTAVES" with "Invalid octaves count" (naming the source given);
// below that, details are held within 0 to 10 first, so that a fraction above 10 cannot ask for a twelfth
// octave. Gives the count and leaves the details used and the fraction.
uint32_t count_octaves(double details, const CheckSource& source, double& used_details, double& fraction);

// Fills the table for `count` octaves from the octave-0 cell size and the roughness; the last octave's weight
// is scaled by `fraction` when that is at least 1e-6. count is at most MAX_OCTAVES.
void compute_octaves(OctaveMode mode, OctaveTable& table, uint32_t count, double fraction, double cell_size,
                     double roughness);

// The cells of a window around the sample's cell: rows of odd length centred on the middle column, top row
// first. The shape is symmetric, so the same lengths give the columns.
struct WindowShape
{
    int32_t radius = 0;
    uint32_t width = 1;
    uint32_t cell_count = 0;
    std::vector<uint32_t> row_lengths;

    uint32_t half_length(uint32_t row) const { return (row_lengths[row] - 1u) >> 1; }
};

// The window that holds every cell whose particle can reach a point of the sample's cell at this density
// (1 to MAX_DENSITY).
WindowShape build_window_shape(uint32_t density);

// One generated cell.
struct ParticleCell
{
    double x = 0.0;
    double y = 0.0;
    // The grey of the depth map at the centre (0 when it is unconnected).
    double depth = 0.0;
    double width = 1.0;
    double height = 1.0;
    double sine = 0.0;
    double cosine = 1.0;
    double opacity = 1.0;
    uint32_t hash = 0;
    uint32_t particle = NO_PARTICLE;
    BlendColor tint;
    double tint_amount = 0.0;
};

// The cell index of a coordinate in units of cells: floored, NaN taken as 0 and far values held within
// +-2^62, so that neighbouring indices never overflow.
inline int64_t cell_index(double v)
{
    constexpr double LIMIT = 4611686018427387904.0;
    if (!(v == v))
        return 0;
    const double floored = std::floor(v);
    if (floored > LIMIT)
        return static_cast<int64_t>(LIMIT);
    if (floored < -LIMIT)
        return -static_cast<int64_t>(LIMIT);
    return static_cast<int64_t>(floored);
}

// (a * 702395077) XOR (b * 915488749) XOR seed, plus 1, in wrapping 32-bit arithmetic.
inline uint32_t hash_cell(uint32_t a, uint32_t b, uint32_t seed)
{
    return ((a * 702395077u) ^ (b * 915488749u) ^ seed) + 1u;
}

// Maps a point into the unit square of a particle: false when it lies outside (the circle around the
// particle first, then the rotated square, whose borders belong to it).
inline bool to_particle_space(double px, double py, const ParticleCell& cell, double& u, double& v)
{
    const double dx = px - cell.x;
    const double dy = py - cell.y;
    if (dx * dx + dy * dy > (cell.width * cell.width + cell.height * cell.height) * 0.25 + 1e-10)
        return false;
    u = (cell.cosine * dx + cell.sine * dy) / cell.width + 0.5;
    v = (cell.cosine * dy - cell.sine * dx) / cell.height + 0.5;
    return u < 1.0000000000000002 && u >= -EPSILON && v < 1.0000000000000002 && v >= -EPSILON;
}

// The sort key of a depth: keys order as the depths do, -0 and +0 alike, and a depth that is not a number
// ranks below every number, so that the order stays total. Compared as doubles, a NaN depth would come
// neither before nor after 1 and 2 while 1 comes before 2: not a strict weak order, which std::sort needs
// (it may then run past the list's ends).
inline uint64_t depth_key(double depth)
{
    if (!(depth == depth))
        return 0;
    if (depth == 0.0)
        depth = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &depth, sizeof(bits));
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// One entry of the draw list: the cell, its octave, its layer, its place in the unsorted list and the key of
// the cell's depth.
struct LayerEntry
{
    const ParticleCell* cell = nullptr;
    const OctaveEntry* octave = nullptr;
    uint32_t layer = 0;
    uint32_t sequence = 0;
    uint64_t depth = 0;
};

inline LayerEntry make_layer_entry(const ParticleCell* cell, const OctaveEntry* octave, uint32_t layer,
                                   uint32_t sequence)
{
    return {cell, octave, layer, sequence, depth_key(cell->depth)};
}

enum DepthOrder : uint32_t
{
    DEPTH_ACROSS_LAYERS = 0,
    DEPTH_WITHIN_LAYERS = 1,
};

// Strict weak orders of the draw list (greater depth drawn later): by depth, then layer, then place; or by
// layer, then depth, then place.
inline bool compare_across_layers(const LayerEntry& a, const LayerEntry& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.layer != b.layer)
        return a.layer < b.layer;
    return a.sequence < b.sequence;
}

inline bool compare_within_layers(const LayerEntry& a, const LayerEntry& b)
{
    if (a.layer != b.layer)
        return a.layer < b.layer;
    if (a.depth != b.depth)
        return a.depth < b.depth;
    return a.sequence < b.sequence;
}

// The blend-mode conversions of the HDR switch: SDR index to HDR index (the fallback for the modes the HDR
// list lacks, 8 "Color" above the list) and back (17 "Color" above the HDR list).
uint32_t sdr_to_hdr_mode(uint32_t index, uint32_t fallback);
uint32_t hdr_to_sdr_mode(uint32_t index);

extern const wchar_t* const SDR_MODE_CAPTIONS[BLEND_MODE_COUNT];
extern const wchar_t* const HDR_MODE_CAPTIONS[HDR_BLEND_MODE_COUNT];

// The windows of one thread: one per octave, each with its last cell, its two ring offsets and its cells.
struct Window
{
    int64_t last_x = NO_CELL;
    int64_t last_y = NO_CELL;
    uint32_t ring_x = 0;
    uint32_t ring_y = 0;
    ParticleCell* cells = nullptr;
};

class WindowSet
{
public:
    WindowSet(uint32_t octaves, uint32_t width);
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    bool fits(uint32_t octaves, uint32_t width) const { return octaves == m_octaves && width == m_width; }
    // Forgets every window's cell and offsets, so that each is generated in full at its next use.
    void reset();
    Window& operator[](uint32_t octave) { return m_windows[octave]; }
    // Makes `target` a copy of `source` (cell, offsets and cells); both of this width.
    void copy_window(Window& target, const Window& source) const;

private:
    uint32_t m_octaves;
    uint32_t m_width;
    std::unique_ptr<ParticleCell[]> m_cells;
    std::unique_ptr<Window[]> m_windows;
};

// The draw list of one thread: room for every cell of every octave's window.
struct LayerList
{
    LayerList(uint32_t octaves, uint32_t cell_count);
    bool fits(uint32_t octaves, uint32_t cell_count) const
    {
        return octaves == m_octaves && cell_count == m_cell_count;
    }

    std::unique_ptr<LayerEntry[]> entries;
    // Whether the entries hold the windows' cells as they are now, and the layer order they were built with.
    bool built = false;
    uint32_t order = 0;

private:
    uint32_t m_octaves;
    uint32_t m_cell_count;
};

} // namespace Bombers

} // namespace PVNLib
