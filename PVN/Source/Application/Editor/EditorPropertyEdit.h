// The form's state of a property edit under way: the snapshot of the edited items taken when it began, absent
// outside an edit.
#pragma once

#include "Application/Editor/PropertyChangeCommand.h"

#include <optional>

namespace PVN
{

struct EditorPropertyEdit
{
    std::optional<InitialProperties> initial;
};

} // namespace PVN
