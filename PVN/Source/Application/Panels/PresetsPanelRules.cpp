/*
 * Decides what the presets panel may do with a selection, working on counts and index lists alone.
 * PresetListFacts::of takes the two counts from a filter, and the menu, drop and deletion rules
 * then ask those facts whether a number is editable. The functions change neither the filter nor
 * their arguments; a refused menu item or drop is a false result, while an invalid order or
 * deletion throws.
 */
#include "Application/Panels/PresetsPanelRules.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

PresetListFacts PresetListFacts::of(const PVNLib::FilterInfo& filter)
{
    // The counts are copied, so the facts must be taken again after presets were added or removed.
    PresetListFacts facts;
    facts.count = filter.get_presets_count();
    facts.factory = filter.get_read_only_presets_count();
    return facts;
}

bool PresetListFacts::all_selected_editable(const std::vector<int>& selected) const
{
    // An empty selection passes this test, so the callers check for emptiness themselves.
    return std::all_of(selected.begin(), selected.end(), [this](int number) { return is_editable(number); });
}

std::wstring make_presets_summary(const PresetListFacts& facts)
{
    if (facts.all_editable())
        return facts.count == 1 ? std::wstring(L"1 preset (editable)")
                                : Zelk::Strings::format(L"%u presets (editable)", facts.count);
    // The subtraction is unsigned, so factory must not exceed count. With 6 presets, 5 of them
    // factory, one user preset is left; with 5 of 5 the second part of the text is left out.
    const std::uint32_t user = facts.count - facts.factory;
    std::wstring text = facts.factory == 1 ? std::wstring(L"1 factory preset")
                                           : Zelk::Strings::format(L"%u factory presets", facts.factory);
    if (user == 1)
        text += L", 1 user preset (editable)";
    else if (user > 1)
        text += Zelk::Strings::format(L", %u user presets (editable)", user);
    return text;
}

PresetsMenuState get_presets_menu_state(const PresetListFacts& facts, const std::vector<int>& selected)
{
    PresetsMenuState state;
    // Exactly one number inside the list is enough to apply a preset, factory presets included;
    // update and notes also need it to be editable.
    const bool one = selected.size() == 1 && selected.front() >= 0 && std::uint32_t(selected.front()) < facts.count;
    state.apply = one;
    state.update = one && facts.all_selected_editable(selected);
    state.notes = state.update;
    state.remove = can_delete_presets(facts, selected);
    return state;
}

bool can_delete_presets(const PresetListFacts& facts, const std::vector<int>& selected)
{
    // Number 0 needs its own test: in a user's filter factory is 0, so is_editable(0) holds.
    return !selected.empty() && facts.all_selected_editable(selected) &&
           std::find(selected.begin(), selected.end(), 0) == selected.end();
}

bool accepts_presets_drop(const PresetListFacts& facts, const std::vector<int>& selected, int drop_index, int drop_side)
{
    if (selected.empty() || !facts.all_selected_editable(selected))
        return false;
    if (drop_index < 0 || std::uint32_t(drop_index) >= facts.count)
        return false;
    if (facts.is_editable(drop_index))
        return true;
    const bool last = std::uint32_t(drop_index) + 1 == facts.count;
    // With 6 presets and 4 of them factory, index 3 accepts side 2 only, because index 4 is
    // editable; index 2 is refused on both sides.
    return !last && facts.is_editable(drop_index + 1) && drop_side == 2;
}

std::vector<std::uint32_t> invert_presets_order(const std::vector<std::uint32_t>& order)
{
    std::vector<std::uint32_t> inverse(order.size(), 0);
    std::vector<bool> seen(order.size(), false);
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        const std::uint32_t number = order[position];
        // As many numbers as there are places, all in range and none repeated, must include every
        // number. The order 2, 0, 1 gives the inverse 1, 2, 0.
        if (number >= order.size() || seen[number])
            throw Zelk::ArgumentError(L"Invalid presets order.");
        seen[number] = true;
        inverse[number] = static_cast<std::uint32_t>(position);
    }
    return inverse;
}

std::vector<std::uint32_t> check_presets_deletion(const PresetListFacts& facts,
                                                  const std::vector<std::int32_t>& indexes)
{
    if (indexes.empty())
        throw Zelk::ArgumentError(L"Empty presets indexes are not allowed in delele presets method.");
    std::vector<std::int32_t> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // After sorting, the first and last numbers bound all the others, so two comparisons check the
    // range.
    if (sorted.front() < 0 || std::uint32_t(sorted.back()) >= facts.count)
        throw Zelk::StateError(
            L"Unable to delete presets because of invalid indexes in the presets list is out of bounds.");
    // Checked from the largest number down, the order in which the presets are deleted.
    for (auto number = sorted.rbegin(); number != sorted.rend(); ++number)
    {
        // Zero comes last in this walk: numbers 0 and 1 in a list with 3 factory presets fail on 1
        // as not editable.
        if (*number == 0)
            throw Zelk::StateError(L"Unable to delete default factory preset.");
        if (!facts.is_editable(*number))
            throw Zelk::StateError(L"Unable to delete not editable preset.");
    }
    return std::vector<std::uint32_t>(sorted.begin(), sorted.end());
}

std::wstring clean_preset_notes(const std::wstring& notes)
{
    std::wstring text;
    text.reserve(notes.size());
    for (const wchar_t character : notes)
    {
        // A carriage return and line feed pair thus becomes a single blank.
        if (character == L'\n')
            text += L' ';
        else if (character != L'\r')
            text += character;
    }
    return text;
}

} // namespace PVN
