#include "Application/Browser/AntialiasingMenu.h"

#include "Application/Browser/BrowserMenuIds.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;

void AntialiasingMenu::apply_item(std::uint32_t item_id, PVNLib::RenderingSettings& settings)
{
    if (item_id == Ids::ANTIALIASING_OFF)
        settings.supersampling_kernel = 0;
    else if (item_id >= Ids::SAMPLES_5 && item_id <= Ids::SAMPLES_65)
        settings.supersampling_kernel = item_id - Ids::SAMPLES_5 + 2;
    else if (item_id == Ids::EDGES_ONLY || item_id == Ids::ALL_PIXELS)
        settings.full_antialiasing = item_id == Ids::ALL_PIXELS;
    else
        throw Zelk::ArgumentError(
            format(L"Unexpected item id %i for antialiasing menu item.", static_cast<int>(item_id)));
}

void AntialiasingMenu::apply_controls_sampling(PVNLib::RenderingSettings& settings)
{
    settings.supersampling_kernel = 2;
    settings.full_antialiasing = false;
    settings.clip_hdr_for_result = true;
    settings.use_cache_preservation = false;
}

void AntialiasingMenu::apply_jitter_item(std::uint32_t item_id, PVNLib::RenderingSettings& settings)
{
    if (item_id < Ids::JITTER_OFF || item_id > Ids::JITTER_100)
        throw Zelk::ArgumentError(format(L"Unexpected item id %i for jittering menu item.", static_cast<int>(item_id)));
    settings.jitter_amount = static_cast<double>(item_id - Ids::JITTER_OFF) / 5.0;
}

std::int32_t AntialiasingMenu::diagnostics_output_type(std::uint32_t item_id)
{
    if (item_id < Ids::DIAGNOSTICS_OFF || item_id > Ids::DIAGNOSTICS_EDGES)
        throw Zelk::ArgumentError(format(L"Unexpected item id %i for debug menu item.", static_cast<int>(item_id)));
    return static_cast<std::int32_t>(item_id - Ids::DIAGNOSTICS_OFF);
}

std::uint32_t AntialiasingMenu::samples_item(const PVNLib::RenderingSettings& settings)
{
    const std::uint32_t kernel = settings.supersampling_kernel;
    if (kernel == 0)
        return Ids::ANTIALIASING_OFF;
    if (kernel == 1)
        throw Zelk::StateError(format(L"Unexpected supersampling kernel %i.", static_cast<int>(kernel)));
    if (kernel > PVNLib::RenderingSettings::MAX_SUPERSAMPLING_KERNEL)
        return NO_ITEM;
    return Ids::SAMPLES_5 + kernel - 2;
}

std::uint32_t AntialiasingMenu::edges_item(const PVNLib::RenderingSettings& settings)
{
    return settings.full_antialiasing ? Ids::ALL_PIXELS : Ids::EDGES_ONLY;
}

std::uint32_t AntialiasingMenu::jitter_item(const PVNLib::RenderingSettings& settings)
{
    const auto step = static_cast<std::int64_t>(settings.jitter_amount * 5.0);
    if (step < 0 || step >= 6)
        return Ids::JITTER_OFF;
    return Ids::JITTER_OFF + static_cast<std::uint32_t>(step);
}

} // namespace PVN
