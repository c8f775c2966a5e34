// The component manager's methods that take a filter's information or one of its presets: the captions of the
// controls in the information's order, and a preset brought in step with the controls of the filter.
#include "PVNLib/Graph/ComponentManager.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

// Joins the captions of the controls separately for each language, one caption to a line. A
// control without a text in some language adds no line there, so the languages can differ in their
// number of lines.
Zelk::LocalizedString ComponentManager::get_controls_text(const FilterInfo& info) const
{
    std::vector<std::wstring> names = info.get_controls_order();
    // The stored order goes in as a starting point, and the list is then walked as this call
    // leaves it.
    get_controls_order(names, info.is_controls_order_automatic());
    Zelk::LocalizedString text;
    for (const std::wstring& name : names)
    {
        FilterComponent* component = find_component(name);
        if (component == nullptr)
            throw Zelk::RuntimeError(format(L"Control component %ls not found in component manageger", name.c_str()));
        const ControlComponent* control = Zelk::checked_cast<ControlComponent>(component);
        const Zelk::LocalizedString caption = ControlComponent::get_name_property(*control).get_localized_string();
        for (const auto& [language, value] : caption.get_values())
        {
            std::wstring lines = text.get_exact_value(language);
            // The line break goes in front of the second and later captions, so "Size" and "Angle"
            // give "Size\nAngle" with no break at the end.
            if (!lines.empty())
                lines += L"\n";
            lines += value;
            text.set_value(lines, language);
        }
    }
    return text;
}

void ComponentManager::update_preset(Preset& preset)
{
    // The work is done on a copy that the preset receives in the last step, so an exception on the
    // way leaves the preset as it was.
    auto updated = std::make_unique<DataItem>(preset.get_controls());
    // Controls are struck from this map as the preset's entries name them; those left after the
    // loop are the ones the preset lacks.
    std::map<std::wstring, ControlComponent*> connected;
    for (ControlComponent* control : collect_connected_controls())
        connected.emplace(control->get_name(), control);
    std::map<std::wstring, ControlComponent*> all;
    for (const auto& entry : m_components)
        if (auto* control = dynamic_cast<ControlComponent*>(entry.second))
            all.emplace(entry.first, control);

    // The ids are collected beforehand because the loop below removes items from the list they
    // come from.
    std::vector<std::wstring> ids;
    for (const DataItem& entry : updated->get_items())
        ids.push_back(entry.get_parameter(L"id").get_id());
    DataParameter id_parameter(TYPE_ID, L"id");
    for (const std::wstring& id : ids)
    {
        id_parameter.set_id(id);
        DataItem& entry = updated->get_item_with_parameter(id_parameter);
        auto listed = connected.find(id);
        if (listed != connected.end())
        {
            listed->second->on_control_listed(entry);
            connected.erase(listed);
            continue;
        }
        // A control that exists but is not connected keeps its entry, so its values are still
        // there when it is connected again. An entry is dropped when no control bears its id.
        auto other = all.find(id);
        if (other != all.end())
            other->second->on_control_listed(entry);
        else
            updated->remove_item(entry);
    }
    // Connected controls the preset does not know yet join with their current values.
    for (const auto& entry : connected)
        store_control_preset(*updated, *entry.second);
    preset.set_controls(std::move(updated));
}

} // namespace PVNLib
