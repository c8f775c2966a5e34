// The component settings panel's requests beside its value editors: a script's or group's class edited in the
// input editor, a script's settings, the link to a connected component, the show and detach buttons, the help
// link, and the colours and frames of its status rows.
#include "Application/Editor/EditorPanelEvents.h"
#include "Application/Editor/InputHelpPage.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Services/HelpManager.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorComponentCommands.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorMapImages.h"
#include "Application/Editor/EditorPanelSession.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/FilterItemInfo.h"

#include "Application/Actions/Settings/ChangeScriptSettingsAction.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/CustomClassChangeEventArgs.h"
#include "Application/Panels/ScriptSettingsChangeEventArgs.h"

#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Panels/EditorLayout.h"
#include "Application/Panels/PropertyEditorRow.h"

#include "Controls/DrawingOperations.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Label.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <optional>

namespace PVN
{

namespace
{

using Zelk::Strings::format;

// WINDOW, FACE and TEXT are indexes for get_system_color and blend_system_colors, not colour
// values. RED is a colour value, so it can only be mixed by blend_colors, after get_system_color
// has turned the other side into a value.
constexpr std::uint32_t WINDOW = 0;
constexpr std::uint32_t FACE = 1;
constexpr std::uint32_t TEXT = 1000;
constexpr Controls::RGBColor RED{255, 0, 0};
// The mouse records' number of the left button.
constexpr std::uint32_t LEFT_BUTTON = 1;

// These numbers are passed as they stand to show_help_topic, so they have to agree with the topics
// the help manager knows.
constexpr std::int32_t INPUT_TOPIC = HelpManager::REMAPPER_TOPIC;
constexpr std::int32_t CONNECTION_WARNING_TOPIC = 23;
constexpr std::int32_t GROUP_TOPIC = 43;
constexpr std::int32_t GROUP_WARNING_TOPIC = 44;
constexpr std::int32_t INSTANCES_TOPIC = 45;

// The colours a status label of the panel takes each time it is drawn.
class StatusLabelColours : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    // An empty optional means "leave this colour of the label alone", so one class serves labels
    // that change only their text, and those that change both.
    StatusLabelColours(std::optional<Controls::RGBColor> background, std::optional<Controls::RGBColor> text)
        : m_background(background), m_text(text)
    {
    }
    void invoke(Zelk::Events::BaseEventArgs& arguments) const override
    {
        // The cast to const picks the other overload. Without it this call would choose itself
        // again and never end.
        invoke(static_cast<const Zelk::Events::BaseEventArgs&>(arguments));
    }
    void invoke(const Zelk::Events::BaseEventArgs& arguments) const override
    {
        // The label is found from the event and not stored, so one handler can serve every label
        // bound to the same event. An event of another kind, or a sender that is no label, leaves
        // the pointer null and is an error.
        const auto* notification = dynamic_cast<const Controls::ControlNotificationEventArgs*>(&arguments);
        auto* label = notification != nullptr ? dynamic_cast<Controls::Label*>(notification->sender) : nullptr;
        if (label == nullptr)
            throw Zelk::TypeCastError(L"The refreshed control is not a Controls::Label.");
        if (m_background)
            label->set_background_color(*m_background);
        if (m_text)
            label->set_text_color(*m_text);
    }
    StatusLabelColours* clone() const override { return new StatusLabelColours(*this); }

private:
    std::optional<Controls::RGBColor> m_background;
    std::optional<Controls::RGBColor> m_text;
};

// A status row's frame: one unit lightly tinted towards the text colour round a fill of the status background's
// colour.
class StatusFrame : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    void invoke(Zelk::Events::BaseEventArgs& arguments) const override
    {
        invoke(static_cast<const Zelk::Events::BaseEventArgs&>(arguments));
    }
    // Unlike the label handler this one returns quietly when the event is not a paint event or
    // lacks its sender or context: nothing is drawn and nothing is thrown.
    void invoke(const Zelk::Events::BaseEventArgs& arguments) const override
    {
        const auto* paint = dynamic_cast<const Controls::PaintEventArgs*>(&arguments);
        if (paint == nullptr || paint->sender == nullptr || paint->context == nullptr)
            return;
        const Controls::ControlRect bounds = paint->sender->get_bounds();
        // The rectangle starts at 0, 0 and takes only the size from the bounds: a row placed at
        // 10, 50 and sized 200 by 20 is drawn as 0, 0, 200, 20. The first blend has to stay equal
        // to the status colour in bind_component_settings_requests, or the labels will stand out
        // against their row.
        Controls::Utils::draw_framed_rect(*paint->context, {0, 0, bounds.width(), bounds.height()},
                                          Controls::Utils::blend_system_colors(FACE, WINDOW, 40),
                                          Controls::Utils::blend_system_colors(FACE, TEXT, 15));
    }
    StatusFrame* clone() const override { return new StatusFrame(*this); }
};

// This and the two functions after it are marked noreturn because on_settings_help calls them in
// places where control must not go on, such as switch cases that have no break.
[[noreturn]] void invalid_area_type(std::uint32_t type)
{
    throw Zelk::ArgumentError(format(L"Invalid info area type value = %d", static_cast<int>(type)));
}

[[noreturn]] void unknown_warning(const PVNLib::FilterItem& item)
{
    throw Zelk::RuntimeError(
        format(L"Unknown warning type for filter item '%ls'.", Zelk::describe_object(&item).c_str()));
}

[[noreturn]] void unexpected_zone(std::int32_t zone)
{
    throw Zelk::StateError(format(L"Unexpected zone index %i.", zone));
}

} // namespace

// Connects each request of the settings panel to its method here. The panel must exist before this
// is called, as the session's pointer is dereferenced at once.
void EditorPanelEvents::bind_component_settings_requests()
{
    using Zelk::Events::make_invoke_adapter;
    ComponentSettings& settings = *m_session.component_settings();
    settings.m_custom_class_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_custom_class_change));
    settings.m_script_settings_change.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_script_settings_change));
    settings.m_connection_link_click.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_settings_reference));
    settings.m_locate_click.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_settings_show_component));
    settings.m_detach_click.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_settings_detach));
    settings.m_help_click.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_settings_help));
    settings.m_add_component_click.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_settings_add_component));
    settings.m_marker_paint.set_handler(new StatusFrame());
    // The status labels in the panel's order: the reference link, the warnings, the notes, the plain texts and
    // the notes' caption.
    using Controls::Utils::blend_colors;
    using Controls::Utils::blend_system_colors;
    using Controls::Utils::get_system_color;
    // The label colours are blended once, here, and kept by value in the handlers, whereas
    // StatusFrame blends its own at each paint. A label handler therefore shows the system colours
    // as they were when this method ran.
    const Controls::RGBColor status = blend_system_colors(FACE, WINDOW, 40);
    settings.m_link_label_refresh.set_handler(new StatusLabelColours(status, std::nullopt));
    // The text colour is fetched as a value first, because red has no system index that
    // blend_system_colors could take.
    settings.m_warning_label_refresh.set_handler(
        new StatusLabelColours(status, blend_colors(get_system_color(TEXT), RED, 75)));
    settings.m_note_label_refresh.set_handler(
        new StatusLabelColours(std::nullopt, blend_system_colors(FACE, TEXT, 40)));
    settings.m_text_label_refresh.set_handler(
        new StatusLabelColours(std::nullopt, blend_system_colors(FACE, TEXT, 35)));
    settings.m_note_caption_refresh.set_handler(new StatusLabelColours(std::nullopt, note_caption_colour()));
}

// Kept as a method so that the notes' caption and the page title bound in bind_settings_caption
// cannot drift apart. The note labels use the same blend, written out where they are bound.
Controls::RGBColor EditorPanelEvents::note_caption_colour()
{
    return Controls::Utils::blend_system_colors(FACE, TEXT, 40);
}

void EditorPanelEvents::bind_settings_caption(Controls::Label& caption)
{
    // The page's title takes its colour as the notes' caption of the component settings does.
    caption.refresh_event.set_handler(new StatusLabelColours(std::nullopt, note_caption_colour()));
}

// Makes the component the only selected item of its group, as one undo step, entering that group
// first if another one is open. The link and the show button both end here.
void EditorPanelEvents::select_in_its_group(const PVNLib::FilterComponent& component)
{
    // The whole state of the group after the change, each box in its place with only this one selected: a record
    // of the component alone would never equal the state before (a click on what is already selected would add a
    // step) and would send the other boxes to the back.
    const FilterEditorSelection before = m_queries.describe_selection();
    // Read, like the selection before, ahead of entering another group, so that the action gets
    // both as they were at the start.
    const std::wstring root = m_queries.preview_root_name();
    FilterEditorSelection after = before;
    if (component.get_group_name() != before.group)
    {
        // An empty selection that names only the group is enough to open it. Describing the
        // selection again then yields that group's own items, which the earlier description did
        // not hold.
        FilterEditorSelection entered;
        entered.group = component.get_group_name();
        m_operations.set_selection(entered, std::wstring());
        after = m_queries.describe_selection();
    }
    // Each flag is written, not just the one of the target: with A selected among A, B and C,
    // choosing B gives A false, B true, C false. The test of kind also clears an item of another
    // kind that carries the same component name.
    for (FilterEditorSelectionItem& item : after.items)
        item.flag = item.kind == 0 && item.component_name == component.get_name();
    SelectionChangeAction action(&m_operations, before, root, after);
    // Choosing what is already the sole selection gives equal states before and after, and leaves
    // no step.
    if (action.is_empty())
        return;
    // The action is carried out before it is added, so if redo throws, the undo list gets nothing.
    action.redo();
    m_undo.add(action);
}

void EditorPanelEvents::on_settings_reference(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        // A press on the link: only the left button follows it.
        auto& press = *Zelk::checked_cast<Controls::MouseEventArgs>(&arguments);
        if (press.event.button != LEFT_BUTTON)
            return;
        if (!m_session.get_preview_storage() || m_session.get_preview_storage()->get_root_component() == nullptr)
            throw Zelk::StateError(L"Missing root component for preview rendering storage.");
        const PropertyEditorRow& row = m_session.component_settings()->find_row(press.sender);
        // A reference that is empty or is no component selects nothing, yet the press still counts
        // as handled.
        if (const auto* target = dynamic_cast<const PVNLib::FilterComponent*>(row.m_property.get_item_reference()))
            select_in_its_group(*target);
        // The press is answered: the link itself does nothing more with it. The new selection's rows may have
        // replaced the link's row: the link goes once its press has returned.
        press.event.handled = true;
    });
}

// Selects the component the panel is showing, or, when it shows a connection point, the component
// that point belongs to. With no item, or one of another type, both casts give null and nothing
// happens.
void EditorPanelEvents::on_settings_show_component(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([&] {
        PVNLib::FilterItem* shown = m_session.component_settings()->get_filter_item();
        const PVNLib::FilterComponent* component = dynamic_cast<PVNLib::FilterComponent*>(shown);
        if (const auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(shown))
            component = point->get_component();
        if (component != nullptr)
            select_in_its_group(*component);
    });
}

void EditorPanelEvents::on_settings_add_component(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        // The button's click (by the mouse, the keyboard or perform_click).
        const auto& click = *Zelk::checked_cast<const Controls::ControlNotificationEventArgs>(&arguments);
        const PropertyEditorRow& row =
            m_session.component_settings()->find_row(dynamic_cast<const Controls::Control*>(click.sender));
        // The row carries two names, the class to create and the component it is for. The owner is
        // looked up by name in the workspace's manager, since its box in the workspace decides the
        // position.
        const auto [class_name, owner_name] = row.m_property.get_action_target();
        Controls::FilterEditor& workspace = *m_controls.workspace;
        const PVNLib::FilterComponent* owner = workspace.get_component_manager()->find_component(owner_name);
        if (owner == nullptr)
            throw Zelk::StateError(format(L"The filter has no component '%ls'.", owner_name.c_str()));
        const Controls::FilterEditor::Rect box = workspace.get_item_rectangle(*owner);
        // The gap is counted from the owner's left edge and the top is shared: an owner at 300, 80
        // puts the new component at 300 plus the gap, 80.
        m_session.create_component_at(class_name, {box.left + EditorLayout::ADDED_COMPONENT_GAP, box.top},
                                      owner->get_name());
    });
}

void EditorPanelEvents::on_settings_detach(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([&] { m_component_commands.make_group_unique(); });
}

void EditorPanelEvents::on_settings_help(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([&] {
        // Exactly one selected item is needed, so an empty selection raises the same error as
        // several.
        const auto selected = m_selection_view.get_selected_items();
        if (selected.size() != 1)
            throw Zelk::RuntimeError(L"No help available when multiple objects are selected.");
        PVNLib::FilterItem& item = *selected.front().item;
        const std::int32_t zone = selected.front().area;
        // Zone 0 is the item itself and has no info area to ask about; any other zone is looked up
        // in the workspace for its kind.
        const std::uint32_t type =
            zone == 0 ? 0 : m_controls.workspace->get_info_area_kind(item, static_cast<std::uint32_t>(zone));
        if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(&item))
        {
            if (zone == 0)
            {
                if (component->is_a_group())
                    m_help.show_help_topic(GROUP_TOPIC, {}, {});
                else
                    m_session.show_component_help(component->get_class_info().get_class_name());
                return;
            }
            // A component answers for info areas 1 and 2, a connection point further down only for
            // 1. Another number raises an error and does not open an unrelated topic.
            if (zone != 1 && zone != 2)
                unexpected_zone(zone);
            switch (type)
            {
            case Controls::INFO_NONE:
                // No break is needed here or after the next group of cases: both calls always
                // throw.
                unknown_warning(item);
            case Controls::INFO_FILTER_CONTROLS:
            case Controls::INFO_CONTROL_CLASS_WARNING:
            case Controls::INFO_PARTICLE_ADAPTER_WARNING:
            case Controls::INFO_CROPPED_PARTICLE_WARNING:
                invalid_area_type(type);
            case Controls::INFO_WARNINGS_INSIDE:
                m_help.show_help_topic(GROUP_WARNING_TOPIC, {}, {});
                return;
            case Controls::INFO_INSTANCED_GROUP:
                m_help.show_help_topic(INSTANCES_TOPIC, {}, {});
                return;
            // Kinds not listed above have no topic here and end without help or error.
            default:
                return;
            }
        }
        if (auto* point = dynamic_cast<PVNLib::ConnectionPoint*>(&item))
        {
            if (zone == 0)
            {
                m_help.show_help_topic(INPUT_TOPIC, point->get_component()->get_class_info().get_class_name(),
                                       input_help_page(*point));
                return;
            }
            if (zone != 1)
                unexpected_zone(zone);
            // The limits are the numbers of the workspace's info area kinds, so renumbering those
            // moves the branches. Kind 7 opens the connection warning topic, 2 is refused as not
            // belonging to a connection point, 0 is an unknown warning, and 12 or more does
            // nothing.
            if (type >= 4 && type <= 11)
                m_help.show_help_topic(CONNECTION_WARNING_TOPIC, {}, {});
            else if (type >= 1 && type <= 3)
                invalid_area_type(type);
            else if (type == 0)
                unknown_warning(item);
            return;
        }
        throw Zelk::RuntimeError(format(L"Unexpected filter item type %ls.", Zelk::describe_object(&item).c_str()));
    });
}

void EditorPanelEvents::on_custom_class_change(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& change = *Zelk::checked_cast<CustomClassChangeEventArgs>(&arguments);
        // Checked together up front because all three are dereferenced in the call below.
        if (change.item == nullptr || !change.old_definition || !change.new_definition)
            throw Zelk::ArgumentError(L"The custom class change names no item or definition.");
        m_component_commands.change_custom_class(*change.item, *change.old_definition, *change.new_definition, true);
    });
}

void EditorPanelEvents::on_script_settings_change(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& change = *Zelk::checked_cast<ScriptSettingsChangeEventArgs>(&arguments);
        // A change that arrives while an editing gesture holds the list is dropped, neither
        // applied nor recorded.
        if (m_undo.is_locked())
            return;
        ChangeScriptSettingsAction action(&m_operations, change.old_settings, change.new_settings);
        // Rendering is held off while the settings are exchanged. Both ways out have to allow it
        // again, hence the catch that restores and rethrows; without it a failed redo would leave
        // rendering disallowed.
        m_operations.allow_rendering(false);
        try
        {
            action.redo();
            m_undo.add(action);
        }
        catch (...)
        {
            m_operations.allow_rendering(true);
            throw;
        }
        m_operations.allow_rendering(true);
        // Resuming comes after allowing, and only when the step has succeeded.
        m_operations.resume_rendering();
    });
}

} // namespace PVN
