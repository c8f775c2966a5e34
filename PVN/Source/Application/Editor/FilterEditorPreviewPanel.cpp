// The filter editor's side area and preview as they follow the workspace selection: the selected item's settings
// (or a notice for none or several, the side tabs for the root's box), the help link that names what is shown,
// the preview set up for the kind of item (a map renders, a curve draws, a control or a connection explains
// itself) and the grouping buttons' states.
#include "Application/Editor/EditorPreviewArea.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorImageProgress.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorMirrorSet.h"
#include "Application/Editor/EditorPreviewCommands.h"
#include "Application/Editor/EditorPreviewSession.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/FilterItemInfo.h"
#include "Application/Editor/EditorGrouping.h"
#include "Application/Editor/FilterEditorMenuIds.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Panels/ComponentSettings.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/GroupRootComponents.h"
#include "PVNLib/Graph/ImageSizeComponents.h"
#include "PVNLib/Graph/PixelPositionComponents.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

using Zelk::Strings::format;

// The values index the setups table in update_preview_panel, and their order counts: the kinds
// from KIND_VALUE up are the ones that force the preview visible. A new kind needs a row at the
// same position in that table.
enum PanelKind : int
{
    KIND_NOTHING = 0,
    KIND_MAP = 1,
    KIND_CURVE = 2,
    KIND_SEVERAL = 3,
    KIND_VALUE = 4,
    KIND_REMAPPER = 5,
    KIND_WARNING = 6,
    KIND_NOTE = 7,
};

// The null test comes first, then the connection point, which has to be settled before the
// component check because anything that is not a FilterComponent throws there. For a point the
// area decides: 0 is the point itself and gives KIND_REMAPPER, another area is one of its info
// boxes and gives KIND_WARNING.
int panel_kind(bool several, PVNLib::FilterItem* item, std::int32_t area)
{
    if (item == nullptr)
        return several ? KIND_SEVERAL : KIND_NOTHING;
    if (dynamic_cast<PVNLib::ConnectionPoint*>(item) != nullptr)
        return area == 0 ? KIND_REMAPPER : KIND_WARNING;
    if (dynamic_cast<PVNLib::FilterComponent*>(item) == nullptr)
        throw Zelk::StateError(format(L"Unexpected filter item type %ls", Zelk::describe_object(item).c_str()));
    const std::uint32_t type = item->get_class_info().get_class_type();
    switch (type)
    {
    case PVNLib::CLASS_TYPE_MAP:
        return KIND_MAP;
    case PVNLib::CLASS_TYPE_CURVE:
        return KIND_CURVE;
    case PVNLib::CLASS_TYPE_VALUE:
        return KIND_VALUE;
    case PVNLib::CLASS_TYPE_NON_RENDERABLE:
        return KIND_NOTE;
    default:
        throw Zelk::LogicError(format(L"Unexpected component type = %d", static_cast<int>(type)));
    }
}

// The name of the point's type ("Color", "Number", ...).
std::wstring type_caption(const PVNLib::ConnectionPoint& point)
{
    // An unregistered type gives an empty caption, not an exception, so the warning built from it
    // still appears, only without the type's name.
    const auto* registration = PVNLib::ConnectionPointRegistry::find_type(static_cast<std::int32_t>(point.get_type()));
    return registration != nullptr ? registration->name : std::wstring();
}

// Builds the message only; the callers throw it. Both the warning texts and the remapper panel use
// it, so the wording stays the same.
std::wstring uncontrolled(const PVNLib::ConnectionPoint& point)
{
    return format(L"Cannot show the preview for uncontrolled connection point '%ls'(%ls)", point.get_name().c_str(),
                  Zelk::describe_object(&point).c_str());
}

// The text of a connection warning of the type.
std::wstring warning_text(const PVNLib::ConnectionPoint& point, std::uint32_t type)
{
    // These texts are read from properties of the point itself, so different points can word the
    // same kind of warning differently.
    const auto property_text = [&](const wchar_t* name) { return point.get_property(name, 1).get_string(); };
    switch (type)
    {
    case Controls::INFO_NONE:
        throw Zelk::RuntimeError(
            format(L"Unknown warning type for filter item '%ls'.", Zelk::describe_object(&point).c_str()));
    case Controls::INFO_CONTROL_CLASS_WARNING:
        // This test has to precede get_source_control_component below, which needs a control
        // feeding the point.
        if (!point.is_controlled())
            throw Zelk::StateError(uncontrolled(point));
        return format(L"%ls control + %ls input = Bad idea",
                      point.get_source_control_component().get_class_info().get_display_name().c_str(),
                      type_caption(point).c_str());
    case Controls::INFO_RANGE_WARNING:
        if (!point.is_controlled())
            throw Zelk::StateError(uncontrolled(point));
        return L"Incoming value range is too high, clipping may occur.";
    case Controls::INFO_DIRECT_SLAVE_WARNING:
        return property_text(L"DirectSlaveConnectWarning");
    case Controls::INFO_MISSING_REQUIRED_SLAVE_WARNING:
        return property_text(L"MissingRequiredSlaveWarning");
    case Controls::INFO_METADATA_SUPPRESSORS_WARNING:
        return property_text(L"MetadataSuppressorsWarning");
    case Controls::INFO_PARTICLE_ADAPTER_WARNING:
        return L"Particle Adapter is useless here. Remove it.";
    case Controls::INFO_CROPPED_PARTICLE_WARNING:
        return L"Particle cropping may occur! Use Particle Adapter.";
    case Controls::INFO_SLAVE_IN_ACCUMULATED_WARNING:
        return property_text(L"SlaveInAccumulatedWarning");
    default:
        throw Zelk::ArgumentError(format(L"Invalid info area type value = %d", static_cast<int>(type)));
    }
}

} // namespace

// Keeps the order of the workspace's selection state and drops entries that are unselected or have
// no item. The callers can therefore use front().item without a null test once they know that the
// list is not empty.
std::vector<EditorPreviewArea::SelectedItem> EditorPreviewArea::get_selected_items() const
{
    std::vector<SelectedItem> selected;
    for (const Controls::FilterEditor::SelectionEntry& entry : m_controls.workspace->get_selection_state())
        if (entry.selected && entry.item != nullptr)
            selected.push_back({entry.item, entry.area});
    return selected;
}

// Brings the side area in line with the selection. Anything but exactly one item takes the early
// branch with a notice; a single item goes on to settings, help text, preview panel and finally
// the rendered component. If the update lock refuses the request, nothing is touched.
void EditorPreviewArea::update_properties_panel()
{
    if (!m_update_lock.request(EditorUpdateLock::PROPERTIES))
        return;
    // The panel is shown anew: a held-back refresh of its values has nothing left to do.
    m_update_lock.cancel(EditorUpdateLock::COMPONENT_SETTINGS);
    const std::vector<SelectedItem> selected = get_selected_items();
    // A locked preview keeps its picture whatever is selected, so this flag guards the stopping of
    // rendering, the panel setup and the marking of the old picture below.
    const bool locked = m_session.get_preview_storage() && m_session.get_preview_storage()->is_locked();
    Controls::Label& caption = *m_parts.settings_caption;
    if (selected.size() != 1)
    {
        if (!locked && m_session.get_preview_manager() && m_session.get_preview_manager()->has_rendering_storage())
        {
            // Must be read before stop_rendering. It remembers that a picture was left unfinished,
            // so that set_preview_component restarts it even when the same component is selected
            // again and the root has not changed.
            m_preview_interrupted = !m_session.get_preview_manager()->is_rendering_complete();
            m_session.get_preview_manager()->stop_rendering();
            m_session.get_preview_storage()->clear_queue();
        }
        // With two items selected this passes true and gives KIND_SEVERAL; with none it passes
        // false and gives KIND_NOTHING.
        if (!locked)
            update_preview_panel(selected.size() > 1, nullptr, 0);
        show_filter_panel(false);
        update_group_commands();
        m_session.component_settings()->show_filter_item(nullptr, false, 0);
        caption.set_text(selected.empty()
                             ? L"No items are selected. Select an item to view its properties."
                             : L"Multiple items are selected. Select a single item to view its properties.");
        caption.set_visible(true);
        m_session.component_settings()->set_help_text(L"");
        m_controls.properties_page->invalidate();
        return;
    }
    PVNLib::FilterItem& item = *selected.front().item;
    const std::int32_t area = selected.front().area;
    // Area 0 is the item itself and has no info kind, so the workspace is asked only for the other
    // areas.
    const std::uint32_t type =
        area == 0 ? 0 : m_controls.workspace->get_info_area_kind(item, static_cast<std::uint32_t>(area));
    caption.set_visible(false);
    m_session.component_settings()->show_filter_item(&item, area != 0, type);
    // Only area 1 of the root opens the side tabs. Selecting the root itself, with area 0, shows
    // its ordinary settings page.
    const bool root_box = dynamic_cast<PVNLib::RootComponent*>(&item) != nullptr && area == 1;
    show_filter_panel(root_box);
    update_group_commands();

    auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(&item);
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item);
    // From here on exactly one of the two pointers can be relied on: if component is null, the
    // item is a connection point.
    if (point == nullptr && component == nullptr)
        throw Zelk::TypeCastError(format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));
    // Only a component with a picture or curve of its own can be what the preview shows (a control has none).
    const bool renders = component != nullptr && dynamic_cast<PVNLib::RenderableComponent*>(component) != nullptr &&
                         component->has_samplable_source();
    // Another component takes the preview: the old one's tiled picture goes, the new one tiles as its settings say.
    if (component != nullptr && dynamic_cast<PVNLib::NonRenderableComponent*>(component) == nullptr)
    {
        // The preview renders its own copy: the components are matched by name.
        const PVNLib::RenderableComponent* shown =
            m_session.get_preview_storage() ? m_session.get_preview_storage()->get_root_component() : nullptr;
        // Having no root yet counts as a change. When the names match, the picture on show already
        // belongs to this component and is left unmarked.
        if (!locked && (shown == nullptr || shown->get_name() != component->get_name()))
            m_session.mark_preview_image();
        update_preview_tiling();
    }
    const std::wstring help = properties_help_text(item, area, type);
    // An empty help text for an info area leaves the link as it was; for the item itself the
    // result is set even if empty.
    if (!help.empty() || area == 0)
        m_session.component_settings()->set_help_text(help);
    if (!locked)
        update_preview_panel(false, &item, area);
    // Runs for a locked preview too, since set_preview_component has its own branch for the lock.
    // It follows the panel setup, so the preview is already in the right mode when rendering
    // starts.
    if (renders)
        set_preview_component(component->get_name());
    m_controls.properties_page->invalidate();
}

// The class is tested before the area, so the order of the branches matters: samplable components
// and controls are answered first, and only what remains is judged by its area and info kind. For
// example, a samplable group with type 3 gives "Help: Instances", while a connection point with
// area 1 and type 3 gives "Help: Groups".
std::wstring EditorPreviewArea::properties_help_text(PVNLib::FilterItem& item, std::int32_t area, std::uint32_t type)
{
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item);
    const bool point = dynamic_cast<PVNLib::ConnectionPoint*>(&item) != nullptr;
    const bool group = component != nullptr && component->is_a_group();
    // A connection point has no class: only a component's help names one.
    const auto class_help = [&item] {
        return format(L"Help: %ls Component", item.get_class_info().get_display_name().c_str());
    };
    if (dynamic_cast<PVNLib::SamplableComponent*>(&item) != nullptr)
    {
        // A samplable component that is not a group names its class whatever the area. For a
        // group, each type other than 2 and 3 falls to "Help: Groups", including the 0 passed for
        // the item itself.
        if (!group)
            return class_help();
        return type == 3 ? L"Help: Instances" : type == 2 ? L"Help: Connection Warnings" : L"Help: Groups";
    }
    if (dynamic_cast<PVNLib::ControlComponent*>(&item) != nullptr)
        return class_help();
    if (area != 0)
    {
        if (!group && !point)
            return std::wstring();
        // Both ends belong to the range: 4 and 11 lead to the warnings' help, while 12 reaches the
        // empty text at the end of this block.
        if (type >= 4 && type <= 11)
            return L"Help: Connection Warnings";
        if (type == 2 || type == 3)
            return L"Help: Groups";
        if (type == 1)
            throw Zelk::ArgumentError(format(L"Invalid info area type value = %d", 1));
        if (type == 0)
            throw Zelk::RuntimeError(
                format(L"Unknown warning type for filter item '%ls'.", Zelk::describe_object(&item).c_str()));
        return std::wstring();
    }
    if (point || dynamic_cast<PVNLib::NonRenderableComponent*>(&item) != nullptr)
        return format(L"Help: %ls", item.get_display_name().c_str());
    throw Zelk::StateError(format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));
}

// Reduces the selection to one kind and sets tools, content and texts from it. The kind is worked
// out before begin_update, so an exception from panel_kind leaves no update open.
void EditorPreviewArea::update_preview_panel(bool several, PVNLib::FilterItem* item, std::int32_t area)
{
    const int kind = panel_kind(several, item, area);
    Controls::FilterPreview& preview = *m_controls.preview;
    const bool locked = m_session.get_preview_storage() && m_session.get_preview_storage()->is_locked();
    bool lock_enabled = false;
    preview.begin_update();
    try
    {
        const bool map = kind == KIND_MAP;
        m_parts.preview_tools->set_enabled(map);
        // At a zoom factor of 1 the picture is already at actual size, so the button would have
        // nothing to do.
        m_parts.actual_pixels->set_enabled(map && preview.get_zoom_factor() != 1);
        if (kind == KIND_MAP)
        {
            const auto selected = get_selected_items();
            // A map can be locked unless the first selected entry is the root's area 1, the box
            // that opens the side tabs. The root selected with area 0 can still be locked.
            lock_enabled =
                selected.empty() ||
                !(dynamic_cast<PVNLib::RootComponent*>(selected.front().item) != nullptr && selected.front().area == 1);
        }
        else
            lock_enabled = kind == KIND_CURVE;
        m_parts.lock_preview->set_enabled(lock_enabled);
        struct Setup
        {
            int content;
            int mode;
        };
        // One row per PanelKind, in the enum's order. KIND_CURVE is 2 and takes {1, 5};
        // KIND_VALUE, KIND_REMAPPER and KIND_WARNING are 4 to 6 and share {1, 3}.
        static constexpr Setup setups[] = {{0, 0}, {1, 0}, {1, 5}, {2, 0}, {1, 3}, {1, 3}, {1, 3}, {1, 6}};
        preview.set_content_state(setups[kind].content);
        preview.set_preview_mode(setups[kind].mode);
        // Copy Image copies a map's picture only: its rule reads the state just set.
        m_session.update_command_enabling(FilterEditorMenuIds::COPY_IMAGE);
        preview.set_interactive(map);
        const bool captioned = (kind == KIND_MAP || kind == KIND_CURVE) && locked && item != nullptr;
        // The item passed in gives the name here, so a locked preview's caption depends on the
        // caller handing over the item it is locked to.
        if (captioned)
            preview.set_message_text(format(L"Locked to %ls", item->get_class_info().get_display_name().c_str()));
        preview.set_message_visible(captioned);
        if (kind == KIND_VALUE)
            if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(item))
                show_control_info(*control);
        if (kind == KIND_REMAPPER)
        {
            // The reference cast cannot fail at this point: panel_kind gives KIND_REMAPPER only to
            // a ConnectionPoint.
            auto& point = dynamic_cast<PVNLib::ConnectionPoint&>(*item);
            if (!point.is_controlled())
                throw Zelk::StateError(uncontrolled(point));
            preview.set_title_and_body(L"Remapper",
                                       format(L"Specifies how the control component\naffects the %ls input.",
                                              point.get_display_name().c_str()));
        }
        if (kind == KIND_WARNING)
        {
            auto& point = dynamic_cast<PVNLib::ConnectionPoint&>(*item);
            // KIND_WARNING implies an area other than 0, so there is an info box to ask about; its
            // kind selects the text.
            const std::uint32_t type =
                m_controls.workspace->get_info_area_kind(point, static_cast<std::uint32_t>(area));
            preview.set_title_and_body(L"Connection Warning", warning_text(point, type));
        }
        // Covers kinds 4 to 7. For the lower kinds the visibility is left as it stands.
        if (kind >= KIND_VALUE)
            preview.set_visible(true);
    }
    catch (...)
    {
        // Balances begin_update before the exception goes on; otherwise the preview would stay in
        // its updating state.
        preview.end_update();
        throw;
    }
    preview.end_update();
    // The zoom items follow the panel once it is set up.
    m_preview_commands.update_preview_menu(kind == KIND_MAP);
    // Lock Preview in the View menu is enabled as the check box is.
    m_session.update_command_enabling(FilterEditorMenuIds::LOCK_PREVIEW);
}

void EditorPreviewArea::show_control_info(PVNLib::ControlComponent& control)
{
    // The connection is tested against the root map of the editor's copy, not the preview's, so it
    // reflects the graph being edited.
    PVNLib::ComponentManager& master = m_mirror.get_copy(EditorMirrorSet::EDITOR)->get_component_manager();
    const bool connected = control.is_connected_to(&master.get_root_map(), true);
    std::wstring text;
    if (connected)
    {
        // A control's name is a text per language; the current language's is shown.
        const PVNLib::Property property = control.get_property(L"Name", 0);
        // The property may also hold a plain string, so its type is checked before the matching
        // getter is called.
        const std::wstring name = property.get_type() == PVNLib::PROPERTY_LOCALIZED_STRING
                                      ? property.get_localized_string().get_value()
                                      : property.get_string();
        text = format(L"Adds %ls to Filter Controls.", name.empty() ? L"Untitled" : name.c_str());
    }
    else
        text = L"Not visible in Filter Controls \u2013 must be\nconnected to the Result subtree.";
    m_controls.preview->set_title_and_body(control.get_class_info().get_display_name(), text);
}

// The name is looked up in the preview's own graph, because the selected component belongs to
// another copy. A name not found there leaves the current root in place, and the map description
// is still refreshed.
void EditorPreviewArea::set_preview_component(const std::wstring& name)
{
    if (!m_session.get_preview_manager() || !m_session.get_preview_storage())
        return;
    PVNLib::FilterComponent* found = m_session.get_preview_manager()->get_component_manager().find_component(name);
    auto* component = dynamic_cast<PVNLib::RenderableComponent*>(found);
    // Separates two cases that both leave component null: a name that is absent is accepted, one
    // that belongs to a non-renderable component is an error.
    if (found != nullptr && component == nullptr)
        throw Zelk::LogicError(L"Non-renderable component cannot have a preview.");
    if (component != nullptr &&
        (component != m_session.get_preview_storage()->get_root_component() || m_preview_interrupted))
    {
        // Cleared once used, so selecting the same component again does not restart a picture that
        // is already under way or done.
        m_preview_interrupted = false;
        if (m_session.get_preview_storage()->is_locked())
            m_session.get_preview_storage()->set_root_component(component);
        else
        {
            // The order matters: the old rendering stops before its root is replaced, and the
            // channels are set on the new root before start_preview. While rendering is suspended,
            // that last call does nothing.
            if (m_session.get_preview_manager()->has_rendering_storage())
                m_session.get_preview_manager()->stop_rendering();
            m_session.get_preview_storage()->set_root_component(component);
            const EditorChannelsState channels = m_session.current_channels();
            m_session.set_preview_channels(channels.shown, channels.rendered);
            start_preview();
        }
    }
    m_session.show_map_description();
}

// One groupable entry is enough. The raw selection entries are passed on, so is_groupable_item
// decides for itself about unselected or empty ones.
bool EditorPreviewArea::has_groupable_selection() const
{
    for (const Controls::FilterEditor::SelectionEntry& entry : m_controls.workspace->get_selection_state())
        if (EditorGrouping::is_groupable_item(entry))
            return true;
    return false;
}

// Stricter than grouping: exactly one selected item, chosen by itself and not through one of its
// info boxes, and it must be a group. A connection point fails the cast and gives false.
bool EditorPreviewArea::can_ungroup() const
{
    const std::vector<SelectedItem> selected = get_selected_items();
    if (selected.size() != 1 || selected.front().area != 0)
        return false;
    auto* component = dynamic_cast<PVNLib::FilterComponent*>(selected.front().item);
    return component != nullptr && component->is_a_group();
}

// The side tabs and the properties page take turns: showing one hides the other, so they are
// switched only together.
void EditorPreviewArea::show_filter_panel(bool show)
{
    m_parts.tab_area->set_visible(show);
    m_controls.properties_page->set_visible(!show);
    m_session.update_command_enabling(FilterEditorMenuIds::SELECT_FILTER_CONTROLS);
}

// Reads the selection afresh, so it has to run after each selection change.
// update_properties_panel calls it after show_filter_panel, when the page that the menu item
// depends on is already set.
void EditorPreviewArea::update_group_commands()
{
    m_parts.group->set_enabled(has_groupable_selection());
    m_parts.ungroup->set_enabled(can_ungroup());
    // "Select Filter Controls" follows the group shown, and the side tabs for its plain-letter key, which the
    // menu bar runs whenever the item is enabled.
    m_session.update_command_enabling(FilterEditorMenuIds::SELECT_FILTER_CONTROLS);
}

} // namespace PVN
