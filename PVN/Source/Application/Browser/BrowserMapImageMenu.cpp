// The image menu of a map control on the Settings page: open a file, a recent image, a project image or a built-in
// preview, reload or unload the image, switch a built-in image to its other variant, or place the image. The rows
// and what a chosen row asks for are the editor's menu rules; the image storage reads the picture in the
// background, and the control takes its new name (which renders the filter again) only once it is loaded.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Browser/BrowserMapImageLoad.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <map>

namespace PVN
{

using Menu = EditorMapImageMenu;

namespace
{

void change_preferences(PVNCommon::Preferences& preferences, const std::function<void(PVNCommon::Preferences&)>& change)
{
    preferences.begin_update();
    change(preferences);
    preferences.end_update();
}

void mark_project_changed(const BrowserApplication& application)
{
    if (XProject* project = application.get_project())
        project->set_modified(true);
}

} // namespace

EditorMapImageMenu::State BrowserControlsArea::map_image_menu_state(const Controls::MappableControl& map) const
{
    // A project's filter takes the project's images only.
    const bool project =
        dynamic_cast<const PVNLib::FilterCategoryProject*>(m_navigation.get_current_category()) != nullptr;
    EditorMapImageMenu::State state =
        Menu::state_of(map, project, map_image_transparent, m_window.services().get_preferences().get_recent_images(),
                       m_window.application().get_project());
    // A name that several recent entries share shows its whole path, cut to the width a menu item gives it.
    const Controls::Form& form = m_window.get_form();
    state.shorten_path = [&form](const std::wstring& path) {
        return Controls::Utils::shorten_text_for_control(form, path, 400);
    };
    return state;
}

std::vector<EditorMapImageMenu::Row> FilterBrowserForm::map_image_menu_rows(const Controls::MappableControl& map) const
{
    return Menu::rows(m_control_dialogs.map_image_menu_state(map));
}

void BrowserControlsArea::on_map_image_menu(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        auto* notification = dynamic_cast<const Controls::ControlNotificationEventArgs*>(&arguments);
        if (notification == nullptr)
            throw Zelk::TypeCastError(L"Unexpected record of a map control's image menu request.");
        show_map_image_menu(*Zelk::checked_cast<Controls::MappableControl>(notification->sender));
    });
}

void BrowserControlsArea::show_map_image_menu(Controls::MappableControl& map)
{
    std::uint32_t chosen = 0;
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        Menu::fill_menu(menu, m_image_commands.map_image_menu_rows(map));
        // Just below the control's menu button.
        Controls::PushButton& button = map.get_button();
        const Zelk::NativePoint at = button.client_to_screen({0, button.get_bounds().height()});
        if (const Controls::MenuItem* item = menu.popup(at.x, at.y))
            chosen = item->get_identifier();
        guard.release();
    }
    if (chosen != 0)
        m_image_commands.choose_map_image_menu_item(map, chosen);
}

void FilterBrowserForm::choose_map_image_menu_item(Controls::MappableControl& map, std::uint32_t id)
{
    const Menu::State state = m_control_dialogs.map_image_menu_state(map);
    Menu::Steps steps;
    steps.open_file = [&] {
        if (const std::wstring path = m_images.choose_source_image_file(); !path.empty())
            m_control_dialogs.load_map_image(map, path, false, true);
        else
            process_pending_requests();
    };
    steps.load = [&](const std::wstring& image, bool reload, bool) {
        m_control_dialogs.load_map_image(map, image, reload, false);
    };
    steps.unloaded = [&] {
        if (state.project)
            mark_project_changed(m_application);
    };
    steps.placement = [&] {
        m_control_dialogs.run_placement_window(map);
        process_pending_requests();
    };
    steps.project_changed = [&] { mark_project_changed(m_application); };
    Menu::carry_out(Menu::resolve(id, state), map, m_control_dialogs.map_image_transparent, steps);
}

void BrowserControlsArea::remove_map_image_handlers()
{
    if (map_load)
        map_load->unsubscribe_load_image_events();
}

void BrowserControlsArea::stop_control_thumbnails()
{
    if (m_side.filter_controls)
        m_side.filter_controls->stop_thumbnails();
}

void BrowserControlsArea::restart_control_thumbnails()
{
    if (m_side.filter_controls && m_documents.is_render_ready())
        m_side.filter_controls->request_thumbnails(false);
}

bool FilterBrowserForm::is_loading_map_image() const
{
    return m_control_dialogs.map_load != nullptr && m_control_dialogs.map_load->is_running();
}

void BrowserControlsArea::load_map_image(Controls::MappableControl& map, const std::wstring& image_id, bool reload,
                                         bool add_to_recent)
{
    check_filter_loaded();
    if (m_image_commands.is_loading_map_image() || m_image_commands.is_loading_image())
        return;
    // A file that is gone is told and leaves the recent list; the control keeps its image.
    const std::wstring path = m_images.source_image_path(image_id);
    if (!Zelk::IO::file_exists(path))
    {
        show_message_box_titled(m_window.get_form().get_handle(),
                                Zelk::Strings::format(L"file %ls cannot be found.", path.c_str()),
                                m_window.get_form().get_text(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                                MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        change_preferences(m_window.services().get_preferences(),
                           [&](PVNCommon::Preferences& preferences) { preferences.remove_recent_image(path); });
        m_commands.process_pending_requests();
        return;
    }
    ServicesHost& services = m_window.services();
    // The storage the document renders from: its artboard's own, else the window's.
    PVNLib::DataExchangeStorage* storage = m_documents.get_images();
    if (m_documents.get_active_document() != nullptr && m_documents.get_active_document()->get_artboard() != nullptr)
        storage = m_documents.get_active_document()->get_artboard()->get_data_exchange_storage();
    if (storage == nullptr)
        throw Zelk::StateError(L"No image storage to load a map control's image.");
    if (!map_load)
        map_load = std::make_unique<BrowserMapImageLoad>(services.get_environment());

    // The old picture's work stops while the new one is read, the presets' and the filter list's thumbnails
    // included; the window takes no input meanwhile.
    if (m_documents.is_render_ready())
        m_documents.get_active_document()->get_rendering_manager()->stop_rendering();
    m_side.filter_controls->stop_thumbnails();
    if (m_side.presets != nullptr)
        m_side.presets->set_rendering_active(false);
    if (PVNLib::RenderingManager* thumbnails = m_library.get_thumbnails_renderer();
        thumbnails != nullptr && thumbnails->has_rendering_storage())
        thumbnails->stop_rendering();
    m_window.get_form().set_enabled(false);
    const auto resume = [this](bool reread) {
        Zelk::DeferredException deferred;
        deferred.run([&] { m_window.get_form().set_enabled(true); });
        deferred.run([&] {
            if (m_documents.is_render_ready())
                m_tabs.restart_preview(false);
        });
        deferred.run([&] { m_side.filter_controls->request_thumbnails(reread); });
        deferred.run([&] {
            if (m_side.presets != nullptr)
                m_side.presets->set_rendering_active(true);
        });
        deferred.run([&] {
            if (m_library.renders_thumbnails())
                m_library.render_waiting_thumbnails();
        });
        deferred.raise_if_any();
    };
    try
    {
        map_load->start(
            *storage, image_id, reload,
            [this, &map, image_id, reload, add_to_recent, resume](bool loaded) {
                BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
                    // The control takes the name first: its change renders the filter with the new picture.
                    if (loaded && map.get_image_name() != image_id)
                        map.set_image_name(image_id);
                    resume(loaded && reload);
                    if (!loaded)
                        show_message_box_titled(m_window.get_form().get_handle(),
                                                Zelk::Strings::format(L"Error loading %ls.", image_id.c_str()),
                                                m_window.get_form().get_text(), MESSAGE_BUTTONS_OK,
                                                MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
                    else if (add_to_recent)
                        change_preferences(
                            m_window.services().get_preferences(),
                            [&](PVNCommon::Preferences& preferences) { preferences.add_recent_image(image_id); });
                    m_image_commands.update_gamma_notice(0);
                    m_commands.process_pending_requests();
                });
            },
            {},
            [this, resume] {
                // A cancelled load leaves the control's picture as it was: only the waiting ends.
                BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
                    resume(false);
                    m_commands.process_pending_requests();
                });
            });
    }
    catch (...)
    {
        resume(false);
        throw;
    }
}

} // namespace PVN
