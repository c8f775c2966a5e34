#include "Application/Dialogs/ExportRowRules.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr double FRAME_SIZE = 48;

} // namespace

std::optional<ExportThumbnailFit> fit_export_thumbnail(std::int32_t preview_width, std::int32_t preview_height)
{
    std::int32_t width = preview_width;
    std::int32_t height = preview_height;
    if (std::min(width, height) < 16)
        return std::nullopt;
    for (int halvings = 0; halvings < 4 && std::min(width, height) >= 32 && std::max(width, height) >= 96; ++halvings)
    {
        width /= 2;
        height /= 2;
    }
    ExportThumbnailFit fit;
    fit.bitmap_width = width;
    fit.bitmap_height = height;
    const double ratio = static_cast<double>(std::max(width, height)) / static_cast<double>(std::min(width, height));
    if (height < width)
    {
        fit.width = FRAME_SIZE;
        fit.height = std::ceil(FRAME_SIZE / ratio);
        fit.top = static_cast<double>(static_cast<std::int32_t>(FRAME_SIZE - fit.height) / 2);
    }
    else
    {
        fit.width = std::ceil(FRAME_SIZE / ratio);
        fit.height = FRAME_SIZE;
    }
    return fit;
}

std::wstring export_progress_text(std::int32_t percent)
{
    if (percent < 0)
        return L"--";
    return Zelk::Strings::format(L"%d%%", std::min(percent, 100));
}

} // namespace PVN
