// Posted by the filter editor when the component settings panel's rows no longer fit its item, or when a change
// asks for them anew (full): the rows are built anew on a later pass of the window's environment, outside the
// event of the panel control that caused the change, and only while the panel still shows the same item.
#pragma once

#include "Zelk_Core/Environment.h"

namespace PVNLib
{
class FilterItem;
}

namespace PVN
{

class FilterEditorForm;

class ComponentSettingsRebuildEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ComponentSettingsRebuildEvent)
public:
    ComponentSettingsRebuildEvent(const FilterEditorForm* form, const PVNLib::FilterItem* shown, bool all)
        : editor(form), item(shown), full(all)
    {
    }
    ComponentSettingsRebuildEvent(const ComponentSettingsRebuildEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), editor(other.editor), item(other.item), full(other.full)
    {
    }
    // The editor that posted it and the item its panel showed then; compared only, never followed.
    const FilterEditorForm* editor;
    const PVNLib::FilterItem* item;
    // The rows are built anew even where they still fit.
    bool full;
};

} // namespace PVN
