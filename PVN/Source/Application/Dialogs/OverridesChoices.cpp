#include "Application/Dialogs/OverridesChoices.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

std::int32_t shown(std::uint32_t mode, std::uint32_t count)
{
    return mode < count ? static_cast<std::int32_t>(mode) : 0;
}

void read(std::int32_t index, std::uint32_t count, std::uint32_t& mode)
{
    if (index >= 0 && static_cast<std::uint32_t>(index) < count)
        mode = static_cast<std::uint32_t>(index);
}

} // namespace

OverridesChoices OverridesChoices::show(const PVNLib::SettingsOverrides& record)
{
    OverridesChoices choices;
    choices.size = shown(record.m_size, SIZE_MODES);
    choices.variation = shown(record.m_variation, VARIATION_MODES);
    choices.seamless = shown(record.m_seamless, SEAMLESS_MODES);
    if (record.m_result_blending < BLENDING_MODES)
    {
        choices.blending.fill(false);
        choices.blending[record.m_result_blending] = true;
    }
    return choices;
}

void OverridesChoices::apply(PVNLib::SettingsOverrides& record) const
{
    read(size, SIZE_MODES, record.m_size);
    read(variation, VARIATION_MODES, record.m_variation);
    read(seamless, SEAMLESS_MODES, record.m_seamless);
    std::uint32_t mode = 0;
    while (mode < BLENDING_MODES && !blending[mode])
        ++mode;
    if (mode == BLENDING_MODES)
        throw Zelk::StateError(L"Unexpected radiogoup item is selected in Settings Override Form.");
    record.m_result_blending = mode;
}

} // namespace PVN
