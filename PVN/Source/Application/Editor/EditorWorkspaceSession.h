// What the filter editor's workspace events ask of the window beyond its operations: the reporting of a handler's
// failure, whether a filter is open, the preview's root and lock, the thumbnails' copy and rendering, whether
// rendering is held, and the menu bar's items. The form implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorWindow.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Controls
{
class MenuItem;
}

namespace PVNLib
{
class FilterComponent;
}

namespace PVN
{

class EditorWorkspaceSession : public EditorWindow
{
public:
    virtual ~EditorWorkspaceSession() = default;
    // A filter is open in the window (an edit session runs).
    virtual bool is_editing() const = 0;
    // StateError without a preview root.
    virtual const std::wstring& preview_root_name() const = 0;
    // The preview is locked on the component of that name.
    virtual bool is_preview_locked_on(const std::wstring& name) const = 0;
    // Empty unlocks.
    virtual void lock_preview(const std::wstring& name) = 0;
    // The component of that name in the thumbnails' copy; null when it has none.
    virtual PVNLib::FilterComponent* find_thumbnails_component(const std::wstring& name) = 0;
    // The thumbnails stop rendering when they render into a storage.
    virtual void stop_thumbnails_rendering() = 0;
    // An allow_rendering(false) is not yet matched.
    virtual bool is_rendering_suspended() const = 0;
    // The group buttons and "Select Filter Controls" follow the selection and the group shown.
    virtual void update_group_commands() = 0;
    // The component settings panel shows the values of its item again (full: its rows built anew); while the
    // form's updates are locked the refresh waits for their release.
    virtual void refresh_component_settings(bool full) = 0;
};

} // namespace PVN
