#include "PVNLibComponents/Bombers/BomberEngine.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

namespace Bombers
{

const wchar_t* const SDR_MODE_CAPTIONS[BLEND_MODE_COUNT] = {
    L"Normal",      L"Darken",       L"Multiply",   L"Color Burn", L"Linear Burn", L"Lighten",     L"Screen",
    L"Color Dodge", L"Linear Dodge", L"Overlay",    L"Soft Light", L"Hard Light",  L"Vivid Light", L"Linear Light",
    L"Difference",  L"Hue",          L"Saturation", L"Color",      L"Luminosity"};

const wchar_t* const HDR_MODE_CAPTIONS[HDR_BLEND_MODE_COUNT] = {
    L"Normal",     L"Darken", L"Multiply",   L"Lighten", L"Linear Dodge",
    L"Difference", L"Hue",    L"Saturation", L"Color",   L"Luminosity"};

namespace
{

[[noreturn]] void raise_octaves_check(const CheckSource& source)
{
    Zelk::Helpers::raise_check_failed("m_octaves_count <= MAX_OCTAVES", L"Invalid octaves count", "initialize",
                                      source.file, source.line);
}

} // namespace

uint32_t count_octaves(double details, const CheckSource& source, double& used_details, double& fraction)
{
    if (!(details + 1.0 < MAX_OCTAVES + 1.0))
        raise_octaves_check(source);
    details = std::clamp(details, 0.0, MAX_DETAILS);
    uint32_t count = static_cast<uint32_t>(Zelk::Math::truncate_to_int(details + 1.0));
    used_details = details;
    fraction = details + 1.0 - count;
    if (fraction >= 1e-6)
        ++count;
    if (!(count <= MAX_OCTAVES))
        raise_octaves_check(source);
    return count;
}

void compute_octaves(OctaveMode mode, OctaveTable& table, uint32_t count, double fraction, double cell_size,
                     double roughness)
{
    const double r = roughness * 0.9999998000000001 + 1e-7;
    uint32_t n = count;
    if (mode == OCTAVES_BALANCED)
    {
        double size = cell_size;
        double w = r;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (w < 1e-7)
            {
                n = i;
                break;
            }
            table.entries[i] = {size, w};
            size *= 0.5;
            w *= r;
        }
    }
    else if (count > 0)
    {
        table.entries[0] = {cell_size, 1.0};
        const double t = Zelk::Math::tan((1.0 - r) * 1.5707963267948966);
        for (uint32_t i = 1; i < count; ++i)
        {
            const double w =
                mode == OCTAVES_SIMPLE ? i * t / (-10.0) + 1.0 : 1.0 - i * t / static_cast<double>(count - 1);
            if (w < 1e-7)
            {
                n = i;
                break;
            }
            table.entries[i] = {table.entries[i - 1].cell_size * 0.5, w};
        }
    }
    // The fraction belongs to the last octave of the uncut count; a cut table keeps its used entries.
    if (fraction >= 1e-6 && count > 0 && count - 1 < n)
        table.entries[count - 1].weight *= fraction;
    if (mode == OCTAVES_BALANCED && n > 0)
    {
        double sum = 0.0;
        for (uint32_t i = 0; i < n; ++i)
            sum += table.entries[i].weight * table.entries[i].weight;
        const double scale = 1.0 / Zelk::Math::sqrt(sum);
        for (uint32_t i = 0; i < n; ++i)
            table.entries[i].weight *= scale;
    }
    table.used = n;
}

WindowShape build_window_shape(uint32_t density)
{
    const double p = static_cast<double>(density);
    const double b = 0.5;
    const double c = 1.0;
    const double half_diagonal = c * 1.4142135623730951 * 0.5;
    // Reach of a particle from its cell's centre, the largest half-diagonal and the largest centre offset.
    const double reach = (half_diagonal + b) * p;
    const double corner = p * c * 1.4142135623730951 * 0.5;
    const double offset = reach - corner;
    WindowShape shape;
    shape.radius = std::max(0, Zelk::Math::ceil_to_int(reach - 0.5));
    shape.width = 2u * static_cast<uint32_t>(shape.radius) + 1u;
    shape.row_lengths.assign(shape.width, 0u);
    auto meets = [&](int32_t i, int32_t j) {
        const double top = i - 0.5;
        const double bottom = i + 0.5;
        const double left = j - 0.5;
        const double right = j + 0.5;
        if (offset > top && bottom > -offset && reach > left && right > -reach)
            return true;
        if (reach > top && bottom > -reach && offset > left && right > -offset)
            return true;
        const double a = std::abs(-j + (j > 0 ? offset : -offset));
        const double e = std::abs(-i + (i > 0 ? offset : -offset));
        return a <= 0.5 + corner && e <= 0.5 + corner &&
               (a <= 0.5 || e <= 0.5 || corner * corner > (e - 0.5) * (e - 0.5) + (a - 0.5) * (a - 0.5));
    };
    for (int32_t i = -shape.radius; i <= shape.radius; ++i)
    {
        int32_t j = -shape.radius;
        while (j < 2 && !meets(i, j))
            ++j;
        const uint32_t length = static_cast<uint32_t>(std::max(0, 1 - 2 * j));
        shape.row_lengths[static_cast<uint32_t>(i + shape.radius)] = length;
        shape.cell_count += length;
    }
    return shape;
}

uint32_t sdr_to_hdr_mode(uint32_t index, uint32_t fallback)
{
    switch (index)
    {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 5:
        return 3;
    case 8:
        return 4;
    case 14:
        return 5;
    case 15:
        return 6;
    case 16:
        return 7;
    case 17:
        return 8;
    case 18:
        return 9;
    default:
        return index > 18 ? 8u : fallback;
    }
}

uint32_t hdr_to_sdr_mode(uint32_t index)
{
    constexpr uint32_t SDR[HDR_BLEND_MODE_COUNT] = {0, 1, 2, 5, 8, 14, 15, 16, 17, 18};
    return index < HDR_BLEND_MODE_COUNT ? SDR[index] : 17u;
}

WindowSet::WindowSet(uint32_t octaves, uint32_t width)
    : m_octaves(octaves), m_width(width),
      m_cells(std::make_unique<ParticleCell[]>(static_cast<std::size_t>(octaves) * width * width)),
      m_windows(std::make_unique<Window[]>(octaves))
{
    for (uint32_t o = 0; o < octaves; ++o)
        m_windows[o].cells = m_cells.get() + static_cast<std::size_t>(o) * width * width;
}

void WindowSet::reset()
{
    for (uint32_t o = 0; o < m_octaves; ++o)
    {
        Window& window = m_windows[o];
        window.last_x = NO_CELL;
        window.last_y = NO_CELL;
        window.ring_x = 0;
        window.ring_y = 0;
    }
}

void WindowSet::copy_window(Window& target, const Window& source) const
{
    target.last_x = source.last_x;
    target.last_y = source.last_y;
    target.ring_x = source.ring_x;
    target.ring_y = source.ring_y;
    std::copy(source.cells, source.cells + static_cast<std::size_t>(m_width) * m_width, target.cells);
}

LayerList::LayerList(uint32_t octaves, uint32_t cell_count)
    : entries(std::make_unique<LayerEntry[]>(static_cast<std::size_t>(octaves) * cell_count)), m_octaves(octaves),
      m_cell_count(cell_count)
{
}

} // namespace Bombers

} // namespace PVNLib
