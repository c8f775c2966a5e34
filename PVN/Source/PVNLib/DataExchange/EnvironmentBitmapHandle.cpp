// The reader's view of an environment bitmap: level lookup, rotation, latitude-longitude mapping and cubic
// B-spline sampling with blending between exponent levels.
#include "PVNLib/DataExchange/EnvironmentStorage.h"

#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PVNLib
{

using Zelk::Strings::format;

EnvironmentStorage::BitmapHandle::BitmapHandle(EnvironmentStorage* storage, const std::wstring& bitmap_id,
                                               EnvironmentBitmap* bitmap, const std::vector<std::uint32_t>& exponents,
                                               bool area_light)
    : m_bitmap(bitmap)
{
    if (bitmap_id.empty())
        throw Zelk::ArgumentError(L"Environment bitmap identifier is empty.");
    initialize(exponents, area_light);
    m_storage = storage;
    m_bitmap_id = bitmap_id;
}

EnvironmentStorage::BitmapHandle::BitmapHandle(EnvironmentBitmap* bitmap, const std::vector<std::uint32_t>& exponents,
                                               bool area_light)
    : m_bitmap(bitmap)
{
    initialize(exponents, area_light);
}

EnvironmentStorage::BitmapHandle::~BitmapHandle()
{
    if (m_storage == nullptr)
        return;
    try
    {
        m_storage->release_bitmap(m_bitmap_id);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::raise_critical_error(error.get_message());
    }
}

void EnvironmentStorage::BitmapHandle::initialize(const std::vector<std::uint32_t>& exponents, bool area_light)
{
    const std::int32_t width = m_bitmap->get_width();
    const std::int32_t height = m_bitmap->get_height();
    if (area_light)
    {
        if (width != 1)
            throw Zelk::ArgumentError(format(L"Area light map has invalid width = %d.", width));
    }
    else if (std::min(width, height) < 2)
        throw Zelk::ArgumentError(format(L"Environment map %ix%i is too small.", width, height));
    const std::size_t size = exponents.size();
    if (!(size <= static_cast<size_t>(std::numeric_limits<int>::max())))
        Zelk::Helpers::raise_check_failed_at("size <= static_cast<size_t>(std::numeric_limits<int>::max())",
                                             L"exponents count too large", "initialize",
                                             "PVN/Source/PVNLib/Environment");
    if (size == 0)
        throw Zelk::ArgumentError(L"No exponents specified.");
    if (height % static_cast<std::int32_t>(size) != 0)
        throw Zelk::ArgumentError(format(L"Environment map height %i does not match exponent count %llu.", height,
                                         static_cast<unsigned long long>(size)));
    m_width = width;
    m_level_height = height / static_cast<std::int32_t>(size);
    std::map<std::uint32_t, Level> levels;
    for (std::size_t i = 0; i < size; ++i)
    {
        const std::uint32_t exponent = exponents[i];
        if (exponent == 0)
            throw Zelk::ArgumentError(L"Invalid exponent 0.");
        if (i > 0 && exponent <= exponents[i - 1])
            throw Zelk::ArgumentError(
                format(L"Exponent %u follows greater or equal exponent %u.", exponent, exponents[i - 1]));
        levels[exponent] = {std::log(static_cast<double>(exponent)), static_cast<std::int32_t>(i) * m_level_height};
    }
    m_levels = std::move(levels);
}

std::vector<std::uint32_t> EnvironmentStorage::BitmapHandle::get_exponents() const
{
    std::vector<std::uint32_t> result;
    for (const auto& level : m_levels)
        result.push_back(level.first);
    return result;
}

std::uint32_t EnvironmentStorage::BitmapHandle::get_min_exponent() const
{
    return m_levels.begin()->first;
}

std::uint32_t EnvironmentStorage::BitmapHandle::get_max_exponent() const
{
    return m_levels.rbegin()->first;
}

std::int32_t EnvironmentStorage::BitmapHandle::get_level_first_row(std::uint32_t exponent) const
{
    const auto found = m_levels.find(exponent);
    return found == m_levels.end() ? -1 : found->second.first_row;
}

const float* EnvironmentStorage::BitmapHandle::get_texel(const Level& level, std::int32_t column,
                                                         std::int32_t row) const
{
    std::int32_t c = column % m_width;
    if (c < 0)
        c += m_width;
    std::int32_t j = row;
    const std::int32_t half_width = m_width / 2;
    if (j < 0)
    {
        c += half_width;
        if (c >= m_width)
            c -= m_width;
        j = -(j + 1);
    }
    else if (j >= m_level_height)
    {
        c -= half_width;
        if (c < 0)
            c += m_width;
        j = 2 * m_level_height - j - 1;
    }
    // Rows far outside (never produced by the sampling) stay inside the level.
    j = std::clamp(j, 0, m_level_height - 1);
    return m_bitmap->get_row(level.first_row + j)[c].channels;
}

void EnvironmentStorage::BitmapHandle::sample_texel(const Level& level, double u, double v, float color[3]) const
{
    const double x = m_width * u - 0.5;
    const double y = m_level_height * v - 0.5;
    const double fi = std::floor(x);
    const double fj = std::floor(y);
    const std::int32_t i = static_cast<std::int32_t>(fi);
    const std::int32_t j = static_cast<std::int32_t>(fj);
    double weights[8];
    Utils::compute_bspline_weights(std::fabs(x - fi), std::fabs(y - fj), weights);
    float sum[3] = {0, 0, 0};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const float weight = static_cast<float>(weights[column] * weights[4 + row]);
            const float* texel = get_texel(level, i - 1 + column, j - 1 + row);
            for (int k = 0; k < 3; ++k)
                sum[k] += texel[k] * weight;
        }
    for (int k = 0; k < 3; ++k)
        color[k] = sum[k];
}

void EnvironmentStorage::BitmapHandle::direction_to_uv(const double d[3], const double q[4], bool normalise, double& u,
                                                       double& v) const
{
    // r = q (d, 0) q^-1 with the inverse (-x n, -y n, -z n, w n).
    const double n = 1.0 / (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const double ix = -q[0] * n, iy = -q[1] * n, iz = -q[2] * n, iw = q[3] * n;
    // t = q (d, 0)
    const double tw = -q[0] * d[0] - q[1] * d[1] - q[2] * d[2];
    const double tx = q[3] * d[0] + q[1] * d[2] - q[2] * d[1];
    const double ty = q[3] * d[1] + q[2] * d[0] - q[0] * d[2];
    const double tz = q[3] * d[2] + q[0] * d[1] - q[1] * d[0];
    double r[3] = {tw * ix + tx * iw + ty * iz - tz * iy, tw * iy + ty * iw + tz * ix - tx * iz,
                   tw * iz + tz * iw + tx * iy - ty * ix};
    if (normalise)
    {
        const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (length != 0)
            for (double& c : r)
                c /= length;
    }
    u = Zelk::Math::atan2(r[0], r[2]) / (2 * M_PI);
    v = std::acos(std::clamp(-r[1], -1.0, 1.0)) / M_PI;
}

void EnvironmentStorage::BitmapHandle::sample_level(const double direction[3], std::uint32_t exponent,
                                                    const double rotation[4], float color[3]) const
{
    const auto found = m_levels.find(exponent);
    if (found == m_levels.end())
        throw Zelk::StateError(
            format(L"No specular exponent level %u in environment %p.", exponent, static_cast<const void*>(this)));
    double u, v;
    direction_to_uv(direction, rotation, false, u, v);
    sample_texel(found->second, u, v, color);
}

void EnvironmentStorage::BitmapHandle::sample(const double direction[3], const double rotation[4], double exponent,
                                              float color[3]) const
{
    if (!(exponent >= m_levels.begin()->first))
        throw Zelk::StateError(format(L"Specular exponent %g is too small (less than %u) for environment %p.", exponent,
                                      m_levels.begin()->first, static_cast<const void*>(this)));
    auto upper = m_levels.begin();
    while (upper != m_levels.end() && upper->first < exponent)
        ++upper;
    if (upper == m_levels.end())
        throw Zelk::StateError(format(L"Specular exponent %g is too large (greater than %u) for environment %p.",
                                      exponent, m_levels.rbegin()->first, static_cast<const void*>(this)));
    auto lower = upper;
    if (exponent != upper->first && upper != m_levels.begin())
        --lower;
    double u, v;
    direction_to_uv(direction, rotation, true, u, v);
    sample_texel(lower->second, u, v, color);
    if (lower == upper)
        return;
    float top[3];
    sample_texel(upper->second, u, v, top);
    const double t =
        (std::log(exponent) - lower->second.log_exponent) / (upper->second.log_exponent - lower->second.log_exponent);
    for (int k = 0; k < 3; ++k)
        color[k] = static_cast<float>(color[k] + t * (static_cast<double>(top[k]) - color[k]));
}

} // namespace PVNLib
