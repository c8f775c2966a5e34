/*
 * Writes stored input values back to one component, the after list on redo and the before list on
 * undo. Both go through apply, which compares each stored value with the one the input has now and
 * writes only those that differ.
 */
#include "Application/Actions/Workspace/InputValuesAction.h"

#include "Application/Workspace/FilterEditorOperations.h"

#include <utility>

namespace PVN
{

InputValuesAction::InputValuesAction(FilterEditorOperations* form, const std::wstring& component,
                                     std::vector<PVNLib::Property> before, std::vector<PVNLib::Property> after,
                                     State state)
    : m_form(form), m_component(component), m_before(std::move(before)), m_after(std::move(after))
{
    set_state(state);
}

bool InputValuesAction::redo()
{
    return run_step(true, [&] {
        apply(m_after);
        return true;
    });
}

bool InputValuesAction::undo()
{
    return run_step(false, [&] {
        apply(m_before);
        return true;
    });
}

void InputValuesAction::apply(const std::vector<PVNLib::Property>& values)
{
    // The set has one element, the empty group name, so the writes are aimed at the top level.
    const FilterEditorOperations::GroupSet top{std::wstring()};
    for (const PVNLib::Property& value : values)
    {
        // An input may have gone since the lists were taken; its value is passed over and the rest
        // are still written.
        if (value.is_read_only() || !m_form->has_connection_point(m_component, value.get_name()))
            continue;
        const std::unique_ptr<PVNLib::Property> now = m_form->get_connection_point_property(
            m_component, value.get_name(), value.get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY);
        // An input for which no property comes back is left alone too.
        if (now && !now->equals(value))
            m_form->set_connection_point_property(m_component, value.get_name(), value, false, false, &top);
    }
}

} // namespace PVN
