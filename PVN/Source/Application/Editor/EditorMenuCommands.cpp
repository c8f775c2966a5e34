// The Filter menu's rendering commands (anti-aliasing, jittering, clip HDR, diagnostics, the render channels),
// the filter's own dialogs (information, order of controls, overrides), the border and the Help menu. Every
// change of the filter goes into the undo list as one step; the diagnostics and the border are views only.
#include "Application/Editor/EditorMenuCommands.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Editor/EditorMenuSession.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/JitterChangeAction.h"
#include "Application/Actions/Settings/SettingsOverrideChangeAction.h"
#include "Application/Actions/Settings/SupersamplingChangeAction.h"
#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/ControlsOrderForm.h"
#include "Application/Dialogs/OverridesForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Panels/FilterInfoForm.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "Controls/CommandTable.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

class FilterEditorForm;

namespace Ids = FilterEditorMenuIds;

namespace
{

// Runs a dialog and releases it whatever happens.
template <class Dialog, class Work>
auto run_dialog(Dialog& dialog, Work&& work)
{
    try
    {
        auto result = work(dialog);
        dialog.release();
        return result;
    }
    catch (...)
    {
        try
        {
            dialog.release();
        }
        catch (const Zelk::Exception&)
        {
        }
        throw;
    }
}

} // namespace

void EditorMenuCommands::choose_antialiasing(std::uint32_t item)
{
    const PVNLib::RenderingSettings settings = m_session.rendering_preview().get_settings(true);
    const AntialiasingChoice before{static_cast<std::int32_t>(settings.supersampling_kernel),
                                    settings.full_antialiasing};
    const AntialiasingChoice after = antialiasing_choice(item, before);
    m_session.check_menu_item(item);
    // The item already chosen records nothing.
    if (after == before)
        return;
    SupersamplingChangeAction action(&m_operations, before.level, after.level, before.all_pixels, after.all_pixels,
                                     settings.clip_hdr_for_result, settings.clip_hdr_for_result);
    if (action.redo())
        m_undo.add(action);
}

void EditorMenuCommands::toggle_clip_hdr()
{
    const PVNLib::RenderingSettings settings = m_session.rendering_preview().get_settings(true);
    const std::int32_t level = static_cast<std::int32_t>(settings.supersampling_kernel);
    const bool clip = settings.clip_hdr_for_result;
    if (Controls::MenuItem* entry = m_session.menu_item(Ids::CLIP_HDR))
        entry->set_checked(!clip);
    SupersamplingChangeAction action(&m_operations, level, level, settings.full_antialiasing,
                                     settings.full_antialiasing, clip, !clip);
    if (action.redo())
        m_undo.add(action);
}

void EditorMenuCommands::choose_jitter(std::uint32_t item)
{
    const double amount = jitter_of_item(item);
    m_session.check_menu_item(item);
    const double before = m_session.rendering_preview().get_settings(false).jitter_amount;
    if (before == amount)
        return;
    JitterChangeAction action(&m_operations, before, amount);
    if (action.redo())
        m_undo.add(action);
}

void EditorMenuCommands::choose_diagnostics(std::uint32_t item)
{
    const std::uint32_t output_type = diagnostics_output_type(item);
    PVNLib::RenderingManager& manager = m_session.rendering_preview();
    if (manager.has_rendering_storage())
        manager.stop_rendering();
    manager.set_settings(manager.get_settings(false));
    m_session.set_output_type(output_type);
    if (EditorPreviewRenderingStorage* storage = m_session.get_preview_storage())
    {
        storage->clear_queue();
        storage->set_pass_count(editor_progressive_passes(
            m_services.get_options().get_progressive_passes(),
            static_cast<std::int32_t>(manager.get_settings(true).supersampling_kernel), output_type));
    }
    if (manager.has_rendering_storage() && !m_session.is_rendering_suspended())
        manager.start_rendering();
}

void EditorMenuCommands::toggle_border()
{
    // The item's check mark flips; the border shows only while the item is also enabled (seamless tiling on).
    Controls::MenuItem* entry = m_session.menu_item(Ids::SHOW_BORDER);
    if (entry == nullptr)
        return;
    const bool checked = !entry->is_checked();
    entry->set_checked(checked);
    m_session.get_preview().set_border_visible(checked && entry->is_enabled());
}

void EditorMenuCommands::update_filter_menu()
{
    fill_render_channels_menu();
}

void EditorMenuCommands::update_jitter_menu()
{
    PVNLib::RenderingManager* preview = m_session.get_preview_manager();
    if (preview == nullptr || !preview->has_filter())
        return;
    m_session.check_menu_item(jitter_item_of(preview->get_settings(false).jitter_amount));
}

void EditorMenuCommands::fill_render_channels_menu()
{
    Controls::MenuItem* submenu = m_session.menu_item(Ids::RENDER_CHANNELS);
    PVNLib::RenderingManager* preview = m_session.get_preview_manager();
    if (submenu == nullptr || preview == nullptr || !preview->has_filter())
        return;
    // The channels of what the preview renders: the component it is locked on, else the root.
    const PVNLib::FilterComponent* shown = nullptr;
    EditorPreviewRenderingStorage* storage = m_session.get_preview_storage();
    if (storage != nullptr && storage->get_active_root() != nullptr)
        shown = dynamic_cast<const PVNLib::FilterComponent*>(storage->get_active_root());
    if (shown == nullptr)
        shown = &preview->get_component_manager().get_root_map();
    PVNLib::ExportRenderingInfo::ChannelList entries;
    const std::uint64_t allowed = preview->get_export_channels(entries, shown);
    const EditorChannelsState channels = m_session.current_channels();
    // A channel the preview's caches do not hold cannot be shown.
    const std::uint64_t held = channels.rendered != 0 ? channels.rendered : allowed;
    std::vector<std::uint64_t> masks;
    for (const auto& entry : entries)
        masks.push_back(entry.first);
    submenu->clear();
    std::size_t next = 0;
    for (const std::uint32_t id : render_channels_menu_layout(masks))
    {
        if (id == RENDER_CHANNEL_SEPARATOR_FIRST || id == RENDER_CHANNEL_SEPARATOR_LAST)
            // The separators carry their own identifiers, so that the menu's lookup by identifier finds them.
            submenu->add_item(std::wstring(), std::wstring(), id, false, 0);
        else if (id == CONFIGURE_CHANNELS)
            submenu->add_item(L"Configure Channels...", id)
                ->click_event.set_handler(
                    Zelk::Events::make_invoke_adapter(this, &EditorMenuCommands::on_configure_channels));
        else
        {
            const auto& [mask, info] = entries[next++];
            Controls::MenuItem* entry = submenu->add_item(info.DisplayName, id, true, 1);
            entry->set_enabled((mask & allowed) == mask && (mask & held) == mask);
            entry->set_checked(mask == channels.shown);
            entry->click_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &EditorMenuCommands::on_render_channel));
        }
    }
}

void EditorMenuCommands::on_render_channel(const Controls::ControlNotificationEventArgs& arguments)
{
    Controls::MenuItem& item = Controls::CommandTable<FilterEditorForm>::clicked_item(arguments);
    m_session.reporting([&] {
        // The chosen channel's radio item is checked, its siblings unchecked.
        item.set_checked(true);
        // A change of the channels is an undo step: the value a control is being edited to is taken first, as
        // the other commands of the menu take it.
        m_undo.finish_editing_session();
        m_session.select_render_channels(item.get_identifier());
    });
}

void EditorMenuCommands::on_configure_channels(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([&] {
        m_undo.finish_editing_session();
        m_session.configure_channels();
    });
}

void EditorMenuCommands::edit_filter_info()
{
    PVNLib::FilterInfo* filter = m_session.get_filter_info();
    if (filter == nullptr)
        throw Zelk::StateError(L"The filter editor has no filter.");
    FilterInfoForm dialog(&m_session.get_form(), m_services);
    if (!run_dialog(dialog, [&](FilterInfoForm& form) { return form.execute(*filter, true); }))
        return;
    m_session.get_about_panel().set_filter_info(filter);
    m_session.set_info_changed(true);
    m_session.update_caption();
}

void EditorMenuCommands::edit_controls_order()
{
    PVNLib::FilterInfo* filter = m_session.get_filter_info();
    PVNLib::RenderingManager* thumbnails = m_session.get_thumbnails_manager();
    if (filter == nullptr || thumbnails == nullptr)
        throw Zelk::StateError(L"The filter editor has no filter.");
    const std::vector<std::wstring> stored = filter->get_controls_order();
    const bool automatic = filter->is_controls_order_automatic();
    // The stored order brought up to date with the filter's controls.
    std::vector<std::wstring> working = stored;
    PVNLib::ComponentManager& manager = thumbnails->get_component_manager();
    manager.get_controls_order(working, automatic);
    ControlsOrderForm dialog(&m_session.get_form(), m_services.get_help_manager());
    bool chosen_automatic = automatic;
    run_dialog(dialog, [&](ControlsOrderForm& form) {
        if (form.run(manager, working, automatic))
        {
            chosen_automatic = form.is_automatic();
            for (std::size_t index = 0; index < working.size(); ++index)
                working[index] = form.get_control_name(static_cast<std::int32_t>(index));
        }
        return true;
    });
    // Also after a cancel: an out-of-date stored order becomes the filter's current one (nothing when equal).
    ControlsOrderChangeAction action(&m_operations, stored, working, automatic, chosen_automatic);
    if (action.redo())
        m_undo.add(action);
}

void EditorMenuCommands::edit_overrides()
{
    const PVNLib::FilterInfo* filter = m_session.get_filter_info();
    if (filter == nullptr)
        throw Zelk::StateError(L"The filter editor has no filter.");
    const PVNLib::SettingsOverrides before = filter->get_settings_overrides();
    PVNLib::SettingsOverrides after = before;
    OverridesForm dialog(&m_session.get_form());
    if (!run_dialog(dialog, [&](OverridesForm& form) { return form.execute(after); }))
        return;
    SettingsOverrideChangeAction action(&m_operations, before, after);
    if (action.redo())
        m_undo.add(action);
}

void EditorMenuCommands::show_help_index()
{
    show_help_topic(0, std::wstring(), std::wstring());
}

void EditorMenuCommands::show_help_topic(std::int32_t topic, const std::wstring& first, const std::wstring& second)
{
    m_services.get_help_manager().show_help(&m_session.get_form(), topic, first, second);
}

void EditorMenuCommands::open_tracked_url(std::int32_t type)
{
    open_url(m_services.get_url_manager().get_tracked_url(type), m_session.get_form().get_handle(), false);
}

void EditorMenuCommands::show_about()
{
    show_about_box(&m_session.get_form());
}

} // namespace PVN
