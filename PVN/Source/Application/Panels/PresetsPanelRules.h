// The presets panel's rules that need no window: the summary line, which menu items a selection enables, which
// drops of a dragged selection are accepted, the inverse of an order, and the checks of a deletion, all over
// the facts of the filter's preset list (its preset count and how many leading presets are factory presets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{
class FilterInfo;
}

namespace PVN
{

struct PresetListFacts
{
    std::uint32_t count = 0;
    // The leading presets that are not editable (a library filter's own presets); 0 for a user's filter.
    std::uint32_t factory = 0;

    static PresetListFacts of(const PVNLib::FilterInfo& filter);
    bool all_editable() const { return factory == 0; }
    bool is_editable(std::int64_t number) const { return number >= factory && number < count; }
    // Every selected number is in the list and editable.
    bool all_selected_editable(const std::vector<int>& selected) const;
};

// "3 presets (editable)", "5 factory presets, 1 user preset (editable)" ...
std::wstring make_presets_summary(const PresetListFacts& facts);

struct PresetsMenuState
{
    bool apply = false;
    bool update = false;
    bool notes = false;
    bool remove = false;
};

PresetsMenuState get_presets_menu_state(const PresetListFacts& facts, const std::vector<int>& selected);

// Whether the selection may be deleted: not empty, every preset editable and not the default preset.
bool can_delete_presets(const PresetListFacts& facts, const std::vector<int>& selected);

// Whether a drop of the selection at the drop index (side 1 before it, 2 after it) is accepted: every selected
// preset editable, and the target editable, or else the last factory preset with the drop after it, so that
// moved presets land at the start of the user presets and never among factory presets.
bool accepts_presets_drop(const PresetListFacts& facts, const std::vector<int>& selected, int drop_index,
                          int drop_side);

// The order that takes an arrangement made by `order` back: result[order[i]] == i. ArgumentError "Invalid
// presets order." unless the order holds every number below its size once.
std::vector<std::uint32_t> invert_presets_order(const std::vector<std::uint32_t>& order);

// The numbers of a deletion, ascending and each once, after every check has passed: ArgumentError "Empty presets
// indexes are not allowed in delele presets method." for none, StateError "Unable to delete presets because of
// invalid indexes in the presets list is out of bounds." for one outside the list, "Unable to delete default
// factory preset." for 0 and "Unable to delete not editable preset." for a factory preset.
std::vector<std::uint32_t> check_presets_deletion(const PresetListFacts& facts,
                                                  const std::vector<std::int32_t>& indexes);

// The notes as one line: line feeds as blanks, carriage returns removed.
std::wstring clean_preset_notes(const std::wstring& notes);

} // namespace PVN
