// The main window's source images: opening image files and selections, the recent images, the built-in
// previews and pasting from the clipboard. The pixels are read by the loader on a thread of its own; while it
// reads, the window is disabled and the preview's rendering waits.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/FilterImageIds.h"
#include "Application/Browser/Logic/ClipboardImageRules.h"
#include "Application/Browser/Logic/RecentFilesMenu.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/SafeFileReplace.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/FileDialogs.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/TextDrawing.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/Pasteboard.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <vector>

namespace PVN
{

using Zelk::Strings::format;
namespace Ids = BrowserMenuIds;
using namespace BrowserFormParts;

namespace
{

constexpr const wchar_t* CLIPBOARD_IMAGE_ID = L"ClipboardImage";
constexpr const wchar_t* OPEN_IMAGE_FILTER =
    L"BMP 24 or 32 bit|.bmp;.dib|JPEG|.jpg;.jpeg;.jpe|TIFF|.tif;.tiff|TGA|.tga|PNG|.png|OpenEXR|.exr|PFM|.pfm";
constexpr const wchar_t* PROJECT_FILE_FILTER = L"Parvane Project|.pvproj";

// The width, in the window's font, of a recent entry's path.
constexpr double RECENT_PATH_WIDTH = 400;

std::vector<std::wstring> recent_images(PVNCommon::Preferences& preferences)
{
    const std::list<std::wstring>& list = preferences.get_recent_images();
    return {list.begin(), list.end()};
}

void change_recent_images(PVNCommon::Preferences& preferences,
                          const std::function<void(PVNCommon::Preferences&)>& change)
{
    preferences.begin_update();
    change(preferences);
    preferences.end_update();
}

} // namespace

void BrowserImagesArea::bind_image_menus()
{
    Controls::MainMenu& menu = m_window.get_form().get_main_menu();
    for (const std::uint32_t id : {std::uint32_t(Ids::RECENT_IMAGES), std::uint32_t(Ids::RECENT_SELECTIONS)})
        if (Controls::MenuItem* submenu = Controls::CommandTable<FilterBrowserForm>::find_item(menu, id))
            submenu->popup_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &BrowserImagesArea::on_recent_images_popup));
}

void BrowserImagesArea::on_recent_images_popup(Controls::MenuPopupEventArgs& arguments)
{
    m_window.count_handled_event();
    auto* submenu = dynamic_cast<Controls::MenuItem*>(arguments.sender);
    if (submenu != nullptr)
        fill_recent_files_menu(*submenu);
}

void BrowserImagesArea::fill_recent_files_menu(Controls::MenuItem& submenu)
{
    const std::uint32_t base =
        submenu.get_identifier() == Ids::RECENT_IMAGES ? Ids::RECENT_IMAGES_FIRST : Ids::RECENT_SELECTIONS_FIRST;
    submenu.clear();
    // In plug-in mode the recent lists are not offered.
    if (!m_window.is_standalone())
        return;
    const std::vector<std::wstring> recent = recent_images(m_window.services().get_preferences());
    // A name that several entries share shows its whole path, cut to the width a menu item gives it.
    const auto shorten = [&](const std::wstring& path) {
        return Controls::Utils::shorten_text_for_control(m_window.get_form(), path, RECENT_PATH_WIDTH);
    };
    for (const RecentFilesMenu::Item& entry : RecentFilesMenu::items(base, recent, shorten))
    {
        Controls::MenuItem* item = submenu.add_item(entry.caption, entry.id);
        item->set_enabled(entry.enabled);
        if (entry.enabled)
            m_commands.bind_command(*item);
    }
}

void BrowserImagesArea::on_recent_image(std::uint32_t id)
{
    const bool selection = id > Ids::RECENT_SELECTIONS_FIRST;
    const std::uint32_t base = selection ? Ids::RECENT_SELECTIONS_FIRST : Ids::RECENT_IMAGES_FIRST;
    const std::vector<std::wstring> list = recent_images(m_window.services().get_preferences());
    if (const std::optional<std::size_t> entry = RecentFilesMenu::entry_of(base, id, list.size()))
        m_image_commands.load_source_image(
            list[*entry], selection ? BrowserImagesArea::selection : BrowserImagesArea::main_image, false);
}

void BrowserImagesArea::on_built_in_preview(std::uint32_t id)
{
    Controls::MenuItem* item =
        Controls::CommandTable<FilterBrowserForm>::find_item(m_window.get_form().get_main_menu(), id);
    if (item != nullptr && item->is_checked() && m_documents.get_active_document() != nullptr &&
        !m_documents.get_active_document()->get_standard_image_id().empty())
        return;
    Controls::MenuItem* transparency = Controls::CommandTable<FilterBrowserForm>::find_item(
        m_window.get_form().get_main_menu(), Ids::USE_TRANSPARENCY);
    const std::vector<StandardImageListEntry>& list = transparency != nullptr && transparency->is_checked()
                                                          ? get_transparent_standard_image_list()
                                                          : get_opaque_standard_image_list();
    const std::uint32_t index = id - Ids::BUILT_IN_PREVIEWS_FIRST;
    if (id < Ids::BUILT_IN_PREVIEWS_FIRST || index >= list.size())
        throw Zelk::LogicError(format(L"Invalid standard image menu item index = %d", static_cast<int>(index)));
    m_image_commands.load_source_image(list[index].id, BrowserImagesArea::main_image, false);
}

void BrowserImagesArea::on_use_transparency()
{
    Controls::MenuItem* transparency = Controls::CommandTable<FilterBrowserForm>::find_item(
        m_window.get_form().get_main_menu(), Ids::USE_TRANSPARENCY);
    if (transparency == nullptr)
        return;
    const bool was_transparent = transparency->is_checked();
    transparency->set_checked(!was_transparent);
    if (m_documents.get_active_document() == nullptr)
        return;
    const std::wstring& current = m_documents.get_active_document()->get_standard_image_id();
    // Only a built-in image has a counterpart of the other transparency: the image at the checked item's place
    // in the other list.
    if (get_standard_image_counterparts().count(current) == 0)
        return;
    const std::vector<StandardImageListEntry>& before =
        was_transparent ? get_transparent_standard_image_list() : get_opaque_standard_image_list();
    const std::vector<StandardImageListEntry>& after =
        was_transparent ? get_opaque_standard_image_list() : get_transparent_standard_image_list();
    Controls::MainMenu& menu = m_window.get_form().get_main_menu();
    for (std::size_t index = 0; index < before.size(); ++index)
    {
        const Controls::MenuItem* item = Controls::CommandTable<FilterBrowserForm>::find_item(
            menu, Ids::BUILT_IN_PREVIEWS_FIRST + static_cast<std::uint32_t>(index));
        if (item != nullptr && item->is_checked())
        {
            if (index < after.size())
                m_image_commands.load_source_image(after[index].id, BrowserImagesArea::main_image, false);
            return;
        }
    }
    throw Zelk::LogicError(
        L"None of standard images menu item is selected while standard image is loaded as the main image");
}

void BrowserImagesArea::update_built_in_preview_marks()
{
    const Document* active = m_documents.get_active_document();
    if (!m_window.application().get_data_exchange().is_local() || active == nullptr ||
        active->get_artboard() != nullptr)
        return;
    Controls::MainMenu& menu = m_window.get_form().get_main_menu();
    const auto item_at = [&](std::size_t index) {
        return Controls::CommandTable<FilterBrowserForm>::find_item(menu, Ids::BUILT_IN_PREVIEWS_FIRST +
                                                                              static_cast<std::uint32_t>(index));
    };
    const std::wstring& id = active->get_standard_image_id();
    const auto shows = [&](const std::vector<StandardImageListEntry>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const StandardImageListEntry& entry) { return entry.id == id; });
    };
    const bool transparent = !id.empty() && shows(get_transparent_standard_image_list());
    if (!id.empty() && (transparent || shows(get_opaque_standard_image_list())))
    {
        // The submenu lists the images of the picture's kind: its item is checked, and Use Transparency tells
        // which kind that is.
        const std::vector<StandardImageListEntry>& list =
            transparent ? get_transparent_standard_image_list() : get_opaque_standard_image_list();
        for (std::size_t index = 0; index < list.size(); ++index)
            if (Controls::MenuItem* item = item_at(index))
                item->set_checked(list[index].id == id);
        if (Controls::MenuItem* transparency =
                Controls::CommandTable<FilterBrowserForm>::find_item(menu, Ids::USE_TRANSPARENCY))
            transparency->set_checked(transparent);
        return;
    }
    const std::size_t count =
        std::max(get_opaque_standard_image_list().size(), get_transparent_standard_image_list().size());
    for (std::size_t index = 0; index < count; ++index)
        if (Controls::MenuItem* item = item_at(index); item != nullptr && item->is_checked())
        {
            item->set_checked(false);
            return;
        }
}

void FilterBrowserForm::open_source_image(std::int32_t target)
{
    if (!m_standalone)
        return;
    if (const std::wstring path = m_images.choose_source_image_file(); !path.empty())
        load_source_image(path, target, true);
}

void FilterBrowserForm::create_file_dialogs()
{
    m_dialogs.open_image = std::make_unique<Controls::OpenDialog>(m_form.get());
    m_dialogs.open_image->set_filter(OPEN_IMAGE_FILTER);
    m_dialogs.open_image->set_filter_index(1);
    m_images.open_image_dialog = m_dialogs.open_image.get();

    m_dialogs.open_project_dialog = std::make_unique<Controls::OpenDialog>(m_form.get());
    m_dialogs.open_project_dialog->set_title(L"Open Project");
    m_dialogs.open_project_dialog->set_filter(PROJECT_FILE_FILTER);
    m_dialogs.open_project_dialog->set_filter_index(1);
    m_dialogs.open_project_dialog->set_default_extension(L"pvproj");

    const PVNCommon::FileFormatOptions& options = m_application.get_file_format_options();
    const std::wstring format = options.get_default_format(true);
    m_dialogs.save_image_dialog = std::make_unique<Controls::SaveDialog>(m_form.get());
    m_dialogs.save_image_dialog->set_filter(PVNCommon::FileFormatOptions::get_file_dialog_filter());
    m_dialogs.save_image_dialog->set_filter_index(
        PVNCommon::FileFormatOptions::get_format_index(options.get_default_format()));
    m_dialogs.save_image_dialog->set_file_name(Zelk::Strings::format(L"%ls.%ls", L"Untitled", format.c_str()));
    m_dialogs.save_image_dialog->set_default_extension(format);
    std::vector<std::wstring> formats;
    PVNCommon::FileFormatOptions::get_format_names(formats);
    m_dialogs.save_image_dialog->set_type_names(formats);

    m_dialogs.save_project_dialog = std::make_unique<Controls::SaveDialog>(m_form.get());
    m_dialogs.save_project_dialog->set_filter(PROJECT_FILE_FILTER);
    m_dialogs.save_project_dialog->set_filter_index(1);
    m_dialogs.save_project_dialog->set_default_extension(L"pvproj");
    m_dialogs.save_project_dialog->set_type_names({L"Parvane Project"});
}

void FilterBrowserForm::release_file_dialogs()
{
    m_images.open_image_dialog = nullptr;
    Zelk::DeferredException deferred;
    const auto release = [&](auto& dialog) {
        deferred.run([&] {
            if (dialog)
                dialog->release();
        });
        dialog.reset();
    };
    release(m_dialogs.open_image);
    release(m_dialogs.open_project_dialog);
    release(m_dialogs.save_image_dialog);
    release(m_dialogs.save_project_dialog);
    deferred.raise_if_any();
}

std::wstring BrowserImagesArea::choose_source_image_file()
{
    if (open_image_dialog == nullptr)
        return {};
    Controls::OpenDialog& dialog = *open_image_dialog;
    const bool chosen = dialog.run() && !dialog.get_paths().empty();
    return chosen ? dialog.get_paths().front() : std::wstring();
}

bool FilterBrowserForm::can_paste_into_document() const
{
    return !m_documents.no_documents && m_documents.active != nullptr && m_documents.active->get_artboard() == nullptr;
}

bool FilterBrowserForm::can_paste_image() const
{
    if (!can_paste_into_document())
        return false;
    Zelk::IO::NativeClipboardWrapper clipboard;
    const bool offered = ClipboardImageRules::first_offered([&](int type) { return clipboard.has_data(type); }) != 0;
    clipboard.release();
    return offered;
}

void FilterBrowserForm::paste_image()
{
    if (m_documents.no_documents || m_documents.active == nullptr || is_loading_image())
        return;
    // The clipboard is read here, on the user-interface thread; the loader reads its bytes from a private file.
    Zelk::IO::NativeClipboardWrapper clipboard;
    Zelk::ReleaseGuard clipboard_guard(clipboard);
    const int type = ClipboardImageRules::first_offered([&](int offered) { return clipboard.has_data(offered); });
    if (type == 0)
    {
        show_message_box_titled(m_form->get_handle(), L"Clipboard does not have the image with suitable format.",
                                m_form->get_text(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST);
        return;
    }
    std::unique_ptr<Zelk::IO::Stream> data;
    clipboard.get_data(type, data);
    std::unique_ptr<Zelk::ReleaseGuard> data_guard;
    if (data != nullptr)
        data_guard = std::make_unique<Zelk::ReleaseGuard>(*data);
    // The pasteboard gives nothing for data over its size cap or that another program did not hand over.
    if (data == nullptr || data->get_size() == 0)
    {
        show_message_box_titled(m_form->get_handle(), L"Clipboard does not have the image with suitable format.",
                                m_form->get_text(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST);
        return;
    }
    // The platform's clipboard answers only on the user-interface thread: its bytes go to a private file that the
    // loader reads. A failure to read or keep them is told as a failed paste.
    std::wstring file;
    try
    {
        file = SafeFileReplace::create_temporary_file(m_application.get_temporary_folder(), L"paste-");
    }
    catch (const Zelk::Exception& error)
    {
        show_paste_notice(L"Could not paste the image due to an error:", error.get_message());
        return;
    }
    try
    {
        Zelk::IO::File output(file, Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(output);
        std::vector<std::uint8_t> buffer(1 << 16);
        std::uint64_t left = data != nullptr ? data->get_size() : 0;
        while (left > 0)
        {
            const std::uint64_t piece = std::min<std::uint64_t>(left, buffer.size());
            data->read(piece, buffer.data());
            output.write(piece, buffer.data());
            left -= piece;
        }
        closer.close();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::IO::delete_file(file);
        show_paste_notice(L"Could not paste the image due to an error:", error.get_message());
        return;
    }
    catch (...)
    {
        Zelk::IO::delete_file(file);
        throw;
    }
    m_images.pasted_file = file;
    load_source_image(CLIPBOARD_IMAGE_ID, BrowserImagesArea::main_image, false);
}

std::wstring BrowserImagesArea::source_image_path(const std::wstring& id) const
{
    if (id == CLIPBOARD_IMAGE_ID && !pasted_file.empty())
        return pasted_file;
    // Built-in and project images by their ids; any other id is a path the user chose, and must name an image file.
    BrowserApplication& application = m_window.application();
    const std::wstring path = application.get_image_id_converter().convert(id);
    if (!Zelk::IO::file_exists(path))
        return path;
    return FilterImageIds(application.get_image_id_converter(), [] { return true; }).convert(id);
}

void FilterBrowserForm::create_image_loader()
{
    m_images.image_loader = std::make_unique<PVNLib::DataExchangeLoader>(&m_services.get_environment());
    m_images.image_loader->on_complete = [this](const PVNLib::DataExchangeLoader::EventArgs&) {
        m_images.on_image_loading_complete();
    };
    // A failure of any kind ends the load with its message: the loader tells the reader's own refusals as
    // errors and any other failure as an exception.
    const auto failed = [this](const PVNLib::DataExchangeLoader::ExceptionEventArgs& arguments) {
        m_images.on_image_loading_error(arguments.exception);
    };
    m_images.image_loader->on_error = failed;
    m_images.image_loader->on_exception = failed;
    m_images.image_loader->on_cancelled = [this](const PVNLib::DataExchangeLoader::EventArgs&) {
        m_images.on_image_loading_cancelled();
    };
    m_images.image_loader->on_progress = [this](const PVNLib::DataExchangeLoader::ProgressEventArgs& arguments) {
        BrowserFormParts::run_reporting_failure(*m_form, [&] { m_images.on_image_loading_progress(arguments); });
    };
}

void FilterBrowserForm::load_source_image(const std::wstring& id, std::int32_t target, bool add_to_recent)
{
    if (m_documents.no_documents || m_documents.active == nullptr || is_loading_image())
    {
        m_images.discard_pasted_file();
        return;
    }
    const bool pasted = id == CLIPBOARD_IMAGE_ID;
    std::wstring path;
    try
    {
        path = m_images.source_image_path(id);
        if (!pasted && !Zelk::IO::file_exists(path))
        {
            show_message_box_titled(m_form->get_handle(), format(L"file %ls cannot be found.", path.c_str()),
                                    m_form->get_text(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                                    MESSAGE_DEFAULT_FIRST);
            change_recent_images(m_services.get_preferences(),
                                 [&](PVNCommon::Preferences& preferences) { preferences.remove_recent_image(path); });
            return;
        }
        // The picture's size is read before the load: a file that is no picture is told without the load.
        if (!pasted)
        {
            Zelk::IO::File file(path, Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(file);
            const Zelk::Graphics::BitmapMetadata metadata(file, 0);
            closer.close();
        }
    }
    catch (const Zelk::Exception& error)
    {
        m_images.discard_pasted_file();
        show_message_box_titled(m_form->get_handle(), error.get_message(), m_form->get_text(), MESSAGE_BUTTONS_OK,
                                MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    if (pasted && !pasted_image_fits(path))
    {
        m_images.discard_pasted_file();
        return;
    }
    Document& document = *m_documents.active;
    if (document.is_render_ready())
    {
        document.get_rendering_manager()->stop_rendering();
        m_control_dialogs.stop_control_thumbnails();
    }
    if (DocumentView* view = active_view())
        view->get_fetching_manager()->abort();
    m_images.loading_selection = target == BrowserImagesArea::selection;
    // The filter's size is to follow the new image: the document keeps its ratio to the old image's shorter side.
    document.update_relative_size(m_images.loading_selection);
    m_images.add_to_recent = add_to_recent;
    m_images.loading_path = path;
    m_images.pending_image_id = id;
    m_images.load_started = now();
    m_images.load_form_pending = true;
    m_form->set_enabled(false);
    // A start that fails leaves the window as it was: enabled, rendering, and no load pending.
    try
    {
        probe_work(L"load_source_image");
        PVNLib::DataExchangeLoader::LoadingData data;
        data.target = document.get_data_exchange();
        data.path = path;
        data.as_mask = m_images.loading_selection;
        m_images.image_loader->start_loading(data, true);
    }
    catch (...)
    {
        m_images.end_image_load();
        throw;
    }
}

void BrowserImagesArea::on_image_loading_progress(const PVNLib::DataExchangeLoader::ProgressEventArgs& arguments)
{
    m_window.count_handled_event();
    if (!pending_image_id || arguments.total <= 0)
        return;
    FileProcessingForm& form = *m_operations.progress_form;
    const auto done = static_cast<std::uint32_t>(std::max(arguments.done, 0) + 1);
    const auto total = static_cast<std::uint32_t>(arguments.total);
    form.set_loading_progress(std::min(done, total), total, Zelk::IO::get_file_name(loading_path));
    if (!load_form_pending || m_window.now() - load_started <= FileProcessingOperation::FORM_DELAY)
        return;
    load_form_pending = false;
    if (static_cast<double>(done) / total >= FileProcessingOperation::FORM_FRACTION)
        return;
    // The window runs until the load ends (completed, failed or given up) or the user cancels it; a cancelled run
    // asks the loader to stop, and the load's end follows.
    load_form_shown = true;
    say(L"progress shown: loading");
    try
    {
        form.execute_loading();
    }
    catch (...)
    {
        load_form_shown = false;
        throw;
    }
    load_form_shown = false;
    if (form.is_cancelled() && image_loader && image_loader->is_loading() && !image_loader->is_cancel_requested())
        image_loader->cancel_loading();
}

void BrowserImagesArea::on_image_loading_complete()
{
    end_image_loading(true, nullptr);
}

void BrowserImagesArea::on_image_loading_error(const Zelk::Exception* error)
{
    end_image_loading(false, error);
}

void BrowserImagesArea::on_image_loading_cancelled()
{
    // A load given up for a filter being left ends as any other: the window goes on with what it was doing.
    const Document* document = m_documents.get_active_document();
    if (abandoning || document == nullptr || document->get_artboard() == nullptr)
    {
        end_image_loading(false, nullptr);
        return;
    }
    // An artboard whose picture the user gave up has no tab to show it in.
    if (!end_load_form())
        return;
    pending_image_id.reset();
    loading_selection = false;
    loading_path.clear();
    discard_pasted_file();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] { m_documents.get_view()->close_current(); });
    if (m_artboards->waits_to_open())
    {
        BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] { m_artboards->open_waiting_artboards(); });
        // The last artboard's tab open, the window takes input again; one whose picture loads ends with its load.
        if (!pending_image_id)
            m_window.get_form().set_enabled(true);
        m_commands.update_commands();
        return;
    }
    m_window.get_form().set_enabled(true);
    m_commands.update_commands();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] { m_commands.process_pending_requests(); });
}

bool BrowserImagesArea::end_load_form()
{
    m_window.count_handled_event();
    // A progress window shown for the load ends with it.
    load_form_pending = false;
    if (load_form_shown)
        m_operations.progress_form->complete();
    return pending_image_id.has_value();
}

void BrowserImagesArea::end_image_loading(bool completed, const Zelk::Exception* error)
{
    if (!end_load_form())
        return;
    const std::wstring id = *pending_image_id;
    const bool selection = loading_selection;
    if (completed && m_documents.get_active_document() != nullptr)
    {
        if (!selection)
        {
            m_documents.get_active_document()->set_standard_image_id(id);
            m_tabs.update_preview_size();
            m_tabs.refresh_preview();
            if (m_window.is_standalone())
            {
                change_recent_images(m_window.services().get_preferences(),
                                     [](PVNCommon::Preferences& preferences) { preferences.count_new_open_image(); });
                // The note about the default source image no longer holds.
                if (NotifyManager* notices = m_notices->active_notices())
                    notices->remove_message(L"NewOpenCountMessageID");
            }
        }
        else if (m_documents.is_render_ready() && m_documents.get_active_document()->get_filter() != nullptr)
            m_map_loads->update_settings_controls();
        if (add_to_recent)
            change_recent_images(m_window.services().get_preferences(),
                                 [&](PVNCommon::Preferences& preferences) { preferences.add_recent_image(id); });
        say(format(L"image loaded: %ls", id.c_str()));
    }
    end_image_load();
    update_built_in_preview_marks();
    if (completed)
        m_image_commands.update_gamma_notice(0);
    if (!completed && error != nullptr)
    {
        const bool size_mismatch = dynamic_cast<const Zelk::MaskBitmapSizeMismatch*>(error) != nullptr;
        const bool tab_open = m_documents.get_active_document() != nullptr;
        const std::wstring message = size_mismatch && tab_open ? selection_size_message() : error->get_message();
        show_message_box_titled(m_window.get_form().get_handle(), message, m_window.get_form().get_text(),
                                MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    }
    // Artboards that waited for this picture open now.
    if (m_artboards->waits_to_open())
        BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] { m_artboards->open_waiting_artboards(); });
    // Requests from outside that came while the window read the picture are opened now (not while the load is
    // given up for a filter being left: the window goes on with what it was doing).
    if (!abandoning)
        BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] { m_commands.process_pending_requests(); });
}

std::wstring BrowserImagesArea::selection_size_message() const
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_documents.get_active_document()->get_data_exchange()->get_image_size(width, height);
    return format(L"The selection must have the same dimensions as the main image, %ux%u pixels.",
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void BrowserImagesArea::end_image_load()
{
    pending_image_id.reset();
    loading_selection = false;
    loading_path.clear();
    discard_pasted_file();
    Zelk::DeferredException deferred;
    deferred.run([&] { m_window.get_form().set_enabled(true); });
    deferred.run([&] {
        if (DocumentView* view = m_tabs.active_view())
            view->get_fetching_manager()->start();
    });
    deferred.run([&] {
        if (m_documents.is_render_ready())
            m_tabs.restart_preview(false);
    });
    deferred.run([&] { m_map_loads->restart_control_thumbnails(); });
    deferred.run([&] { m_commands.update_commands(); });
    deferred.raise_if_any();
}

void BrowserImagesArea::discard_pasted_file()
{
    if (pasted_file.empty())
        return;
    const std::wstring file = std::move(pasted_file);
    pasted_file.clear();
    try
    {
        Zelk::IO::delete_file(file);
    }
    catch (const Zelk::Exception&)
    {
        // The private temporary folder goes with the run.
    }
}

void BrowserImagesArea::wait_for_load()
{
    if (image_loader && image_loader->is_loading())
        image_loader->wait_loading();
}

void BrowserImagesArea::release_images()
{
    // A save, copy or export still running is stopped and its worker ended before what it writes from goes.
    m_operations.operation.reset();
    // A map control's picture still being read is given up before the storage goes.
    m_map_loads->drop_map_image_load();
    if (image_loader)
    {
        if (image_loader->is_loading())
        {
            // The window goes: the load given up here ends without touching it.
            pending_image_id.reset();
            image_loader->cancel_loading();
            image_loader->wait_loading();
        }
        image_loader->release();
        image_loader.reset();
    }
    discard_pasted_file();
}

} // namespace PVN
