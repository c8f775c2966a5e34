// The image menu of a map control: open a file, a recent image, a project image or a built-in preview, reload or
// unload the image, switch a built-in image to its other variant, or place the image. An image reaches the
// control only once the image storage has loaded it; meanwhile the window takes no input.
#include "Application/Editor/EditorImages.h"

#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorImageWork.h"
#include "Application/Editor/EditorImagesSession.h"
#include "Application/Editor/EditorPreviewRestart.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "Application/Browser/FilterImageIds.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Panels/EditorMapImageLoad.h"
#include "Application/Panels/EditorMapImageMenu.h"
#include "Application/Panels/ThumbnailRendering.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/MessageBoxes.h"

#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"

#include <filesystem>
#include <map>

namespace PVN
{

namespace
{

using Menu = EditorMapImageMenu;


// The storage's image ids take the file from now on, when they are the window's (which refuse unknown files).
void allow_chosen_file(PVNLib::DataExchangeStorage& storage, const std::wstring& path)
{
    if (auto* ids = dynamic_cast<FilterImageIds*>(storage.get_image_id_converter()))
        ids->allow_chosen_file(path);
}

bool is_regular_file(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(Zelk::Strings::to_utf8(path)), error);
}

} // namespace

void EditorImages::show_map_image_menu(Controls::Control& control, bool from_settings_panel)
{
    auto& map = *Zelk::checked_cast<Controls::MappableControl>(&control);
    Menu::State state = Menu::state_of(map, m_session.is_project_category(), m_session.use_transparency(),
                                       m_services.get_preferences().get_recent_images(), m_resources.get_project());
    state.shorten_path = [this](const std::wstring& path) { return shorten_recent_path(path); };
    Controls::PushButton& button = map.get_button();
    std::uint32_t chosen = 0;
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        Menu::fill_menu(menu, Menu::rows(state));
        const Zelk::NativePoint at = button.client_to_screen({0, button.get_bounds().height()});
        if (const Controls::MenuItem* item = menu.popup(at.x, at.y))
            chosen = item->get_identifier();
        guard.release();
    }
    if (chosen == 0)
        return;
    Menu::Steps steps;
    steps.open_file = [&] {
        if (const std::wstring path = choose_image_file(); !path.empty())
            load_map_image(map, path, false, true);
    };
    // A recent entry keeps its place in the list; only the open dialog's file goes to its front.
    steps.load = [&](const std::wstring& image, bool reload, bool from_recent) {
        // A recent entry is a file the user chose earlier.
        if (from_recent)
            if (PVNLib::DataExchangeStorage* storage = thumbnail_image_storage(m_resources))
                allow_chosen_file(*storage, image);
        load_map_image(map, image, reload, false);
    };
    steps.placement = [&] { m_session.run_image_placement(map, from_settings_panel); };
    steps.project_changed = [this] {
        if (XProject* project = m_resources.get_project())
            project->set_modified(true);
    };
    Menu::carry_out(Menu::resolve(chosen, state), map, m_session.use_transparency(), steps);
}

void EditorImages::load_map_image(Controls::MappableControl& map, const std::wstring& image_id, bool reload,
                                  bool remember, bool show_progress)
{
    const std::wstring path = m_resources.image_id_to_path(image_id);
    // A file that is gone is told and leaves the recent list; the control keeps its image.
    if (!is_regular_file(path))
    {
        m_operations.show_message_box(Zelk::Strings::format(L"file %ls cannot be found.", path.c_str()),
                                      MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
        PVNCommon::Preferences& preferences = m_services.get_preferences();
        preferences.begin_update();
        preferences.remove_recent_image(path);
        preferences.end_update();
        refill_recent_images();
        return;
    }
    // The picture's size and format are read before the load starts: a file that is no picture, or one too
    // large, is told with the reader's message and changes nothing.
    try
    {
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        EditorImageWork::check_picture(file, 0);
        closer.close();
    }
    catch (const Zelk::Exception& error)
    {
        m_operations.show_message_box(error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
        return;
    }
    PVNLib::DataExchangeStorage* storage = thumbnail_image_storage(m_resources);
    if (storage == nullptr)
        throw Zelk::StateError(L"No image storage to load a map control's image.");
    // A file the user chose in the open dialog is his to use, whatever filter he edits.
    if (remember)
        allow_chosen_file(*storage, image_id);
    if (!m_map_load)
        m_map_load = std::make_unique<EditorMapImageLoad>(m_document_services.get_environment());
    m_session.get_form().set_enabled(false);
    m_operations.allow_rendering(false);
    try
    {
        m_map_wait.release_waiting();
        m_map_wait.loading = true;
        m_map_load_start = m_clock ? m_clock() : Zelk::OS::get_time();
        m_map_window_pending = true;
        m_map_show_progress = show_progress;
        m_map_load->start(
            *storage, image_id, reload,
            [this, &map, image_id, path, reload, remember](bool loaded) {
                m_map_wait.loading = false;
                m_map_wait.release_waiting();
                // Rendering and the window come back first, whatever the outcome.
                m_operations.allow_rendering(true);
                m_session.get_form().set_enabled(true);
                m_session.reporting([&] {
                    // The gamma notice tells how the image read was treated, whatever came of it.
                    update_gamma_notice(0);
                    if (!loaded)
                    {
                        // The copies render again what they showed before the load.
                        m_operations.resume_rendering();
                        m_operations.show_message_box(Zelk::Strings::format(L"Error loading %ls.", path.c_str()),
                                                      MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
                        return;
                    }
                    if (remember)
                    {
                        PVNCommon::Preferences& preferences = m_services.get_preferences();
                        preferences.begin_update();
                        preferences.add_recent_image(path);
                        preferences.end_update();
                        refill_recent_images();
                    }
                    // The image read again: the copies render it anew.
                    if (reload)
                    {
                        resume_after_image_change();
                        m_preview->refresh_thumbnails(1);
                        refresh_image_panels();
                        return;
                    }
                    map.set_image_name(image_id);
                });
            },
            [this](std::int32_t done, std::int32_t total, const std::wstring& id) {
                m_session.reporting([&] { report_map_image_progress(done, total, id); });
            });
    }
    catch (...)
    {
        m_map_wait.loading = false;
        m_operations.allow_rendering(true);
        m_session.get_form().set_enabled(true);
        throw;
    }
}

void EditorImages::report_map_image_progress(std::int32_t done, std::int32_t total, const std::wstring& image_id)
{
    if (!m_map_wait.loading || !m_map_show_progress)
        return;
    if (m_map_wait.progress)
    {
        m_map_wait.progress->set_loading_progress(static_cast<std::uint32_t>(done + 1),
                                                  static_cast<std::uint32_t>(total),
                                                  m_document_services.get_image_display_name(image_id));
        return;
    }
    // The window only for a slow load: once, after the delay, while less than three quarters are read.
    const double now = m_clock ? m_clock() : Zelk::OS::get_time();
    if (!m_map_window_pending || now - m_map_load_start <= FileProcessingOperation::FORM_DELAY)
        return;
    m_map_window_pending = false;
    if (total <= 0 || double(done + 1) / double(total) >= FileProcessingOperation::FORM_FRACTION)
        return;
    run_map_loading_window(done, total, image_id);
}

void EditorImages::run_map_loading_window(std::int32_t done, std::int32_t total, const std::wstring& image_id)
{
    m_map_wait.progress = std::make_unique<FileProcessingForm>(&m_session.get_form());
    m_map_wait.progress->set_loading_progress(static_cast<std::uint32_t>(done + 1), static_cast<std::uint32_t>(total),
                                              m_document_services.get_image_display_name(image_id));
    // The load's end (or Cancel) ends the run; a cancelled run gives the load up.
    m_map_wait.progress_running = true;
    try
    {
        m_map_wait.progress->execute(L"Loading...");
    }
    catch (...)
    {
        m_map_wait.progress_running = false;
        m_map_wait.release_waiting();
        throw;
    }
    m_map_wait.progress_running = false;
    if (m_map_wait.progress->is_cancelled())
        cancel_map_load();
    m_map_wait.release_waiting();
}

void EditorImages::cancel_map_load()
{
    if (!m_map_wait.loading)
        return;
    m_map_wait.loading = false;
    // The storage drops the request; its finish never runs, so the control keeps its image.
    if (m_map_load)
        m_map_load->cancel();
    m_map_wait.release_waiting();
    m_operations.allow_rendering(true);
    m_session.get_form().set_enabled(true);
    m_operations.resume_rendering();
}

void EditorImages::release_map_load()
{
    m_map_wait.loading = false;
    if (m_map_load)
        m_map_load->cancel();
    m_map_wait.release_waiting();
}

} // namespace PVN
