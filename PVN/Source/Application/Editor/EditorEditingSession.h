// What the filter editor's editing asks of the window beyond its operations and selection queries: the reporting
// of a handler's failure, the window and its menu's commands (item, shortcut, whether offered and allowed now,
// run), whether a filter is open, the filter and its copies, the component settings and presets panels, the
// preview's lock, the snapshots of components, the non-seamless notices and the settings controls' refresh.
// The form implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace Controls
{
class Form;
class MenuItem;
} // namespace Controls

namespace PVNLib
{
class FilterComponent;
class FilterInfo;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class ComponentSettings;
class ComponentSnapshotsList;
class EditorPreviewRenderingStorage;
class FilterPresetsPanel;

class EditorEditingSession : public EditorWindow
{
public:
    virtual ~EditorEditingSession() = default;
    virtual void run_command(Controls::MenuItem& item) = 0;
    // The shortcut of the window's command of that identifier (empty for none); whether the command is offered,
    // and whether it is offered and its rule allows it now.
    virtual const wchar_t* command_shortcut(std::uint32_t id) const = 0;
    virtual bool is_command_offered(std::uint32_t id) const = 0;
    virtual bool is_command_allowed(std::uint32_t id) = 0;
    // A filter is open in the window (an edit session runs).
    virtual bool is_editing() const = 0;
    // The filter the window edits, its copies and the preview's storage; null outside an edit session.
    virtual PVNLib::FilterInfo* get_filter_info() const = 0;
    virtual PVNLib::RenderingManager* get_preview_manager() const = 0;
    virtual EditorPreviewRenderingStorage* get_preview_storage() const = 0;
    virtual PVNLib::RenderingManager* get_thumbnails_manager() const = 0;
    // Null before the side panels are built.
    virtual ComponentSettings* component_settings() const = 0;
    virtual FilterPresetsPanel* presets_panel() const = 0;
    // Empty unlocks.
    virtual void lock_preview(const std::wstring& name) = 0;
    // The components of one group with everything inside the groups among them; the selection but its root.
    virtual std::unique_ptr<ComponentSnapshotsList> make_snapshot(const std::set<std::wstring>& components,
                                                                  bool flag) = 0;
    virtual std::unique_ptr<ComponentSnapshotsList> make_selection_snapshot(bool flag) = 0;
    virtual void show_non_seamless_notification(const PVNLib::FilterComponent& component) = 0;
    virtual void show_non_seamless_warning() = 0;
    virtual void refresh_settings_controls() = 0;
};

} // namespace PVN
