// Saving the edited filter. The working copy takes the editor's graph and view, then a copy of it is stored in
// the library; only a store that succeeded marks the undo list saved and clears the changed flags. A failed
// store leaves the stored entry as it was (its file is replaced through a temporary file by the storage).
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorCaption.h"
#include "Application/Editor/EditorPreferencesUpdate.h"
#include "Application/Editor/EditorViewState.h"
#include "Application/Editor/FilterSaveForm.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/SimpleEventArgs.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"

#include <vector>

namespace PVN
{

bool FilterEditorForm::is_modified() const
{
    return m_undo.is_modified() || m_info_changed;
}

bool FilterEditorForm::needs_save_as() const
{
    return m_filter_info == nullptr || PVN::needs_save_as(m_filter_info->get_name(), m_filter_info->get_author());
}

void FilterEditorForm::write_filter_data(PVNLib::FilterInfo& filter)
{
    if (!m_preview_manager || !m_preview_manager->has_filter())
        throw Zelk::StateError(L"The filter editor has no filter to write.");
    PVNLib::ComponentManager& manager = m_preview_manager->get_component_manager();
    auto root = std::make_unique<PVNLib::Serialization::DataItem>(L"Filter");
    PVNLib::TheComponentDispatcher& dispatcher = manager.get_component_dispatcher();
    // The filter is written against a schema of the classes it holds now: the one it was read with lacks the
    // groups made since, and the file would be refused.
    if (dispatcher.has_custom_classes())
    {
        filter.adopt_schema(PVNLib::create_filter_schema(dispatcher, manager));
        dispatcher.save_custom_classes(*root, manager);
    }
    else
        filter.set_schema(nullptr);
    manager.save(*root);
    // The rendering settings the preview shows now, with the channel it shows.
    PVNLib::Preset current;
    m_preview_manager->store_to_preset(current, current_channels().shown);
    current.get_settings().store(root->add_unique_item(L"Settings"));

    PVNLib::Serialization::DataItem& editor = root->add_unique_item(L"FilterEditor");
    m_controls.workspace->save_viewport();
    m_controls.workspace->save_layout(editor);
    Controls::FilterPreview& preview = *m_controls.preview;
    const Zelk::NativePoint scroll = preview.get_scroll_point();
    const bool locked = m_preview_storage && m_preview_storage->is_locked();
    std::wstring locked_component;
    if (locked)
        if (PVNLib::RenderableComponent* component = m_preview_storage->get_active_root())
            locked_component = component->get_name();
    write_editor_view_state(
        editor, {preview.get_zoom_factor(), static_cast<std::int32_t>(scroll.x), static_cast<std::int32_t>(scroll.y)},
        locked, locked_component);

    // The presets follow the filter's controls as they now are, and its export channels: a preset of another
    // channels type would have the filter render channels its type has not.
    for (std::uint32_t number = 0; number < filter.get_presets_count(); ++number)
        manager.update_preset(filter.get_preset(number));
    m_preview_manager->validate_presets_export_channels_settings(filter, m_channels_settings);
    filter.set_new_data(std::move(root));
}

PVNLib::FilterInfo* FilterEditorForm::store(std::unique_ptr<PVNLib::FilterInfo> filter, PVNLib::FilterInfo* existing)
{
    // The storage writes into the existing entry before it writes the file: a failure gives the entry its
    // former content back.
    std::unique_ptr<PVNLib::Serialization::DataItem> former;
    if (existing != nullptr)
        former = existing->build_item();
    try
    {
        return m_store(std::move(filter), existing, m_target_category);
    }
    catch (...)
    {
        if (former)
            existing->load_from_item(std::move(former));
        throw;
    }
}

void FilterEditorForm::save_filter(bool as_new)
{
    if (!m_filter_info)
        throw Zelk::StateError(L"The filter editor has no filter to save.");
    connect_group_roots();
    capture_default_preset();
    write_filter_data(*m_filter_info);
    // A copy replaces the stored entry, or goes in as a new filter; a replaced entry's thumbnail is rendered anew.
    PVNLib::FilterInfo* existing = as_new ? nullptr : m_stored_filter_info;
    if (existing != nullptr && m_thumbnails_cache != nullptr)
        m_thumbnails_cache->remove_filter_thumbnail(*existing);
    // The library stores the user's own filter: the working copy of a library filter goes in as a plain filter
    // (all its presets the user's), never as a second library filter in the user's folder.
    std::unique_ptr<PVNLib::FilterInfo> copy(m_filter_info->is_user_filter() ? m_filter_info->clone()
                                                                             : new PVNLib::FilterInfo(*m_filter_info));
    PVNLib::FilterInfo* stored = store(std::move(copy), existing);
    if (stored == nullptr)
        throw Zelk::StateError(L"The filter library did not store the filter.");
    m_stored_filter_info = stored;
    BrowserFormParts::say(L"editor saved: " + stored->get_path());
    // Only a stored filter loses its changed information: after a failed store it still counts as modified.
    m_info_changed = false;
    m_undo.mark_saved();
    update_caption();
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    in_preferences_update(preferences, [&] {
        if (m_filter_info->get_author() != m_initial_author)
            preferences.set_last_used_author(m_filter_info->get_author());
        if (m_filter_info->get_url() != m_initial_author_url)
            preferences.set_last_used_authors_url(m_filter_info->get_url());
    });
}

std::unique_ptr<ComponentConnectDisconnectAction> FilterEditorForm::make_group_root_connection_action(
    const std::wstring& group)
{
    PVNLib::ComponentManager& manager = m_thumbnails_manager->get_component_manager();
    if (manager.is_group_root_connected(group))
        return nullptr;
    const std::wstring source = manager.find_group_root_source(group);
    if (source.empty())
        return nullptr;
    return std::make_unique<ComponentConnectDisconnectAction>(this, get_group_instances(group, 1),
                                                              *manager.get_group_root_input(group),
                                                              manager.get_component(source), nullptr, nullptr);
}

void FilterEditorForm::connect_group_roots()
{
    // The top level's root, and the shown group's, get the source the component manager proposes when they have
    // none; the save does it without an undo step.
    std::vector<std::wstring> levels{std::wstring()};
    if (!m_controls.workspace->get_current_group().empty())
        levels.push_back(m_controls.workspace->get_current_group());
    for (const std::wstring& group : levels)
        if (std::unique_ptr<ComponentConnectDisconnectAction> action = make_group_root_connection_action(group))
            action->redo();
}

bool FilterEditorForm::run_save_dialog()
{
    PVNLib::FilterCategory* category = m_target_category;
    if (!m_save_form->run(*m_filter_info, category))
        return false;
    if (category != nullptr)
        m_target_category = category;
    return true;
}

bool FilterEditorForm::request_save(bool save)
{
    if (m_save_request_muted || !m_save_request_handler.can_raise())
        return false;
    Controls::SimpleEventArgs arguments(this, save ? 1 : 0);
    m_save_request_handler.raise(arguments);
    return arguments.value != 0;
}

void FilterEditorForm::on_save_request(Controls::SimpleEventArgs& arguments)
{
    arguments.value = handle_save_request(arguments.value != 0) ? 1 : 0;
}

bool FilterEditorForm::handle_save_request(bool save)
{
    if (m_edit_mode == MODE_NO_EDIT_SESSION || !m_filter_info)
        return false;
    bool saved = false;
    const bool reported = BrowserFormParts::run_reporting_failure(*m_form, [&] {
        if (!save)
        {
            if (!run_save_dialog())
                return;
            save_filter(true);
            m_is_saved = true;
            m_edit_mode = MODE_EDIT_USER_FILTER;
            m_controls.about->set_filter_info(m_filter_info.get());
            saved = true;
            return;
        }
        // A library filter is never written over: the request comes again as "Save Filter As...".
        if (m_edit_mode == MODE_EDIT_LIBRARY_FILTER)
        {
            saved = !m_save_request_muted && request_save(false);
            return;
        }
        if (needs_save_as())
        {
            if (!run_save_dialog())
                return;
            m_controls.about->set_filter_info(m_filter_info.get());
        }
        save_filter(false);
        m_is_saved = true;
        saved = true;
    });
    return reported && saved;
}

void FilterEditorForm::save_and_close()
{
    // The filter is stored before the window closes: a store that fails leaves the window open with the
    // edits, where a save after the run would lose them with the window.
    if (!handle_save_request(true))
        return;
    m_close_query_suppressed = true;
    try
    {
        m_form->set_modal_result(RESULT_SAVE);
    }
    catch (...)
    {
        m_close_query_suppressed = false;
        throw;
    }
    m_close_query_suppressed = false;
}

void FilterEditorForm::exit_editor()
{
    m_form->set_modal_result(RESULT_CANCEL);
}

} // namespace PVN
