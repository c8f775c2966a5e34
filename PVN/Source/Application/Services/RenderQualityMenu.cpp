#include "Application/Services/RenderQualityMenu.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>
#include <iterator>

namespace PVN
{

namespace
{

// The item of the run whose identifier is `item` when the run starts at `first`, or null.
template <class Value, std::size_t Count>
const RenderQualityMenu::Item<Value>* find_item(const RenderQualityMenu::Item<Value> (&run)[Count], std::uint32_t first,
                                                std::uint32_t item)
{
    for (const RenderQualityMenu::Item<Value>& entry : run)
        if (item == first + entry.offset)
            return &entry;
    return nullptr;
}

// The message names the item's identifier.
[[noreturn]] void unexpected_item(const wchar_t* message, std::uint32_t item)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(message, static_cast<int>(item)));
}

} // namespace

AntialiasingChoice RenderQualityMenu::antialiasing_choice(std::uint32_t item, const AntialiasingChoice& before) const
{
    AntialiasingChoice after = before;
    if (const Item<std::int32_t>* samples = find_item(SAMPLES, m_ids.samples_off, item))
        after.level = samples->value;
    else if (item == m_ids.edges_only || item == m_ids.all_pixels)
        after.all_pixels = item == m_ids.all_pixels;
    else
        unexpected_item(L"Unexpected item id %i for antialiasing menu item.", item);
    return after;
}

std::uint32_t RenderQualityMenu::samples_item(std::int32_t level) const
{
    for (const Item<std::int32_t>& entry : SAMPLES)
        if (entry.value == level)
            return m_ids.samples_off + entry.offset;
    return NO_ITEM;
}

std::uint32_t RenderQualityMenu::edges_item(bool all_pixels) const
{
    return all_pixels ? m_ids.all_pixels : m_ids.edges_only;
}

double RenderQualityMenu::jitter_amount(std::uint32_t item) const
{
    const Item<double>* entry = find_item(JITTER, m_ids.jitter_off, item);
    if (entry == nullptr)
        unexpected_item(L"Unexpected item id %i for jittering menu item.", item);
    return entry->value;
}

std::uint32_t RenderQualityMenu::jitter_item(double amount) const
{
    // The items are 0.2 apart: an amount between two shows the lower one.
    const double steps = std::trunc(5.0 * amount);
    if (!std::isfinite(steps) || steps < 0 || steps >= static_cast<double>(std::size(JITTER)))
        return m_ids.jitter_off;
    return m_ids.jitter_off + JITTER[static_cast<std::size_t>(steps)].offset;
}

std::uint32_t RenderQualityMenu::diagnostics_output_type(std::uint32_t item) const
{
    const Item<std::uint32_t>* entry = find_item(DIAGNOSTICS, m_ids.diagnostics_off, item);
    if (entry == nullptr)
        unexpected_item(L"Unexpected item id %i for debug menu item.", item);
    return entry->value;
}

} // namespace PVN
