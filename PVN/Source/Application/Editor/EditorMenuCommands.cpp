// The Filter menu's rendering commands (anti-aliasing, jittering, clip HDR, diagnostics, the render channels),
// the filter's own dialogs (information, order of controls, overrides), the border and the Help menu. Every
// change of the filter goes into the undo list as one step; the diagnostics and the border are views only.
#include "Application/Editor/EditorMenuCommands.h"

#include "Application/Editor/FilterEditorForm.h"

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
    const PVNLib::RenderingSettings settings = m_editor.rendering_preview().get_settings(true);
    const AntialiasingChoice before{static_cast<std::int32_t>(settings.supersampling_kernel), settings.full_antialiasing};
    const AntialiasingChoice after = antialiasing_choice(item, before);
    m_editor.check_menu_item(item);
    // The item already chosen records nothing.
    if (after == before)
        return;
    SupersamplingChangeAction action(&m_editor, before.level, after.level, before.all_pixels, after.all_pixels,
                                     settings.clip_hdr_for_result, settings.clip_hdr_for_result);
    if (action.redo())
        m_editor.m_undo.add(action);
}

void EditorMenuCommands::toggle_clip_hdr()
{
    const PVNLib::RenderingSettings settings = m_editor.rendering_preview().get_settings(true);
    const std::int32_t level = static_cast<std::int32_t>(settings.supersampling_kernel);
    const bool clip = settings.clip_hdr_for_result;
    if (Controls::MenuItem* entry = m_editor.menu_item(Ids::CLIP_HDR))
        entry->set_checked(!clip);
    SupersamplingChangeAction action(&m_editor, level, level, settings.full_antialiasing, settings.full_antialiasing,
                                     clip, !clip);
    if (action.redo())
        m_editor.m_undo.add(action);
}

void EditorMenuCommands::choose_jitter(std::uint32_t item)
{
    const double amount = jitter_of_item(item);
    m_editor.check_menu_item(item);
    const double before = m_editor.rendering_preview().get_settings(false).jitter_amount;
    if (before == amount)
        return;
    JitterChangeAction action(&m_editor, before, amount);
    if (action.redo())
        m_editor.m_undo.add(action);
}

void EditorMenuCommands::choose_diagnostics(std::uint32_t item)
{
    const std::uint32_t output_type = diagnostics_output_type(item);
    PVNLib::RenderingManager& manager = m_editor.rendering_preview();
    if (manager.has_rendering_storage())
        manager.stop_rendering();
    manager.set_settings(manager.get_settings(false));
    m_editor.set_output_type(output_type);
    if (m_editor.m_preview_storage)
    {
        m_editor.m_preview_storage->clear_queue();
        m_editor.m_preview_storage->set_pass_count(editor_progressive_passes(
            m_editor.services().get_options().get_progressive_passes(),
            static_cast<std::int32_t>(manager.get_settings(true).supersampling_kernel), output_type));
    }
    if (manager.has_rendering_storage() && m_editor.m_rendering_suspended == 0)
        manager.start_rendering();
}

void EditorMenuCommands::toggle_border()
{
    // The item's check mark flips; the border shows only while the item is also enabled (seamless tiling on).
    Controls::MenuItem* entry = m_editor.menu_item(Ids::SHOW_BORDER);
    if (entry == nullptr)
        return;
    const bool checked = !entry->is_checked();
    entry->set_checked(checked);
    m_editor.m_controls.preview->set_border_visible(checked && entry->is_enabled());
}

void EditorMenuCommands::update_filter_menu()
{
    if (!m_editor.m_preview_manager || !m_editor.m_preview_manager->has_filter())
        return;
    const PVNLib::RenderingSettings settings = m_editor.m_preview_manager->get_settings(true);
    m_editor.check_menu_item(antialiasing_level_item(static_cast<std::int32_t>(settings.supersampling_kernel)));
    m_editor.check_menu_item(settings.full_antialiasing ? Ids::ALL_PIXELS : Ids::EDGES_ONLY);
    m_editor.check_menu_item(jitter_item_of(m_editor.m_preview_manager->get_settings(false).jitter_amount));
    if (Controls::MenuItem* clip = m_editor.menu_item(Ids::CLIP_HDR))
        clip->set_checked(settings.clip_hdr_for_result);
    fill_render_channels_menu();
}

void EditorMenuCommands::fill_render_channels_menu()
{
    Controls::MenuItem* submenu = m_editor.menu_item(Ids::RENDER_CHANNELS);
    if (submenu == nullptr || !m_editor.m_preview_manager || !m_editor.m_preview_manager->has_filter())
        return;
    // The channels of what the preview renders: the component it is locked on, else the root.
    const PVNLib::FilterComponent* shown = nullptr;
    if (m_editor.m_preview_storage && m_editor.m_preview_storage->get_active_root() != nullptr)
        shown = dynamic_cast<const PVNLib::FilterComponent*>(m_editor.m_preview_storage->get_active_root());
    if (shown == nullptr)
        shown = &m_editor.m_preview_manager->get_component_manager().get_root_map();
    PVNLib::ExportRenderingInfo::ChannelList entries;
    const std::uint64_t allowed = m_editor.m_preview_manager->get_export_channels(entries, shown);
    const EditorChannelsState channels = m_editor.current_channels();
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
            submenu->add_separator();
        else if (id == CONFIGURE_CHANNELS)
            submenu->add_item(L"Configure Channels...", id)->click_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &EditorMenuCommands::on_render_channels_item));
        else
        {
            const auto& [mask, info] = entries[next++];
            Controls::MenuItem* entry = submenu->add_item(info.DisplayName, id, true, 1);
            entry->set_enabled((mask & allowed) == mask && (mask & held) == mask);
            entry->set_checked(mask == channels.shown);
            entry->click_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &EditorMenuCommands::on_render_channels_item));
        }
    }
}

void EditorMenuCommands::on_render_channels_item(Controls::ControlNotificationEventArgs& arguments)
{
    const Controls::MenuItem& item = Controls::CommandTable<FilterEditorForm>::clicked_item(arguments);
    m_editor.reporting([&] {
        // A change of the channels is an undo step: the value a control is being edited to is taken first, as
        // the other commands of the menu take it.
        m_editor.m_undo.finish_editing_session();
        if (item.get_identifier() == CONFIGURE_CHANNELS)
            m_editor.configure_channels();
        else
            m_editor.select_render_channels(item.get_identifier());
    });
}

void EditorMenuCommands::edit_filter_info()
{
    if (!m_editor.m_filter_info)
        throw Zelk::StateError(L"The filter editor has no filter.");
    FilterInfoForm dialog(m_editor.m_form.get());
    if (!run_dialog(dialog, [&](FilterInfoForm& form) { return form.execute(*m_editor.m_filter_info, true); }))
        return;
    m_editor.m_controls.about->set_filter_info(m_editor.m_filter_info.get());
    m_editor.m_info_changed = true;
    m_editor.update_caption();
}

void EditorMenuCommands::edit_controls_order()
{
    if (!m_editor.m_filter_info || !m_editor.m_thumbnails_manager)
        throw Zelk::StateError(L"The filter editor has no filter.");
    const std::vector<std::wstring> stored = m_editor.m_filter_info->get_controls_order();
    const bool automatic = m_editor.m_filter_info->is_controls_order_automatic();
    // The stored order brought up to date with the filter's controls.
    std::vector<std::wstring> working = stored;
    PVNLib::ComponentManager& manager = m_editor.m_thumbnails_manager->get_component_manager();
    manager.get_controls_order(working, automatic);
    ControlsOrderForm dialog(m_editor.m_form.get());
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
    ControlsOrderChangeAction action(&m_editor, stored, working, automatic, chosen_automatic);
    if (action.redo())
        m_editor.m_undo.add(action);
}

void EditorMenuCommands::edit_overrides()
{
    if (!m_editor.m_filter_info)
        throw Zelk::StateError(L"The filter editor has no filter.");
    const PVNLib::SettingsOverrides before = m_editor.m_filter_info->get_settings_overrides();
    PVNLib::SettingsOverrides after = before;
    OverridesForm dialog(m_editor.m_form.get());
    if (!run_dialog(dialog, [&](OverridesForm& form) { return form.execute(after); }))
        return;
    SettingsOverrideChangeAction action(&m_editor, before, after);
    if (action.redo())
        m_editor.m_undo.add(action);
}

void EditorMenuCommands::show_help_topic(std::int32_t topic, const std::wstring& first, const std::wstring& second)
{
    m_editor.services().get_help_manager().show_help(m_editor.m_form.get(), topic, first, second);
}

void EditorMenuCommands::open_tracked_url(std::int32_t type)
{
    open_url(m_editor.services().get_url_manager().get_tracked_url(type), m_editor.m_form->get_handle(),
             false);
}

void EditorMenuCommands::show_about()
{
    show_about_box(m_editor.m_form.get());
}

} // namespace PVN
