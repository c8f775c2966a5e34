#include "PVNLibComponents/Scripts/LuaNoise.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace PVNLib
{

namespace
{

const double GRADIENTS[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                 {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                 {1, 1, 0},  {0, -1, 1},  {-1, 1, 0}, {0, -1, -1}};

// Two gradients side by side, by component: the gradients of the corners at x and at x + 1 of one lattice
// edge, whose dot products with the offsets fx and fx - 1 come out of one multiplication per component.
struct GradientPair
{
    double x[2];
    double y[2];
    double z[2];
};

using GradientPairs = std::array<std::array<GradientPair, 16>, 16>;

// Every pair of gradient numbers, filled at start-up from the sixteen gradients.
const GradientPairs GRADIENT_PAIRS = [] {
    GradientPairs pairs{};
    for (int first = 0; first < 16; ++first)
        for (int second = 0; second < 16; ++second)
        {
            GradientPair& pair = pairs[static_cast<std::size_t>(first)][static_cast<std::size_t>(second)];
            pair = {{GRADIENTS[first][0], GRADIENTS[second][0]},
                    {GRADIENTS[first][1], GRADIENTS[second][1]},
                    {GRADIENTS[first][2], GRADIENTS[second][2]}};
        }
    return pairs;
}();

double fade(double t)
{
    const double u = t * t * t * (t * (6.0 * t - 15.0) + 10.0);
    return u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
}

// NaN gives 0.
double clamp_unit(double v)
{
    return !(v > 0.0) ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Floor and fraction of a rotated coordinate, with the integer part reduced to its low eight bits: only
// those reach the lattice hash, so coordinates of any size stay total.
void split(double v, int32_t& i, double& f)
{
    if (!std::isfinite(v))
    {
        i = 0;
        f = 0.0;
        return;
    }
    const double t = Zelk::Math::truncate(v);
    f = v - t;
    double whole = t;
    if (f < 0.0)
    {
        f += 1.0;
        whole -= 1.0;
    }
    i = static_cast<int32_t>(Zelk::Math::truncate_to_low_word(whole) & 0xFFu);
}

// x wrapped into [0, size).
double wrap(double v, double size)
{
    if (v >= size)
        v -= size * Zelk::Math::truncate(v / size);
    else if (v < 0.0)
    {
        if (v <= -size)
            v -= size * Zelk::Math::truncate(v / size);
        v += size;
    }
    return v;
}

} // namespace

NoiseRotation NoiseRotation::fixed()
{
    const double theta = std::acos(1.0 / std::sqrt(3.0));
    const double s = std::sin(theta / 2.0) / std::sqrt(2.0);
    return NoiseRotation{s, -s, 0.0, std::cos(theta / 2.0)};
}

// q v q^-1 with q^-1 the conjugate divided by the squared norm.
void NoiseRotation::apply(double& px, double& py, double& pz) const
{
    // t = q * (v, 0)
    const double tw = -x * px - y * py - z * pz;
    const double tx = w * px + y * pz - z * py;
    const double ty = w * py + z * px - x * pz;
    const double tz = w * pz + x * py - y * px;
    const double n = x * x + y * y + z * z + w * w;
    const double cx = -x / n, cy = -y / n, cz = -z / n, cw = w / n;
    // r = t * conj(q) / n
    px = tw * cx + tx * cw + ty * cz - tz * cy;
    py = tw * cy + ty * cw + tz * cx - tx * cz;
    pz = tw * cz + tz * cw + tx * cy - ty * cx;
}

LuaNoise::LuaNoise()
    : m_region_width(std::numeric_limits<double>::quiet_NaN()),
      m_region_height(std::numeric_limits<double>::quiet_NaN())
{
}

void LuaNoise::init(int32_t base_seed, bool seamless, double region_width, double region_height, int32_t script_seed,
                    int32_t seamless_state, const std::optional<SeamlessRegion>& own_region)
{
    m_base_seed = base_seed;
    m_script_seed = script_seed;
    switch (seamless_state)
    {
    case 0:
        m_seamless = seamless ? 1 : 0;
        break;
    case 1:
        m_seamless = 1;
        break;
    case 2:
        m_seamless = 0;
        break;
    default:
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid seamless state = %d", seamless_state));
    }
    m_seamless_state = seamless_state;
    if (own_region)
        set_region(own_region->first, own_region->second);
    else
    {
        m_region_width = region_width;
        m_region_height = region_height;
        m_own_region = false;
    }
    rebuild();
}

void LuaNoise::set_region(double width, double height)
{
    if (!(width > 0.0))
        throw Zelk::ArgumentError(L"Seamless region width must be greater than 0");
    if (!(height > 0.0))
        throw Zelk::ArgumentError(L"Seamless region height must be greater than 0");
    m_region_width = width;
    m_region_height = height;
    m_own_region = true;
}

void LuaNoise::set_script_seed(int32_t seed)
{
    m_script_seed = seed;
    rebuild();
}

void LuaNoise::set_seamless(bool seamless)
{
    m_seamless = seamless ? 1 : 0;
    m_seamless_state = seamless ? 1 : 2;
}

std::optional<SeamlessRegion> LuaNoise::get_own_region() const
{
    if (!m_own_region)
        return std::nullopt;
    return SeamlessRegion(m_region_width, m_region_height);
}

void LuaNoise::rebuild()
{
    for (int32_t i = 0; i < 256; ++i)
        m_permutation[i] = i;
    uint32_t s = static_cast<uint32_t>(m_script_seed) ^ static_cast<uint32_t>(m_base_seed);
    for (int32_t i = 0; i < 256; ++i)
    {
        const uint32_t s1 = s * 1103515245u + 12345u;
        const uint32_t s2 = s1 * 1103515245u + 12345u;
        const int32_t j = static_cast<int32_t>(((s1 | s2) >> 16) % 256u);
        std::swap(m_permutation[i], m_permutation[j]);
        s = s2;
    }
    for (int32_t i = 0; i < 256; ++i)
    {
        m_gradient_index[i] = (m_permutation[i] * 4) & 60;
        m_permutation[256 + i] = m_permutation[i];
        m_gradient_index[256 + i] = m_gradient_index[i];
    }
    m_rotation = NoiseRotation::fixed();
}

double LuaNoise::gradient_noise(int32_t offset, double x, double y, double z, double cell) const
{
    const double k = std::abs(cell) <= 0.00001 ? 99999.99999999999 : 1.0 / cell;
    double px = x * k;
    double py = y * k;
    double pz = z;
    m_rotation.apply(px, py, pz);
    int32_t ix, iy, iz;
    double fx, fy, fz;
    split(px, ix, fx);
    split(py, iy, fy);
    split(pz, iz, fz);
    const uint32_t o = static_cast<uint32_t>(offset) + 32u;
    const int32_t x0 = static_cast<int32_t>((o + static_cast<uint32_t>(ix)) & 0xFFu);
    const int32_t y0 = static_cast<int32_t>((o + static_cast<uint32_t>(iy)) & 0xFFu);
    const int32_t z0 = static_cast<int32_t>((o + static_cast<uint32_t>(iz)) & 0xFFu);
    const int32_t* p = m_permutation;
    const int32_t a = p[x0] + y0;
    const int32_t b = p[x0 + 1] + y0;
    const int32_t aa = p[a] + z0;
    const int32_t ab = p[a + 1] + z0;
    const int32_t ba = p[b] + z0;
    const int32_t bb = p[b + 1] + z0;
    // The corners at x and x + 1 of the edge through the hashes h0 and h1 (the same y and z offsets).
    const double dx[2] = {fx, fx - 1};
    auto edge = [&](int32_t h0, int32_t h1, double dy, double dz, double(&dot)[2]) {
        const GradientPair& pair = GRADIENT_PAIRS[static_cast<std::size_t>(m_gradient_index[h0] / 4)]
                                                 [static_cast<std::size_t>(m_gradient_index[h1] / 4)];
        for (int k = 0; k < 2; ++k)
            dot[k] = pair.x[k] * dx[k] + pair.y[k] * dy + pair.z[k] * dz;
    };
    double y0z0[2];
    double y1z0[2];
    double y0z1[2];
    double y1z1[2];
    edge(aa, ba, fy, fz, y0z0);
    edge(ab, bb, fy - 1, fz, y1z0);
    edge(aa + 1, ba + 1, fy, fz - 1, y0z1);
    edge(ab + 1, bb + 1, fy - 1, fz - 1, y1z1);
    const double u = fade(fx);
    const double v = fade(fy);
    const double w = fade(fz);
    auto lerp = [](double t, double a0, double a1) { return a0 + t * (a1 - a0); };
    // Along y, then z, then x.
    const double x0z0 = lerp(v, y0z0[0], y1z0[0]);
    const double x0z1 = lerp(v, y0z1[0], y1z1[0]);
    const double x1z0 = lerp(v, y0z0[1], y1z0[1]);
    const double x1z1 = lerp(v, y0z1[1], y1z1[1]);
    return lerp(u, lerp(w, x0z0, x0z1), lerp(w, x1z0, x1z1));
}

double LuaNoise::value(int32_t offset, double x, double y, double z, double cell) const
{
    if (m_seamless == 0 || !(m_region_width > 0.0) || !(m_region_height > 0.0))
        return (gradient_noise(offset, x, y, z, cell) + 1.0) / 2.0;
    const double width = m_region_width;
    const double height = m_region_height;
    x = wrap(x, width);
    y = wrap(y, height);
    const double bx = std::min(3.0 * cell, width);
    const double by = std::min(3.0 * cell, height);
    const double wx = fade(clamp_unit(1.0 - (x - (width - bx)) / bx));
    const double wy = fade(clamp_unit(1.0 - (y - (height - by)) / by));
    const double v = gradient_noise(offset, x, y, z, cell);
    const bool in_x = x < width - bx;
    const bool in_y = y < height - by;
    if (in_x && in_y)
        return (v + 1.0) / 2.0;
    if (in_x)
    {
        const double v2 = gradient_noise(offset, x, y - height, z, cell);
        return ((v - v2) * wy + v2 + 1.0) / 2.0;
    }
    if (in_y)
    {
        const double v2 = gradient_noise(offset, x - width, y, z, cell);
        return ((v - v2) * wx + v2 + 1.0) / 2.0;
    }
    const double a = gradient_noise(offset, x - width, y - height, z, cell);
    const double b = gradient_noise(offset, x, y - height, z, cell);
    const double d = gradient_noise(offset, x - width, y, z, cell);
    const double top = a + (b - a) * wx;
    const double bottom = d + (v - d) * wx;
    return ((bottom - top) * wy + top + 1.0) / 2.0;
}

double LuaUniformNoise::value(double x, double y, double z) const
{
    double px = x * 10000000.0;
    double py = y * 10000000.0;
    double pz = z * 10000000.0;
    m_rotation.apply(px, py, pz);
    const uint32_t ix = Zelk::Math::truncate_to_low_word(px);
    const uint32_t iy = Zelk::Math::truncate_to_low_word(py);
    const uint32_t iz = Zelk::Math::truncate_to_low_word(pz);
    const uint32_t h = static_cast<uint32_t>(m_script_seed) ^ static_cast<uint32_t>(m_base_seed) ^
                       (ix * 702395077u + iy * 915488749u + iz * 2120969693u);
    return Zelk::Math::integer_noise(static_cast<int32_t>(h));
}

} // namespace PVNLib
