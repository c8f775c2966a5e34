#include "Application/Editors/InputsOrderModel.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

InputGroups::Category category_of(const PVNLib::ConnectionPointDescriptor& input)
{
    return InputGroups::get_category(input.get_type(), input.get_flags());
}

std::vector<InputGroups::Category> categories_of(const InputsOrderModel::Inputs& inputs)
{
    std::vector<InputGroups::Category> categories;
    categories.reserve(inputs.size());
    for (const PVNLib::ConnectionPointDescriptor& input : inputs)
        categories.push_back(category_of(input));
    return categories;
}

std::vector<InputGroups::InputKind> kinds_of(const InputsOrderModel::Inputs& inputs)
{
    std::vector<InputGroups::InputKind> kinds;
    kinds.reserve(inputs.size());
    for (const PVNLib::ConnectionPointDescriptor& input : inputs)
        kinds.push_back({input.get_type(), input.get_flags()});
    return kinds;
}

} // namespace

void InputsOrderModel::insert_input(Inputs& inputs, const PVNLib::ConnectionPointDescriptor& input)
{
    InputGroups::check_supported(input.get_type());
    const std::size_t position =
        InputGroups::get_insert_position(kinds_of(inputs), category_of(input), input.get_type(), input.get_flags());
    inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(position), input);
}

bool InputsOrderModel::compare_automatic_order(const PVNLib::ConnectionPointDescriptor& a,
                                               const PVNLib::ConnectionPointDescriptor& b)
{
    if (a.get_type() != b.get_type())
        return InputGroups::get_type_rank(a.get_type()) < InputGroups::get_type_rank(b.get_type());
    if (a.get_type() == PVNLib::CONNECTION_POINT_GRAYSCALE)
    {
        const bool a_map = (a.get_flags() & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0;
        const bool b_map = (b.get_flags() & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0;
        if (a_map != b_map)
            return a_map;
    }
    return a.get_caption() < b.get_caption();
}

void InputsOrderModel::load(const PVNLib::CustomClassDefinition& definition)
{
    Inputs inputs;
    for (const PVNLib::ConnectionPointDescriptor& input : definition.get_interface_description())
        insert_input(inputs, input);
    Inputs sorted = inputs;
    std::stable_sort(sorted.begin(), sorted.end(), compare_automatic_order);
    m_automatic = sorted == inputs;
    m_inputs = std::move(inputs);
}

std::vector<InputGroups::Category> InputsOrderModel::get_categories() const
{
    return categories_of(m_inputs);
}

std::int32_t InputsOrderModel::set_automatic(bool automatic, std::int32_t selected)
{
    if (automatic == m_automatic)
        return selected;
    m_automatic = automatic;
    if (!automatic || m_inputs.empty())
        return selected;
    const std::size_t remembered =
        selected >= 0 && static_cast<std::size_t>(selected) < m_inputs.size() ? static_cast<std::size_t>(selected) : 0;
    const PVNLib::ConnectionPointDescriptor input = m_inputs[remembered];
    // Which of equal inputs was chosen: the stable sort keeps equal inputs in their order, so the n-th equal one
    // stays the n-th.
    const auto equal_before =
        std::count(m_inputs.begin(), m_inputs.begin() + static_cast<std::ptrdiff_t>(remembered), input);
    std::stable_sort(m_inputs.begin(), m_inputs.end(), compare_automatic_order);
    auto found = std::find(m_inputs.begin(), m_inputs.end(), input);
    for (auto skip = equal_before; skip > 0 && found != m_inputs.end(); --skip)
        found = std::find(found + 1, m_inputs.end(), input);
    if (found == m_inputs.end())
        throw Zelk::LogicError(L"Cannot find new item in Inputs storage");
    return static_cast<std::int32_t>(found - m_inputs.begin());
}

std::int32_t InputsOrderModel::move(std::int32_t position, InputGroups::Move move)
{
    const std::int32_t target = InputGroups::get_move_target(get_categories(), position, move);
    if (target < 0)
        return -1;
    if (move == InputGroups::MOVE_UP || move == InputGroups::MOVE_DOWN)
        swap_inputs(position, target);
    else
        move_input(position, target);
    m_automatic = false;
    return target;
}

std::unique_ptr<PVNLib::CustomClassDefinition> InputsOrderModel::make_definition(
    const PVNLib::CustomClassDefinition& definition) const
{
    const PVNLib::ComponentInterfaceDescription& old_description = definition.get_interface_description();
    PVNLib::ComponentInterfaceDescription description;
    for (const PVNLib::ConnectionPointDescriptor& input : m_inputs)
        description.add_descriptor(old_description.get_descriptor(input.get_name()));
    for (const auto& [kind, name] : old_description.get_default_connections())
        description.set_default_connection(name, kind);
    auto result = std::make_unique<PVNLib::CustomClassDefinition>(
        definition.get_class_name(), definition.get_base_class_name(), definition.get_class_info(), description,
        definition.get_display_name());
    // A group class keeps what it is made of: the editor replaces the class by the result as a whole.
    if (definition.get_group_descriptor() != nullptr)
        result->set_group_descriptor(std::make_unique<PVNLib::GroupDescriptor>(*definition.get_group_descriptor()));
    return result;
}

} // namespace PVN
