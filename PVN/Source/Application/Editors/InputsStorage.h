// The inputs the input editor edits, in the order they will be stored: always grouped (map inputs, numeric
// inputs, curves). The editor form inserts, loads and sorts them; the storage finds, moves, removes and writes
// them out.
#pragma once

#include "Application/Editors/InputItem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PVNLib
{
class ComponentInterfaceDescription;
class ConnectionPointDescriptor;
} // namespace PVNLib

namespace PVN
{

class InputsStorage
{
public:
    using InputItem = InputEditorFormHelpers::InputItem;
    using Items = std::vector<InputItem>;

    // The number of inputs a component may have.
    static constexpr std::size_t MAX_INPUTS = 100;

    const Items& get_items() const { return m_items; }
    Items& get_items() { return m_items; }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const InputItem& at(std::int32_t position) const { return m_items.at(static_cast<std::size_t>(position)); }
    InputItem& at(std::int32_t position) { return m_items.at(static_cast<std::size_t>(position)); }

    void remove_item(std::int32_t position);
    void clear() { m_items.clear(); }

    // The first item equal to the copy; LogicError "Cannot find new item in Inputs storage" when none is.
    std::int32_t find_item(const InputItem& item) const;

    // The categories of the items in order, for the group bands and the moves.
    std::vector<InputGroups::Category> get_categories() const;
    // The type and flags of the items in order, for the grouped insertion.
    std::vector<InputGroups::InputKind> get_kinds() const;
    // The position a move inside the group takes the item at position to; -1 when it cannot move.
    std::int32_t get_move_target(std::int32_t position, InputGroups::Move move) const;
    void swap_items(std::int32_t from, std::int32_t to) { InputGroups::swap_elements(m_items, from, to); }
    void move_item_to(std::int32_t from, std::int32_t to) { InputGroups::move_element(m_items, from, to); }

    bool all_valid() const;

    // The inputs as stored: name, caption, type and flags, option words 0; an integer slider with its 32-bit
    // range and a slider with its real range.
    PVNLib::ComponentInterfaceDescription make_interface_description() const;

private:
    Items m_items;
};

} // namespace PVN
