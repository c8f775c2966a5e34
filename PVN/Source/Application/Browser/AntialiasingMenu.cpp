#include "Application/Browser/AntialiasingMenu.h"

#include "Application/Browser/BrowserMenuIds.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;

namespace
{

// The main window's identifiers of the submenu.
constexpr RenderQualityMenu MENU{RenderQualityIds{.parent_menu = Ids::FILTER_MENU,
                                                  .antialiasing_menu = Ids::ANTIALIASING,
                                                  .samples_off = Ids::ANTIALIASING_OFF,
                                                  .edges_only = Ids::EDGES_ONLY,
                                                  .all_pixels = Ids::ALL_PIXELS,
                                                  .jitter_menu = Ids::JITTERED_SAMPLING,
                                                  .jitter_off = Ids::JITTER_OFF,
                                                  .clip_hdr = Ids::CLIP_HDR,
                                                  .diagnostics_menu = Ids::SHOW_DIAGNOSTICS,
                                                  .diagnostics_off = Ids::DIAGNOSTICS_OFF}};

} // namespace

const RenderQualityMenu& AntialiasingMenu::menu()
{
    return MENU;
}

void AntialiasingMenu::apply_item(std::uint32_t item_id, PVNLib::RenderingSettings& settings)
{
    const AntialiasingChoice after = MENU.antialiasing_choice(
        item_id, {static_cast<std::int32_t>(settings.supersampling_kernel), settings.full_antialiasing});
    settings.supersampling_kernel = static_cast<std::uint32_t>(after.level);
    settings.full_antialiasing = after.all_pixels;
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
    settings.jitter_amount = MENU.jitter_amount(item_id);
}

std::int32_t AntialiasingMenu::diagnostics_output_type(std::uint32_t item_id)
{
    return static_cast<std::int32_t>(MENU.diagnostics_output_type(item_id));
}

std::uint32_t AntialiasingMenu::samples_item(const PVNLib::RenderingSettings& settings)
{
    const std::uint32_t kernel = settings.supersampling_kernel;
    if (kernel == 1)
        throw Zelk::StateError(format(L"Unexpected supersampling kernel %i.", static_cast<int>(kernel)));
    if (kernel > PVNLib::RenderingSettings::MAX_SUPERSAMPLING_KERNEL)
        return NO_ITEM;
    return MENU.samples_item(static_cast<std::int32_t>(kernel));
}

std::uint32_t AntialiasingMenu::edges_item(const PVNLib::RenderingSettings& settings)
{
    return MENU.edges_item(settings.full_antialiasing);
}

std::uint32_t AntialiasingMenu::jitter_item(const PVNLib::RenderingSettings& settings)
{
    return MENU.jitter_item(settings.jitter_amount);
}

} // namespace PVN
