/*
 * Turns a seed, frequencies and a roughness into samples of gradient noise or cellular noise, one
 * octave per call. The caller first sets the parameter members and the octave count, then runs the
 * prepare method of its noise kind, then the matching weight method, and only then samples.
 * Gradient samples read the permutation and the rotated matrix of an octave. Cellular samples hash
 * each visited cell into a private random stream, keep the nearest points in a sorted list of up
 * to four items and reduce that list with the chosen formula. Sampling methods are const and keep
 * their working state on the stack.
 */
#include "PVNLibComponents/Noises/NoiseEngine.h"

#include "PVNLibComponents/Noises/CellularRows.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace PVNLib
{

namespace
{

constexpr double RANDOM_SCALE = 4.656612875245797e-10;
constexpr double TWO_PI = 6.283185307179586;
// Larger than any pruning bound in search (at most 2), so neighbour cells are visited until enough
// points are found.
constexpr double INITIAL_DISTANCE = 999999.9;
constexpr uint32_t HASH_X = 702395077u;
constexpr uint32_t HASH_Y = 915488749u;
constexpr uint32_t HASH_Z = 2120969693u;

// The sixteen gradients of improved noise, in their table order.
constexpr double GRADIENTS[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                     {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                     {1, 1, 0},  {0, -1, 1},  {-1, 1, 0}, {0, -1, -1}};

// Poisson point counts of a cell, indexed by the top byte of its hash.
constexpr uint8_t POINT_COUNTS[256] = {
    4, 3, 1, 1, 1, 2, 4, 2, 2, 2, 5, 1, 0, 2, 1, 2, 2, 0, 4, 3, 2, 1, 2, 1, 3, 2, 2, 4, 2, 2, 5, 1, 2, 3, 2, 2, 2,
    2, 2, 3, 2, 4, 2, 5, 3, 2, 2, 2, 5, 3, 3, 5, 2, 1, 3, 3, 4, 4, 2, 3, 0, 4, 2, 2, 2, 1, 3, 2, 2, 2, 3, 3, 3, 1,
    2, 0, 2, 1, 1, 2, 2, 2, 2, 5, 3, 2, 3, 2, 3, 2, 2, 1, 0, 2, 1, 1, 2, 1, 2, 2, 1, 3, 4, 2, 2, 2, 5, 4, 2, 4, 2,
    2, 5, 4, 3, 2, 2, 5, 4, 3, 3, 3, 5, 2, 2, 2, 2, 2, 3, 1, 1, 4, 2, 1, 3, 3, 4, 3, 2, 4, 3, 3, 3, 4, 5, 1, 4, 2,
    4, 3, 1, 2, 3, 5, 3, 2, 1, 3, 1, 3, 3, 3, 2, 3, 1, 5, 5, 4, 2, 2, 4, 1, 3, 4, 1, 5, 3, 3, 5, 3, 4, 3, 2, 2, 1,
    1, 1, 1, 1, 2, 4, 5, 4, 5, 4, 2, 1, 5, 1, 1, 2, 3, 3, 3, 2, 5, 2, 3, 3, 2, 0, 2, 1, 1, 4, 2, 1, 3, 2, 1, 2, 2,
    3, 2, 5, 5, 3, 4, 5, 5, 2, 4, 4, 5, 3, 2, 2, 2, 1, 4, 2, 3, 3, 4, 2, 5, 4, 2, 4, 2, 2, 2, 4, 5, 3, 2};

inline uint32_t random_step(uint32_t state)
{
    return state * 1103515245u + 12345u;
}

// Two generator steps to a 31-bit number scaled into [0, 1].
inline double unit_draw(uint32_t& state)
{
    const uint32_t s1 = random_step(state);
    const uint32_t s2 = random_step(s1);
    state = s2;
    // The top sixteen bits of s1 land in bits 15 to 30 and the top sixteen of s2 in bits 0 to 15,
    // so bit 15 is the OR of both. The order and number of draws fix every later value of the
    // stream; an added or dropped draw changes the whole pattern for a seed.
    return static_cast<double>(((s1 >> 1) & 0x7FFF8000u) | (s2 >> 16)) * RANDOM_SCALE;
}

// The quintic 6t^5 - 15t^4 + 10t^3, flat at both ends so that neighbouring lattice cells join
// smoothly: t = 0.5 gives 4 * 0.125 = 0.5. The clamp also catches a huge t left by split_floor,
// while a NaN fails both comparisons and passes through.
inline double fade(double t)
{
    const double s = ((6.0 * t - 15.0) * t + 10.0) * (t * t * t);
    return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
}

// The fade of t clamped to [0, 1] first (NaN stays NaN).
inline double clamped_fade(double t)
{
    return fade(t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t));
}

inline double lerp(double a, double b, double s)
{
    return a + s * (b - a);
}

// Floor as the low word of the whole part, leaving the fraction in [0, 1) (NaN and values beyond 2^63 give
// low word 0 and a fraction that the fade clamps).
inline uint32_t split_floor(double& t)
{
    uint32_t whole = static_cast<uint32_t>(static_cast<uint64_t>(Zelk::Math::split_to_int64(t)));
    // The split leaves a negative remainder for negative input, so one is moved from the whole
    // part to the fraction: -1.25 splits into -1 and -0.25 and becomes -2 and 0.75. The unsigned
    // wrap is harmless because the caller keeps the low eight bits only.
    if (t < 0.0)
    {
        t += 1.0;
        whole -= 1u;
    }
    return whole;
}

inline double dot(const double (&g)[3], double x, double y, double z)
{
    return g[0] * x + g[1] * y + g[2] * z;
}

// The result serves twice: its top byte picks the point count, and the whole word is the starting
// state of the cell's random stream. The same cell, octave seed and flat flag therefore reproduce
// the same points in every sample, without any storage.
inline uint32_t cell_hash(int64_t cx, int64_t cy, int32_t cz, uint32_t seed, bool flat)
{
    uint32_t h = (static_cast<uint32_t>(cx) * HASH_X) ^ (static_cast<uint32_t>(cy) * HASH_Y) ^ seed;
    if (!flat)
        h ^= static_cast<uint32_t>(cz) * HASH_Z;
    return h;
}

// Measure follows the distance type, except that types 0 and 2 share Measure 0. That one stays
// squared here; evaluate_cellular takes the root after the search when type 0 asks for it. The
// power sum is returned without a final root.
template <int Measure>
inline double measure(double dx, double dy, double dz, double exponent)
{
    if constexpr (Measure == 0)
        return dx * dx + dy * dy + dz * dz;
    else if constexpr (Measure == 1)
        return Zelk::Math::abs(dx) + Zelk::Math::abs(dy) + Zelk::Math::abs(dz);
    else if constexpr (Measure == 3)
        return std::max(std::max(Zelk::Math::abs(dx), Zelk::Math::abs(dy)), Zelk::Math::abs(dz));
    else
        return Zelk::Math::pow(Zelk::Math::abs(dx), exponent) + Zelk::Math::pow(Zelk::Math::abs(dy), exponent) +
               Zelk::Math::pow(Zelk::Math::abs(dz), exponent);
}

// Keeps the item when it is nearer than the last kept one: it goes behind every kept item at most as far,
// the last kept item drops out.
inline void insert_item(distance_array_item (&items)[4], uint32_t count, double d, double x, double y)
{
    // Written as a negated comparison so that a NaN distance is refused too. The list must be
    // ascending and count at least 1. With distances 1, 4, 9 and count 3, a new 2 shifts the 4
    // back and gives 1, 2, 4.
    if (!(d < items[count - 1].distance))
        return;
    uint32_t k = count - 1;
    while (k > 0 && items[k - 1].distance > d)
    {
        items[k] = items[k - 1];
        --k;
    }
    items[k] = {d, x, y};
}

// One patch of a seamless search cell along one axis: the source cell, the accepted range (lo, hi] of the
// random coordinate, and the offset of the taken points.
struct Patch
{
    int64_t source;
    double lo;
    double hi;
    double offset;
};

// Marks an open side of a patch range: a draw of exactly 0 would fail rx > 0 but passes rx >
// NEG_INF.
constexpr double NEG_INF = -std::numeric_limits<double>::infinity();
constexpr double POS_INF = std::numeric_limits<double>::infinity();

// The patches of one axis; returns their count (at most 2).
inline int axis_patches(CellularRow row, int64_t c, int64_t n, double f, double o, bool narrow, Patch (&patches)[2])
{
    // The region is n + f cells long, so a copy is shifted by that period, written relative to the
    // searched cell. With n = 3 and f = 0.25 the period is 3.25. The order of the two patches
    // matters, because evaluate_seamless_cell keeps the first one when it cuts a count to 1.
    switch (row)
    {
    case ROW_MINUS_ONE:
        // With n = 3, f = 0.25 and o = 0.75, a point at 3.1 reappears at -1 + 0.75 + 0.1 = -0.15,
        // which is 3.1 - 3.25. The second patch fills the rest of the cell from cell n - 1, where
        // 2.6 becomes -0.65.
        patches[0] = {n, NEG_INF, f, o};
        patches[1] = {n - 1, f, POS_INF, -f};
        return 2;
    case ROW_INSIDE:
        patches[0] = {c, NEG_INF, POS_INF, 0.0};
        return 1;
    case ROW_LAST:
        // The cell is cut at the region's edge: its own points up to f, then the start of the
        // region shifted behind them. Draws of cell 0 above o would leave this cell and are taken
        // by ROW_BEYOND instead, so no point is counted twice.
        patches[0] = {n, NEG_INF, f, 0.0};
        patches[1] = {0, NEG_INF, o, f};
        return 2;
    case ROW_BEYOND:
        patches[0] = {0, o, POS_INF, -o};
        patches[1] = {1, NEG_INF, o, f};
        return 2;
    case ROW_ZERO:
        patches[0] = {0, NEG_INF, f, 0.0};
        // The shifted copy must end inside this cell. When f is above one half, draws beyond o
        // would pass 1 and belong to the next cell, which ROW_POSITIVE covers; otherwise f + f is
        // at most 1 and the whole range fits.
        patches[1] = {0, NEG_INF, narrow ? o : f, f};
        return 2;
    case ROW_POSITIVE:
        if (!narrow)
            return 0;
        patches[0] = {0, o, f, -o};
        return 1;
    case ROW_NEGATIVE:
        patches[0] = {0, NEG_INF, f, o};
        return 1;
    case ROW_EMPTY:
        break;
    }
    return 0;
}

} // namespace

// Octave i weighs x to the power i + 1 (x from the roughness) until a weight falls below 1e-7, which ends the
// active octaves; the partial last octave is scaled by its fraction.
template <class Table>
void BasicNoiseImplementation::weigh_octaves(Table& table, double roughness) const
{
    // A count beyond the table (the components refuse one before they store it) weighs the table's octaves
    // only, instead of writing past its end.
    const uint32_t n = std::min(m_octaves_count, OCTAVES_COUNT);
    // Lowered in the loop if the weights fade out early. Weights past active_count are not written
    // and must not be read.
    table.active_count = n;
    if (n == 0)
        return;
    // Maps roughness 0 to 1 onto 1e-7 to 0.9999999. At roughness 0 the first weight is 1e-7, which
    // still passes the test below, and the second is 1e-14, which does not; one octave stays
    // active and the normaliser stays finite.
    const double x = roughness * 0.9999998000000001 + 1e-7;
    double w = x;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (w < 1e-7)
        {
            table.active_count = i;
            break;
        }
        table.octaves[i].weight = w;
        w *= x;
    }
    // Uses the same threshold as set_details, which adds the extra octave only from 1e-6 upward.
    // If the two differed, a whole last octave could be scaled down to almost nothing.
    if (m_fractional_octave >= 1e-6)
        table.octaves[n - 1].weight *= m_fractional_octave;
}

void BasicNoiseImplementation::set_distance_type(int32_t type)
{
    if (type == -1)
        throw Zelk::ArgumentError(L"Attempt to set unsupported distance type.");
    if (type < 0 || type > 4)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected distance type %i.", static_cast<int>(type)));
    // Type 2 runs the same search as type 0 but keeps the squared distances.
    m_take_square_roots = type == 0;
    m_distance_type = type;
}

bool BasicNoiseImplementation::set_details(double details)
{
    m_details = details * 10.0;
    // Truncated toward zero; a NaN or far out-of-range Details gives the smallest integer, whose count the
    // octave check refuses.
    const int32_t n = Zelk::Math::truncate_to_int(m_details + 1.0);
    // A negative n turns into a huge unsigned count, which fails the final comparison. Details
    // 0.25 gives m_details 2.5, n = 3 and a fraction of 0.5, hence four octaves with the last at
    // half weight. Details 1 gives exactly eleven. The members are written even when the result is
    // false.
    m_octaves_count = static_cast<uint32_t>(n);
    m_fractional_octave = (m_details + 1.0) - static_cast<double>(n);
    if (m_fractional_octave >= 1e-6)
        m_octaves_count = static_cast<uint32_t>(n) + 1u;
    return m_octaves_count <= OCTAVES_COUNT;
}

void BasicNoiseImplementation::prepare_gradient_octaves(double a00, double a10, double a01, double a11, double p,
                                                        double q)
{
    // Refilled from the identity on each call, so a repeated preparation with the same seed gives
    // the same tables. Both vectors are empty before the first call, so gradient sampling must not
    // run earlier.
    m_permutation.assign(512, 0);
    m_gradient_selectors.assign(512, 0);
    for (int32_t k = 0; k < 256; ++k)
        m_permutation[k] = k;
    uint32_t state = static_cast<uint32_t>(m_seed);
    // The shuffle and the octave rotations below share one random stream, so the shuffle has to
    // come first and take exactly two steps per entry for a seed to keep its look.
    for (int32_t k = 0; k < 256; ++k)
    {
        const uint32_t s1 = random_step(state);
        const uint32_t s2 = random_step(s1);
        const uint32_t j = ((s1 | s2) >> 16) & 255u;
        std::swap(m_permutation[k], m_permutation[j]);
        state = s2;
    }
    // Stores the low four bits of the entry times four; gradient_kernel shifts them back into an
    // index from 0 to 15. Entry 37 gives 148 & 60 = 20, and 20 >> 2 = 5.
    for (int32_t k = 0; k < 256; ++k)
        m_gradient_selectors[k] = (m_permutation[k] * 4) & 60;
    // The second half repeats the first so that the kernel can add two values up to 255, plus one
    // for the neighbour corner, without masking: the highest index is 511.
    for (int32_t k = 0; k < 256; ++k)
    {
        m_permutation[k + 256] = m_permutation[k];
        m_gradient_selectors[k + 256] = m_gradient_selectors[k];
    }
    p = Zelk::Math::abs(p);
    q = Zelk::Math::abs(q);
    for (uint32_t i = 0; i < m_octaves_count && i < OCTAVES_COUNT; ++i)
    {
        const double f = Zelk::Math::power_unsigned(i, OCTAVE_FACTOR);
        double r[3];
        double c[3];
        // Draws a random rotation and repeats until r has no negative component. The columns r and
        // c are perpendicular unit vectors, so the sampled plane is turned in noise space but not
        // stretched. Each try takes three draws, and the stream runs on into the next octave.
        do
        {
            const double theta = TWO_PI * unit_draw(state);
            const double phi = TWO_PI * unit_draw(state);
            const double z = unit_draw(state);
            const double root_z = Zelk::Math::sqrt(z);
            const double v[3] = {Zelk::Math::cos(phi) * root_z, Zelk::Math::sin(phi) * root_z,
                                 Zelk::Math::sqrt(1.0 - z)};
            const double ct = Zelk::Math::cos(theta);
            const double st = Zelk::Math::sin(theta);
            for (int k = 0; k < 3; ++k)
            {
                // Row k of H = 2 v v^T - I applied to (cos, -sin, 0) and (sin, cos, 0).
                const double h0 = 2.0 * v[k] * v[0] - (k == 0 ? 1.0 : 0.0);
                const double h1 = 2.0 * v[k] * v[1] - (k == 1 ? 1.0 : 0.0);
                r[k] = h0 * ct - h1 * st;
                c[k] = h0 * st + h1 * ct;
            }
        } while (r[0] < 0.0 || r[1] < 0.0 || r[2] < 0.0);
        GradientOctave& octave = m_gradient_octaves.octaves[i];
        for (int k = 0; k < 3; ++k)
        {
            // Combines the caller's base matrix, the rotation and the octave frequency once, so
            // that a sample needs only six multiplications to reach noise space.
            octave.matrix[2 * k] = f * (r[k] * a00 + c[k] * a01);
            octave.matrix[2 * k + 1] = f * (r[k] * a10 + c[k] * a11);
        }
        if (m_seamless)
        {
            // The blending band spans three periods of this octave, so higher octaves get narrower
            // bands. With f = 1 and a frequency of 0.01 it is 300 wide; a region 200 wide caps it
            // at 200 and the band then starts at 0.
            const double tx = 3.0 / (f * m_frequency_x);
            const double ty = 3.0 / (f * m_frequency_y);
            // p = 1 gives the x period alone and p = 0 the y period; q mixes the same two for the
            // other axis.
            const double lx = tx + (1.0 - p) * (ty - tx);
            const double ly = tx + (1.0 - q) * (ty - tx);
            // A band that is not a number (an infinite period) falls back on the region's side.
            const double bx = m_seamless_width > lx ? lx : m_seamless_width;
            const double by = ly < m_seamless_height ? ly : m_seamless_height;
            octave.band_start_x = m_seamless_width - bx;
            octave.band_start_y = m_seamless_height - by;
            octave.band_inverse_x = 1.0 / bx;
            octave.band_inverse_y = 1.0 / by;
        }
    }
}

// Divides by the root of the summed squares: weights 0.5 and 0.25 give 1 / sqrt(0.3125), about
// 1.79. At least one octave must be active, or the sum is 0 and the normaliser infinite. The table
// is a parameter, so a const call can fill a thread's own copy.
void BasicNoiseImplementation::compute_octave_weights(GradientOctaveTable& table, double roughness) const
{
    weigh_octaves(table, roughness);
    double sum = 0.0;
    for (uint32_t i = 0; i < table.active_count; ++i)
        sum += table.octaves[i].weight * table.octaves[i].weight;
    table.normaliser = 1.0 / Zelk::Math::sqrt(sum);
}

namespace
{

// Improved gradient noise on the octave's plane through noise space; the span loop inlines it.
[[gnu::always_inline]] inline double gradient_kernel(const int32_t* P, const int32_t* S,
                                                     const BasicNoiseImplementation::GradientOctave& octave, uint32_t n,
                                                     double x, double y)
{
    const double* m = octave.matrix;
    double tu = m[0] * x + m[1] * y;
    double tv = m[2] * x + m[3] * y;
    double tw = m[4] * x + m[5] * y;
    // Reduces the lattice cell modulo 256, the size of the permutation. Negative cells wrap
    // correctly because 256 divides the unsigned range.
    const uint32_t X = (split_floor(tu) + n + 32u) & 255u;
    const uint32_t Y = (split_floor(tv) + n + 32u) & 255u;
    const uint32_t Z = (split_floor(tw) + n + 32u) & 255u;
    // Y is added without a mask, which relies on the doubled tables. A and B belong to the lower
    // and upper u; the second letter below selects lower or upper v in the same way.
    const int32_t A = P[X] + static_cast<int32_t>(Y);
    const int32_t B = P[X + 1] + static_cast<int32_t>(Y);
    const int32_t z = static_cast<int32_t>(Z);
    const int32_t AA = P[A] + z;
    const int32_t AB = P[A + 1] + z;
    const int32_t BA = P[B] + z;
    const int32_t BB = P[B + 1] + z;
    const auto& g = GRADIENTS;
    // The digits of each name tell the corner along u, v and w. Each gradient is dotted with the
    // offset from its own corner, hence the 1.0 taken off wherever the digit is 1.
    const double c000 = dot(g[S[AA] >> 2], tu, tv, tw);
    const double c100 = dot(g[S[BA] >> 2], tu - 1.0, tv, tw);
    const double c010 = dot(g[S[AB] >> 2], tu, tv - 1.0, tw);
    const double c110 = dot(g[S[BB] >> 2], tu - 1.0, tv - 1.0, tw);
    const double c001 = dot(g[S[AA + 1] >> 2], tu, tv, tw - 1.0);
    const double c101 = dot(g[S[BA + 1] >> 2], tu - 1.0, tv, tw - 1.0);
    const double c011 = dot(g[S[AB + 1] >> 2], tu, tv - 1.0, tw - 1.0);
    const double c111 = dot(g[S[BB + 1] >> 2], tu - 1.0, tv - 1.0, tw - 1.0);
    const double sv = fade(tv);
    const double sw = fade(tw);
    const double su = fade(tu);
    // Two lanes: the corner at the lower u, the corner at the upper u; along v, then w, then u.
    const double a0 = lerp(c000, c010, sv);
    const double b0 = lerp(c100, c110, sv);
    const double a1 = lerp(c001, c011, sv);
    const double b1 = lerp(c101, c111, sv);
    const double a = lerp(a0, a1, sw);
    const double b = lerp(b0, b1, sw);
    return lerp(a, b, su);
}

} // namespace

double BasicNoiseImplementation::gradient_noise(const GradientOctave& octave, uint32_t n, double x, double y) const
{
    return gradient_kernel(m_permutation.data(), m_gradient_selectors.data(), octave, n, x, y);
}

double BasicNoiseImplementation::seamless_gradient_noise(const GradientOctave& octave, uint32_t n, double x,
                                                         double y) const
{
    const double f = gradient_noise(octave, n, x, y);
    if (!m_seamless)
        return f;
    const double w = m_seamless_width;
    const double h = m_seamless_height;
    // The weight of the unshifted noise: 1 at the start of the band, 0 at the region's far edge.
    // With a width of 100 and a band start of 70, x = 85 gives 0.5, and x = 100 takes only the
    // sample at x - 100 = 0, so the right edge equals the left one.
    const double sx = clamped_fade(1.0 - (x - octave.band_start_x) * octave.band_inverse_x);
    const double sy = clamped_fade(1.0 - (y - octave.band_start_y) * octave.band_inverse_y);
    // Outside both bands one sample is enough, inside one band two are blended, and only the
    // corner where the bands overlap needs four. At a band's start the weight is 1, so the
    // branches meet without a step.
    if (octave.band_start_x > x)
    {
        if (y < octave.band_start_y)
            return f;
        return lerp(gradient_noise(octave, n, x, y - h), f, sy);
    }
    if (octave.band_start_y > y)
        return lerp(gradient_noise(octave, n, x - w, y), f, sx);
    // Blends along x in the row shifted by the height and then in the unshifted row, before mixing
    // the rows along y. Both rows need the same sx for the corner to tile in both directions.
    const double r1 = lerp(gradient_noise(octave, n, x - w, y - h), gradient_noise(octave, n, x, y - h), sx);
    const double r0 = lerp(gradient_noise(octave, n, x - w, y), f, sx);
    return lerp(r1, r0, sy);
}

// At y = 0 the y weight would be 1 anyway, so the y blend is left out and at most two samples are
// taken.
double BasicNoiseImplementation::seamless_gradient_noise_x(const GradientOctave& octave, uint32_t n, double x) const
{
    const double f = gradient_noise(octave, n, x, 0.0);
    if (!m_seamless || !(x > octave.band_start_x))
        return f;
    const double sx = clamped_fade(1.0 - (x - octave.band_start_x) * octave.band_inverse_x);
    return lerp(gradient_noise(octave, n, x - m_seamless_width, 0.0), f, sx);
}

double BasicNoiseImplementation::seamless_gradient_noise_y(const GradientOctave& octave, uint32_t n, double y) const
{
    const double f = gradient_noise(octave, n, 0.0, y);
    if (!m_seamless || !(y > octave.band_start_y))
        return f;
    const double sy = clamped_fade(1.0 - (y - octave.band_start_y) * octave.band_inverse_y);
    return lerp(gradient_noise(octave, n, 0.0, y - m_seamless_height), f, sy);
}

// Needs the seed, octave count and frequencies, and for a seamless region also its size, all set
// beforehand. Without m_seamless the region fields are not written, so evaluate_cellular may be
// asked for a seamless sample only after a seamless preparation.
void BasicNoiseImplementation::prepare_cellular_octaves()
{
    const uint32_t seed = static_cast<uint32_t>(m_seed);
    for (uint32_t i = 0; i < m_octaves_count && i < OCTAVES_COUNT; ++i)
    {
        CellularOctave& octave = m_cellular_octaves.octaves[i];
        // Gives each octave its own point pattern: seed 5 yields 0x00050005 for octave 0 and
        // 0x00040005 for octave 1.
        octave.cell_seed = (seed | (seed << 16)) ^ (i << 16);
        const double f = Zelk::Math::power_unsigned(i, OCTAVE_FACTOR);
        octave.frequency_x = f * m_frequency_x;
        octave.frequency_y = f * m_frequency_y;
        if (!m_seamless)
            continue;
        // One minus the fraction is written for every octave: the patches of a region of whole cells read it
        // too, and a value left by an earlier preparation would shift their points. The whole cells saturate,
        // so that a region wider than 2^31 cells is not taken for a negative one.
        const auto measure_region = [](double cells, int32_t& whole, double& fraction, bool& narrow,
                                       double& one_minus) {
            whole = Zelk::Math::to_int32_saturated(cells);
            fraction = Zelk::Math::fraction(cells);
            // A sliver under a millionth of a cell counts as rounding, and the region is then
            // treated as whole cells.
            if (fraction < 1e-6)
                fraction = 0.0;
            // True for a region shorter than one cell but longer than half: 0.8 gives 1.25,
            // truncated to 1, while 0.5 gives 2. The test for zero must stand before the division.
            narrow = whole == 0 && fraction != 0.0 && Zelk::Math::truncate_to_int(1.0 / fraction) == 1;
            one_minus = 1.0 - fraction;
        };
        measure_region(octave.frequency_x * m_seamless_width, octave.whole_cells_x, octave.fraction_x, octave.narrow_x,
                       octave.one_minus_fraction_x);
        measure_region(octave.frequency_y * m_seamless_height, octave.whole_cells_y, octave.fraction_y, octave.narrow_y,
                       octave.one_minus_fraction_y);
    }
}

// Provides two scales for the octave sum, by root of squares and by plain sum: weights 0.5 and
// 0.25 give about 1.79 and 1.33. Both need at least one active octave.
void BasicNoiseImplementation::compute_cellular_octave_weights(CellularOctaveTable& table, double roughness) const
{
    weigh_octaves(table, roughness);
    double squares = 0.0;
    double sum = 0.0;
    for (uint32_t i = 0; i < table.active_count; ++i)
    {
        squares += table.octaves[i].weight * table.octaves[i].weight;
        sum += table.octaves[i].weight;
    }
    table.normaliser = 1.0 / Zelk::Math::sqrt(squares);
    table.linear_normaliser = 1.0 / sum;
}

template <int Measure>
void BasicNoiseImplementation::evaluate_cell(const CellularOctave& octave, int64_t cx, int64_t cy, int32_t cz,
                                             double px, double py, distance_array_item (&items)[4]) const
{
    uint32_t state = cell_hash(cx, cy, cz, octave.cell_seed, m_flat);
    const uint32_t n = POINT_COUNTS[state >> 24];
    const double x0 = static_cast<double>(cx);
    const double y0 = static_cast<double>(cy);
    // A count of 0 leaves the items untouched. The sample lies in the plane z = 0, so dz is simply
    // the point's own z. In flat mode the third draw is skipped, which gives the later points of a
    // cell other positions than in three dimensions.
    for (uint32_t k = 0; k < n; ++k)
    {
        const double rx = unit_draw(state);
        const double ry = unit_draw(state);
        const double rz = m_flat ? 0.0 : unit_draw(state);
        const double fx = x0 + rx;
        const double fy = y0 + ry;
        const double dz = m_flat ? 0.0 : static_cast<double>(cz) + rz;
        insert_item(items, m_distances_count, measure<Measure>(fx - px, fy - py, dz, m_exponent), fx, fy);
    }
}

template <int Measure>
void BasicNoiseImplementation::evaluate_seamless_cell(const CellularOctave& octave, int64_t cx, int64_t cy, int32_t cz,
                                                      double px, double py, distance_array_item (&items)[4]) const
{
    const int64_t nx = octave.whole_cells_x;
    const int64_t ny = octave.whole_cells_y;
    const CellularRows rows = classify_cellular_rows(cx, cy, nx, ny, octave.fraction_x, octave.fraction_y);
    const CellularRow row_x = rows.x;
    const CellularRow row_y = rows.y;
    // Most of a large region lies away from its edges and takes this plain path with no copies.
    if (row_x == ROW_INSIDE && row_y == ROW_INSIDE)
    {
        evaluate_cell<Measure>(octave, cx, cy, cz, px, py, items);
        return;
    }
    Patch xs[2];
    Patch ys[2];
    int x_count = axis_patches(row_x, cx, nx, octave.fraction_x, octave.one_minus_fraction_x, octave.narrow_x, xs);
    int y_count = axis_patches(row_y, cy, ny, octave.fraction_y, octave.one_minus_fraction_y, octave.narrow_y, ys);
    // Cells touching the region's corners diagonally leave out the copies that another cell already holds.
    bool beyond_both = false;
    // The cut keeps the first patch of the axis, so this depends on the order in which
    // axis_patches fills them.
    if (row_x == ROW_MINUS_ONE && row_y == ROW_BEYOND)
        y_count = 1;
    else if (row_x == ROW_BEYOND && row_y == ROW_MINUS_ONE)
        x_count = 1;
    else if (row_x == ROW_BEYOND && row_y == ROW_BEYOND)
        beyond_both = true;
    if (beyond_both)
    {
        x_count = 1;
        y_count = 1;
    }
    const double x0 = static_cast<double>(cx);
    const double y0 = static_cast<double>(cy);
    for (int i = 0; i < x_count; ++i)
    {
        for (int j = 0; j < y_count; ++j)
        {
            const Patch& a = xs[i];
            const Patch& b = ys[j];
            // The hash takes the source cell while the position below uses the searched cell plus
            // the offset. That is what makes a copied point an exact repeat of the original one
            // period away.
            uint32_t state = cell_hash(a.source, b.source, cz, octave.cell_seed, m_flat);
            const uint32_t n = POINT_COUNTS[state >> 24];
            for (uint32_t k = 0; k < n; ++k)
            {
                const double rx = unit_draw(state);
                const double ry = unit_draw(state);
                const double rz = m_flat ? 0.0 : unit_draw(state);
                // Tested only after all draws of the point are made; leaving earlier would shift
                // the stream and move the cell's remaining points.
                if (!(rx > a.lo && rx <= a.hi && ry > b.lo && ry <= b.hi))
                    continue;
                const double fx = x0 + a.offset + rx;
                const double fy = y0 + b.offset + ry;
                const double dz = m_flat ? 0.0 : static_cast<double>(cz) + rz;
                insert_item(items, m_distances_count, measure<Measure>(fx - px, fy - py, dz, m_exponent), fx, fy);
            }
        }
    }
}

// Visits the home cell first, then the neighbours that can still improve the list. The farthest
// kept distance shrinks as points arrive, so early cells spare later ones. m_distances_count must
// be 1 to 4, because last would wrap for 0.
template <int Measure, bool Seamless>
void BasicNoiseImplementation::search(const CellularOctave& octave, double px, double py,
                                      distance_array_item (&items)[4]) const
{
    // Cell coordinates are kept in 64 bits so that the neighbours of an extreme home cell never overflow;
    // the hash takes their low words.
    const int64_t hx = Zelk::Math::floor_to_int(px);
    const int64_t hy = Zelk::Math::floor_to_int(py);
    const double dx0 = px - static_cast<double>(hx);
    const double dy0 = py - static_cast<double>(hy);
    const double ex = 1.0 - dx0;
    const double ey = 1.0 - dy0;
    const uint32_t last = m_distances_count - 1;
    const auto cell = [&](int64_t cx, int64_t cy, int32_t cz) {
        if constexpr (Seamless)
            evaluate_seamless_cell<Measure>(octave, cx, cy, cz, px, py, items);
        else
            evaluate_cell<Measure>(octave, cx, cy, cz, px, py, items);
    };
    const auto layer = [&](int32_t cz) {
        cell(hx, hy, cz);
        // The bound is the squared gap to the neighbour cell, the least Measure 0 can give there.
        // At px = 4.3 the gap is 0.3, so the left cell is skipped once the last kept distance is
        // 0.09 or less. Diagonal cells add the squares of both gaps.
        if (items[last].distance > dx0 * dx0)
            cell(hx - 1, hy, cz);
        if (items[last].distance > dy0 * dy0)
            cell(hx, hy - 1, cz);
        if (items[last].distance > ex * ex)
            cell(hx + 1, hy, cz);
        if (items[last].distance > ey * ey)
            cell(hx, hy + 1, cz);
        if (items[last].distance > dx0 * dx0 + dy0 * dy0)
            cell(hx - 1, hy - 1, cz);
        // Both branches visit the same three diagonal cells in a different order. The order is
        // visible in the result: of two equally distant points, insert_item keeps the one found
        // first in front.
        if (cz == 0)
        {
            if (items[last].distance > ex * ex + ey * ey)
                cell(hx + 1, hy + 1, cz);
            if (items[last].distance > dx0 * dx0 + ey * ey)
                cell(hx - 1, hy + 1, cz);
            if (items[last].distance > ex * ex + dy0 * dy0)
                cell(hx + 1, hy - 1, cz);
        }
        else
        {
            if (items[last].distance > dx0 * dx0 + ey * ey)
                cell(hx - 1, hy + 1, cz);
            if (items[last].distance > ex * ex + dy0 * dy0)
                cell(hx + 1, hy - 1, cz);
            if (items[last].distance > ex * ex + ey * ey)
                cell(hx + 1, hy + 1, cz);
        }
    };
    // The sampled plane z = 0 is the border between layers 0 and -1, so both touch it and neither
    // can be skipped by a z gap.
    layer(0);
    if (!m_flat)
        layer(-1);
}

distance_array_item BasicNoiseImplementation::evaluate_cellular(const CellularOctave& octave, bool seamless, double x,
                                                                double y) const
{
    distance_array_item items[4] = {};
    const uint32_t count = m_distances_count;
    // Slots from count upward stay zero, so the formula must read no further than
    // m_distances_count. A searched slot that finds no point keeps the initial distance, or about
    // 1000 once the root is taken.
    for (uint32_t k = 0; k < count; ++k)
        items[k] = {INITIAL_DISTANCE, 0.0, 0.0};
    const double px = x * octave.frequency_x;
    const double py = y * octave.frequency_y;
    // The offset is added before scaling, and the point returns from cell units to sample
    // coordinates. m_formula is null by default and must be set before sampling.
    const auto finish = [&] {
        const distance_array_item r = m_formula(items);
        return distance_array_item{(r.distance + m_output_offset) * m_output_scale, r.x / octave.frequency_x,
                                   r.y / octave.frequency_y};
    };
    switch (m_distance_type)
    {
    case 0:
    case 2:
        seamless ? search<0, true>(octave, px, py, items) : search<0, false>(octave, px, py, items);
        break;
    case 1:
        seamless ? search<1, true>(octave, px, py, items) : search<1, false>(octave, px, py, items);
        break;
    case 3:
        seamless ? search<3, true>(octave, px, py, items) : search<3, false>(octave, px, py, items);
        break;
    case 4:
        seamless ? search<4, true>(octave, px, py, items) : search<4, false>(octave, px, py, items);
        break;
    default:
        // No search: the items keep their initial values.
        return finish();
    }
    // Delayed until the search ends, since the pruning compares squares and the root does not
    // change the order. It must precede the formula, because differences depend on it: 9 and 4
    // differ by 5, their roots by 1.
    if (m_take_square_roots)
        for (uint32_t k = 0; k < count; ++k)
            items[k].distance = Zelk::Math::sqrt(items[k].distance);
    return finish();
}

// The items are ascending, so index 0 is the nearest point; each formula needs m_distances_count
// to reach the highest index it reads.
distance_array_item BasicNoiseImplementation::formula_f1(const distance_array_item (&items)[4])
{
    return items[0];
}
distance_array_item BasicNoiseImplementation::formula_f2(const distance_array_item (&items)[4])
{
    return items[1];
}
distance_array_item BasicNoiseImplementation::formula_f3(const distance_array_item (&items)[4])
{
    return items[2];
}
distance_array_item BasicNoiseImplementation::formula_f4(const distance_array_item (&items)[4])
{
    return items[3];
}

// The points are averaged along with the distances, so the returned position is the midpoint of
// two feature points and not one of them.
distance_array_item BasicNoiseImplementation::formula_average_f1_f2(const distance_array_item (&items)[4])
{
    return {(items[0].distance + items[1].distance) * 0.5, (items[0].x + items[1].x) * 0.5,
            (items[0].y + items[1].y) * 0.5};
}

distance_array_item BasicNoiseImplementation::formula_average_f1_f2_f3(const distance_array_item (&items)[4])
{
    // The factor is slightly under a third: three distances of 3 give 2.999997.
    return {(items[0].distance + items[1].distance + items[2].distance) * 0.333333,
            (items[0].x + items[1].x + items[2].x) * 0.333333, (items[0].y + items[1].y + items[2].y) * 0.333333};
}

distance_array_item BasicNoiseImplementation::formula_average_f1_f2_f3_f4(const distance_array_item (&items)[4])
{
    return {(items[0].distance + items[1].distance + items[2].distance + items[3].distance) * 0.25,
            (items[0].x + items[1].x + items[2].x + items[3].x) * 0.25,
            (items[0].y + items[1].y + items[2].y + items[3].y) * 0.25};
}

// Not negative, because the items are sorted, and 0 where the two nearest points are equally far.
// The position is that of the nearest point.
distance_array_item BasicNoiseImplementation::formula_f2_f1(const distance_array_item (&items)[4])
{
    return {items[1].distance - items[0].distance, items[0].x, items[0].y};
}

distance_array_item BasicNoiseImplementation::formula_f3_f2(const distance_array_item (&items)[4])
{
    return {items[2].distance - items[1].distance, items[1].x, items[1].y};
}

distance_array_item BasicNoiseImplementation::formula_2f3_minus_f2_minus_f1(const distance_array_item (&items)[4])
{
    // Equals (F3 - F2) + (F3 - F1), so it is not negative either: distances 1, 2 and 4 give 8 - 2
    // - 1 = 5.
    return {2.0 * items[2].distance - items[1].distance - items[0].distance,
            (items[0].x + items[1].x + items[2].x) * 0.333333, (items[0].y + items[1].y + items[2].y) * 0.333333};
}

// Solves by bisection, since g falls steadily from d near k = 0 towards 0. A positive solution
// exists only for a < 1 < b, which the caller has to ensure.
double solve_log_scale(double a, double b)
{
    const double d = b - a;
    const double r = 1.0 - a;
    const auto g = [d](double k) { return Zelk::Math::log(d * k + 1.0) / k; };
    double lo = 0.0;
    double hi = 1.0;
    // This is g(1). If it is still above r the solution lies beyond 1, and the bracket doubles
    // until g drops to r or below. For a = 0.5 and b = 2, g(2) is about 0.69 and g(4) about 0.49,
    // so the bracket is 2 to 4 and k ends near 3.8.
    if (Zelk::Math::log(d + 1.0) > r)
    {
        lo = 1.0;
        hi = 2.0;
        while (g(hi) > r)
        {
            lo = hi;
            hi = 2.0 * hi;
        }
    }
    double mid = (lo + hi) / 2.0;
    // Thirty halvings shrink the bracket to about a billionth of its first width. A g below r
    // means that mid is too large.
    for (int i = 0; i < 30; ++i)
    {
        if (g(mid) < r)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2.0;
    }
    return mid;
}

double apply_log_scale(double v, double t, double k)
{
    double m = Zelk::Math::abs(v);
    // At m = t the logarithm is 0, so both parts meet without a jump. k must be above 0; with t =
    // 0.5 and k near 3.8, a value of 2 comes out close to 1.
    if (m > t)
        m = Zelk::Math::log((m - t) * k + 1.0) / k + t;
    return v < 0.0 ? -m : m;
}

} // namespace PVNLib
