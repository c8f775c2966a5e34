// The update lock, the rendering's suspension, the whole refresh and the workspace's relayout, the caption, and the
// release of the form. The refreshes the lock defers run in EditorPreviewArea.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/EditorCaption.h"
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Editor/FilterSaveForm.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Startup/ReleaseMember.h"
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "Controls/FileDialogs.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

#include <array>
#include <utility>

namespace PVN
{

Controls::FilterEditor& FilterEditorForm::get_workspace()
{
    if (m_controls.workspace == nullptr)
        throw Zelk::StateError(L"Filter editor was not created");
    return *m_controls.workspace;
}

void FilterEditorForm::set_update_lock(bool lock)
{
    if (lock)
    {
        m_update_lock.lock();
        if (m_controls.workspace != nullptr)
            m_controls.workspace->begin_update();
        return;
    }
    // The form's level goes first, then the workspace's (which relayouts and repaints at its last level), then the
    // refreshes held back run.
    m_update_lock.unlock([this] {
        if (m_controls.workspace != nullptr)
            m_controls.workspace->end_update();
    });
}

void FilterEditorForm::refresh_all()
{
    if (!m_update_lock.request(EditorUpdateLock::REFRESH_ALL))
        return;
    m_preview_area.refresh_thumbnails(0);
    m_preview_area.reapply_rendering_settings();
    rebuild_filter_controls();
    // A panel that shows an item keeps its rows while the change may come from one of them (a list's own
    // choice): rebuilt under that choice, the list would be deleted inside its own event. They are built anew on a
    // later pass.
    if (m_component_settings && m_component_settings->get_filter_item() != nullptr)
        refresh_component_settings(true);
    else
        m_preview_area.update_properties_panel();
    refresh_presets_panel();
    // Every box and row draws itself anew.
    if (m_controls.workspace != nullptr)
    {
        m_controls.workspace->reset_infos();
        m_controls.workspace->refresh();
    }
    if (m_preview_manager)
        refresh_settings_controls();
    m_preview_area.start_preview();
    refresh_randomize(true);
}

void FilterEditorForm::relayout_workspace(bool force)
{
    if (m_controls.workspace == nullptr)
        return;
    if (force)
    {
        m_controls.workspace->update_items(true);
        return;
    }
    if (m_update_lock.request(EditorUpdateLock::RELAYOUT))
        m_controls.workspace->update_items(false);
}

void FilterEditorForm::allow_rendering(bool allow)
{
    if (!allow)
    {
        // The count goes up once everything is stopped: a failing stop leaves rendering allowed.
        if (m_allow_rendering_counter == 0)
            suspend_all_rendering();
        ++m_allow_rendering_counter;
        return;
    }
    if (m_allow_rendering_counter == 0)
        throw Zelk::StateError(L"Allow rendering reference counter is underflow.");
    if (--m_allow_rendering_counter != 0)
        return;
    // Only allowed again: each caller restarts what it changed.
    release_all_rendering();
}

void FilterEditorForm::suspend_all_rendering()
{
    // Nothing renders while suspended: the preview and the thumbnails stop, forget their queues and take no
    // start; the panels' pictures stop too.
    const std::array<std::pair<PVNLib::RenderingManager*, PVNLib::RenderingStorage*>, 2> managers = {{
        {m_preview_manager.get(), m_preview_storage.get()},
        {m_thumbnails_manager.get(), m_thumbnails_storage.get()},
    }};
    for (auto [manager, storage] : managers)
    {
        if (manager == nullptr)
            continue;
        if (manager->has_rendering_storage())
            manager->stop_rendering();
        if (storage != nullptr)
            storage->clear_queue();
        manager->set_enabled(false);
    }
    if (m_presets)
        m_presets->set_rendering_active(false);
    if (m_filter_controls)
        m_filter_controls->stop_thumbnails();
    if (m_component_settings)
        m_component_settings->stop_thumbnails();
}

void FilterEditorForm::release_all_rendering()
{
    if (m_preview_manager)
        m_preview_manager->set_enabled(true);
    if (m_thumbnails_manager)
        m_thumbnails_manager->set_enabled(true);
    if (m_presets)
        m_presets->set_rendering_active(true);
    if (m_filter_controls)
        m_filter_controls->resume_thumbnails();
    if (m_component_settings)
        m_component_settings->resume_thumbnails();
}

void FilterEditorForm::resume_rendering()
{
    if (!m_update_lock.request(EditorUpdateLock::RENDERING) || m_allow_rendering_counter > 0)
        return;
    m_preview_area.start_preview();
    m_preview_area.refresh_thumbnails(0);
    // Thumbnails asked for meanwhile render now (at their next item when the manager is under way).
    if (m_thumbnails_manager && m_thumbnails_manager->has_rendering_storage() && m_thumbnails_storage &&
        !m_thumbnails_storage->is_queue_empty())
        m_thumbnails_manager->update_rendering();
}

void FilterEditorForm::update_caption()
{
    const bool editing = m_filter_info != nullptr && m_edit_mode != MODE_NO_EDIT_SESSION;
    const bool modified = editing && is_modified();
    // On this platform the window's unsaved-changes mark is the asterisk of its title (Qt's windowModified shows a
    // second "*" after the caption's): the caption carries the mark, the window's own mark stays off.
    m_form->set_text(make_editor_caption(editing, editing ? m_filter_info->get_name() : std::wstring(), modified));
}

void FilterEditorForm::release()
{
    if (m_released)
        return;
    m_released = true;
    Zelk::DeferredException deferred;
    // The file operations stop first: their workers are joined before anything they report to goes.
    deferred.run([this] {
        m_images.release_map_load();
        m_images.state().release_operation();
    });
    deferred.run([this] {
        if (m_working_copy_cached && m_thumbnails_cache != nullptr && m_filter_info)
        {
            m_working_copy_cached = false;
            m_thumbnails_cache->erase(*m_filter_info);
        }
    });
    // The preferences' change is left first; then the timers and the colour inspector go (the keyboard resync, the
    // progress delay of a preset's images and of the start's, the inspector); then the requests from outside are
    // left, and whatever else the window took from the application.
    using OutsideEvent = EditorWindowEvents::OutsideEvent;
    deferred.run([this] { m_window_events.unbind_handler(OutsideEvent::preferences_changed); });
    deferred.run([this] { m_window_events.release_timers(); });
    deferred.run([this] { m_preset_loading.release_waiting(); });
    deferred.run([this] { m_start.release_waiting(); });
    release_member(deferred, m_color_inspector);
    deferred.run([this] { m_window_events.unbind_handler(OutsideEvent::external_command); });
    deferred.run([this] { m_window_events.unbind_handler(OutsideEvent::external_filter_load); });
    deferred.run([this] { m_window_events.unbind_handler(OutsideEvent::external_project_load); });
    deferred.run([this] { m_window_events.unbind_environment(); });
    release_member(deferred, m_open_dialog);
    release_member(deferred, m_save_dialog);
    // The progress window, then the notices.
    deferred.run([this] { m_images.state().release_progress_form(); });
    deferred.run([this] { m_images.state().release_notices(); });
    // The panels: the component settings, then the filter controls and the control preview.
    if (m_component_settings)
        deferred.run([this] { m_component_settings->release(); });
    release_member(deferred, m_filter_controls);
    release_member(deferred, m_control_preview);
    deferred.run([this] { release_renderers(); });
    if (m_presets)
        deferred.run([this] {
            if (m_presets->get_rendering_manager().has_rendering_storage())
                m_presets->get_rendering_manager().stop_rendering();
            m_presets->release();
            // Deleting it takes it out of its page, which the form's release would otherwise delete it with.
            m_presets.reset();
        });
    deferred.run([this] { m_log.release(); });
    deferred.run([this] { m_panel_events.clear_palette(); });
    deferred.run([this] {
        m_undo.on_change().set_handler(nullptr);
        m_undo.release();
    });
    deferred.run([this] { m_save_request_handler.set_handler(nullptr); });
    if (m_save_form)
        deferred.run([this] { m_save_form->release(); });
    if (m_form)
        deferred.run([this] { m_form->release(); });
    deferred.run([this] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void FilterEditorForm::dispose()
{
    // The working copy leaves the thumbnails cache with its file. This runs from the destructor, where nothing may
    // leave: a file that cannot be deleted stays behind.
    if (m_working_copy_cached && m_thumbnails_cache != nullptr && m_filter_info)
    {
        m_working_copy_cached = false;
        try
        {
            m_thumbnails_cache->erase(*m_filter_info);
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(L"The working copy's thumbnails were not removed: " + error.get_message() +
                                      L"\n");
        }
        catch (...)
        {
        }
    }
}

} // namespace PVN
