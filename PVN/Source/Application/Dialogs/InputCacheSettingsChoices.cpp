/*
 * Translates between stored input cache settings and the item indexes of four lists. The show
 * functions turn each setting into the index to select, and make_settings turns the indexes back
 * into settings. The index is the only link between the two directions, so the item texts, the
 * show functions and make_settings must keep the same order.
 */
#include "Application/Dialogs/InputCacheSettingsChoices.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

// Each index halves the resolution: 0 gives 1.0, 2 gives 0.25 and 5 gives 0.03125.
double resolution_of(std::int32_t index)
{
    return std::ldexp(1.0, -index);
}

std::int32_t clamp_index(double value, std::int32_t count)
{
    // Written as a negation so that a NaN, which fails each comparison, also ends at 0 and never
    // reaches the integer cast.
    if (!(value >= 0.0))
        return 0;
    return static_cast<std::int32_t>(std::min<double>(value, count - 1));
}

} // namespace

std::vector<std::wstring> InputCacheSettingsChoices::get_antialiasing_items()
{
    return {L"Off",        L"5 samples",  L"9 samples",  L"17 samples",
            L"25 samples", L"37 samples", L"49 samples", L"65 samples"};
}

std::vector<std::wstring> InputCacheSettingsChoices::get_coverage_items()
{
    return {L"Edges only", L"All pixels"};
}

std::vector<std::wstring> InputCacheSettingsChoices::get_jitter_items()
{
    return {L"Off", L"20%", L"40%", L"60%", L"80%", L"100%"};
}

std::vector<std::wstring> InputCacheSettingsChoices::get_resolution_items()
{
    std::vector<std::wstring> items;
    // The texts come from resolution_of, so they cannot drift from the values make_settings
    // writes; %g drops trailing zeros, giving "50%" but "12.5%".
    for (std::int32_t index = 0; index < RESOLUTION_ITEMS; ++index)
        items.push_back(Zelk::Strings::format(L"%g%%", 100.0 * resolution_of(index)));
    return items;
}

InputCacheSettingsChoices InputCacheSettingsChoices::show(const PVNLib::InputCacheSettings& settings)
{
    InputCacheSettingsChoices choices;
    choices.resolution = show_resolution(settings);
    check_kernel(settings);
    choices.antialiasing = show_antialiasing(settings);
    choices.coverage = show_coverage(settings);
    choices.jitter = show_jitter(settings);
    return choices;
}

// Measures plain distance, not ratio: 0.3 is 0.2 from 0.5, 0.05 from 0.25 and 0.175 from 0.125, so
// index 2 is shown. The strict comparison keeps the earlier item on a tie, so 0.75 shows 100%.
std::int32_t InputCacheSettingsChoices::show_resolution(const PVNLib::InputCacheSettings& settings)
{
    std::int32_t shown = 0;
    double best = std::fabs(resolution_of(0) - settings.resolution);
    for (std::int32_t index = 1; index < RESOLUTION_ITEMS; ++index)
    {
        const double distance = std::fabs(resolution_of(index) - settings.resolution);
        if (distance < best)
        {
            best = distance;
            shown = index;
        }
    }
    return shown;
}

std::int32_t InputCacheSettingsChoices::show_antialiasing(const PVNLib::InputCacheSettings& settings)
{
    // There is no item for kernel 1, so kernels 2 to 8 move down by one to items 1 to 7, and a
    // larger kernel shows as the last item.
    return settings.antialiasing == 0
               ? 0
               : std::clamp<std::int32_t>(static_cast<std::int32_t>(settings.antialiasing) - 1, 0, KERNEL_ITEMS - 1);
}

std::int32_t InputCacheSettingsChoices::show_coverage(const PVNLib::InputCacheSettings& settings)
{
    return settings.edges_only ? 0 : 1;
}

std::int32_t InputCacheSettingsChoices::show_jitter(const PVNLib::InputCacheSettings& settings)
{
    // Halves away from zero: a jitter of 0.5 is "60%".
    return clamp_index(std::round(settings.jittering * 5.0), JITTER_ITEMS);
}

void InputCacheSettingsChoices::check_kernel(const PVNLib::InputCacheSettings& settings)
{
    if (settings.antialiasing == 1)
        throw Zelk::StateError(L"Unexpected SUPERSAMPLING_KERNEL_1 in input cache settings");
}

PVNLib::InputCacheSettings InputCacheSettingsChoices::make_settings() const
{
    PVNLib::InputCacheSettings settings;
    settings.edges_only = coverage == 0;
    // Reverses show_antialiasing: item 1 becomes kernel 2 and item 7 kernel 8, so kernel 1 is not
    // produced.
    settings.antialiasing = antialiasing <= 0 ? 0u : static_cast<std::uint32_t>(antialiasing + 1);
    // Dividing by 5.0 keeps the fraction: item 3 becomes 0.6. A stored 0.5, shown as item 3,
    // therefore comes back as 0.6.
    settings.jittering = std::clamp(jitter, 0, JITTER_ITEMS - 1) / 5.0;
    settings.resolution = resolution_of(std::clamp(resolution, 0, RESOLUTION_ITEMS - 1));
    return settings;
}

} // namespace PVN
