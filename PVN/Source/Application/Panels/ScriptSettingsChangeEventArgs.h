// What the component settings panel raises when the user changed a script component's settings: the
// component and its settings before and after.
#pragma once

#include "PVNLib/Graph/ScriptSettings.h"

#include "Zelk_Core/Events.h"

namespace PVNLib
{
class FilterItem;
}

namespace PVN
{

struct ScriptSettingsChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    ScriptSettingsChangeEventArgs(PVNLib::FilterItem* item, const PVNLib::ScriptSettings& before,
                                  const PVNLib::ScriptSettings& after)
        : item(item), old_settings(before), new_settings(after)
    {
    }

    PVNLib::FilterItem* item;
    PVNLib::ScriptSettings old_settings;
    PVNLib::ScriptSettings new_settings;
};

} // namespace PVN
