// The component the editor's preview is locked to (empty: not locked), before and after a change.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <string>

namespace PVN
{

namespace ValueSetters
{

inline void locked_preview(FilterEditorOperations& form, const std::wstring& component)
{
    if (component.empty())
        form.unlock_preview();
    else
        form.lock_preview(component, false);
}

} // namespace ValueSetters

using LockPreviewAction = ValueChangeAction<std::wstring, &ValueSetters::locked_preview>;

} // namespace PVN
