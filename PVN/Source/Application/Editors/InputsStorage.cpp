#include "Application/Editors/InputsStorage.h"

#include "Application/Editors/InputRules.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

void InputsStorage::remove_item(std::int32_t position)
{
    if (position < 0 || position >= static_cast<std::int64_t>(m_items.size()))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid input index %i in inputs validator.", position));
    m_items.erase(m_items.begin() + position);
}

std::int32_t InputsStorage::find_item(const InputItem& item) const
{
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found == m_items.end())
        throw Zelk::LogicError(L"Cannot find new item in Inputs storage");
    return static_cast<std::int32_t>(found - m_items.begin());
}

std::vector<InputGroups::InputKind> InputsStorage::get_kinds() const
{
    std::vector<InputGroups::InputKind> kinds;
    kinds.reserve(m_items.size());
    for (const InputItem& item : m_items)
        kinds.push_back({item.type, item.flags});
    return kinds;
}

std::vector<InputGroups::Category> InputsStorage::get_categories() const
{
    std::vector<InputGroups::Category> categories;
    categories.reserve(m_items.size());
    for (const InputItem& item : m_items)
        categories.push_back(item.get_category());
    return categories;
}

std::int32_t InputsStorage::get_move_target(std::int32_t position, InputGroups::Move move) const
{
    return InputGroups::get_move_target(get_categories(), position, move);
}

bool InputsStorage::all_valid() const
{
    return std::all_of(m_items.begin(), m_items.end(), [](const InputItem& item) { return item.m_is_valid; });
}

PVNLib::ComponentInterfaceDescription InputsStorage::make_interface_description() const
{
    PVNLib::ComponentInterfaceDescription description;
    for (const InputItem& item : m_items)
    {
        PVNLib::ConnectionPointDescriptor& descriptor =
            description.add_connection_point(item.name, item.caption, item.type, item.flags, 0, 0);
        // An input stored without its range (both bounds 0) is handed back without one: the descriptor refuses
        // an empty range, and an input the user edited always has a valid one.
        if (item.is_integer_slider() && (item.minimum != 0 || item.maximum != 0))
            descriptor.set_unsigned_range(item.minimum, item.maximum);
        else if (item.is_slider() && (item.double_minimum != 0.0 || item.double_maximum != 0.0))
            descriptor.set_double_range(item.double_minimum, item.double_maximum);
    }
    return description;
}

} // namespace PVN
