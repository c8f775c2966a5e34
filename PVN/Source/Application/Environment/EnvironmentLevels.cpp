#include "Application/Environment/EnvironmentLevels.h"

#include "PVNLib/DataExchange/EnvironmentIntegrator.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace PVN
{

void compute_environment_levels(const Zelk::Graphics::BitmapRGB_F32& source, Zelk::Graphics::BitmapRGB_F32& target,
                                Zelk::Threading::ExecutionContext* context, const LevelsProgress& progress)
{
    const std::int32_t width = source.get_width();
    const std::int32_t height = source.get_height();
    const std::int32_t levels = static_cast<std::int32_t>(ENVIRONMENT_EXPONENTS.size());
    if (target.get_width() != width || target.get_height() != height * levels)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Target image size %ix%i does not hold %i levels of %ix%i.",
                                                        target.get_width(), target.get_height(), levels, width,
                                                        height));
    const std::uint32_t total = static_cast<std::uint32_t>(levels) * static_cast<std::uint32_t>(height);
    for (std::int32_t level = 0; level < levels; ++level)
    {
        // The view of this level's rows inside the target.
        Zelk::Graphics::BitmapRGB_F32 view(width, height, target.get_row(level * height), target.get_pitch());
        PVNLib::EnvironmentIntegrator integrator(width, height, ENVIRONMENT_EXPONENTS[level], false);
        for (std::int32_t row = 0; row < height; ++row)
        {
            integrator.integrate(view, source, 0, row, width, row + 1, context);
            if (progress)
                progress(static_cast<std::uint32_t>(level * height + row), total);
        }
    }
}

std::int32_t choose_environment_first_column(const Zelk::Graphics::BitmapRGB_F32& target, std::int32_t level_height)
{
    std::int32_t column = 0;
    double best = 0;
    if (target.get_height() < static_cast<std::int32_t>(ENVIRONMENT_EXPONENTS.size()))
        return column;
    for (std::int32_t y = 0; y < level_height; ++y)
    {
        const auto* row = target.get_row(y);
        for (std::int32_t x = 0; x < target.get_width(); ++x)
        {
            const double luminance =
                0.222021 * row[x].channels[0] + 0.706645 * row[x].channels[1] + 0.0713342 * row[x].channels[2];
            if (luminance > best)
            {
                column = x;
                best = luminance;
                break;
            }
        }
    }
    return column;
}

void rotate_environment_rows(Zelk::Graphics::BitmapRGB_F32& target, std::int32_t column)
{
    const std::int32_t width = target.get_width();
    if (column == 0)
        return;
    // A column outside the row would move pixels from and to memory beyond it.
    if (column < 0 || column >= width)
        return;
    using Pixel = std::remove_reference_t<decltype(*target.get_row(0))>;
    std::vector<Pixel> buffer(static_cast<std::size_t>(width));
    for (std::int32_t y = 0; y < target.get_height(); ++y)
    {
        auto* row = target.get_row(y);
        std::copy(row, row + width, buffer.begin());
        std::copy(buffer.begin() + column, buffer.end(), row);
        std::copy(buffer.begin(), buffer.begin() + column, row + (width - column));
    }
}

} // namespace PVN
