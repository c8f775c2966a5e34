// The window's source images: opening a picture or a selection from a file or the clipboard, a blank picture,
// clearing the selection, saving the shown result and copying it to the clipboard. The long work runs as one
// operation of the window on its worker (EditorImageState, EditorImageWork); the window is enabled again and the
// handlers are removed before any message about the outcome is shown.
#include "Application/Editor/EditorImages.h"

#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorImagesSession.h"
#include "Application/Editor/EditorPreviewRestart.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/NewImageForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorImageRules.h"
#include "Application/Editor/EditorImageWork.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Panels/EditorMapImageLoad.h"
#include "Application/Panels/EditorLayout.h"
#include "Application/Panels/EditorMapImageMenu.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/MessageBoxes.h"

#include "Controls/Workspace/FilterEditor.h"
#include "Controls/FileDialogs.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/TextDrawing.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/PlatformPasteboard.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace PVN
{

namespace
{

using Kind = FileProcessingOperation::Kind;
using Outcome = FileProcessingOperation::Outcome;
using Zelk::Strings::format;

constexpr const wchar_t* PASTING_NOTICE = L"PastingIncorrectImage";
constexpr std::int32_t PASTING_NOTICE_TIME = 30000;
// The recent images' submenus show the first nine entries.
constexpr std::uint32_t RECENT_IMAGES_SHOWN = 9;

PVNLib::DataExchange& exchange(DocumentServices& documents, ApplicationResources& resources)
{
    if (PVNLib::DataExchange* active = documents.get_data_exchange())
        return *active;
    return resources.get_data_exchange();
}

// The picture a load reads: a file kept open, or clipboard bytes.
struct PictureSource
{
    std::wstring path;
    std::shared_ptr<Zelk::IO::Stream> stream;
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
};

std::shared_ptr<Zelk::IO::Stream> released_on_delete(Zelk::IO::Stream* stream)
{
    return std::shared_ptr<Zelk::IO::Stream>(stream, [](Zelk::IO::Stream* owned) {
        try
        {
            owned->release();
        }
        catch (const Zelk::Exception&)
        {
        }
        delete owned;
    });
}

bool is_regular_file(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(Zelk::Strings::to_utf8(path)), error);
}

} // namespace

EditorImages::EditorImages(EditorImagesSession& session, FilterEditorOperations& operations,
                           const EditorControls& controls, ServicesHost& services, DocumentServices& documents,
                           ApplicationResources& resources)
    : m_session(session), m_operations(operations), m_controls(controls), m_services(services),
      m_document_services(documents), m_resources(resources), m_state(services.get_environment())
{
}

EditorImages::~EditorImages() = default;

std::vector<Controls::MenuItem*> EditorImages::fill_recent_images_menu(Controls::Menu& menu, std::uint32_t base)
{
    // The entries take the identifiers base + 1 to base + 9, the placeholder of an empty list base + 10.
    const std::uint32_t empty_item_id = base + 10;
    menu.clear();
    std::vector<Controls::MenuItem*> items;
    const std::list<std::wstring>& recent = m_services.get_preferences().get_recent_images();
    if (recent.empty())
    {
        menu.add_item(L"Empty", empty_item_id)->set_enabled(false);
        return items;
    }
    std::uint32_t number = 0;
    for (const std::wstring& label : EditorMapImageMenu::recent_labels(
             {recent.begin(), recent.end()}, [this](const std::wstring& path) { return shorten_recent_path(path); }))
    {
        Controls::MenuItem* item = menu.add_item(label, base + ++number);
        m_session.bind_command(*item);
        items.push_back(item);
    }
    return items;
}

std::wstring EditorImages::shorten_recent_path(const std::wstring& path) const
{
    Zelk::NativeFont* font = m_session.get_form().get_font();
    if (font == nullptr)
        return path;
    return Controls::Utils::shorten_path(path, nullptr, *font,
                                         Zelk::Graphics::UserInt(EditorLayout::RECENT_PATH_WIDTH));
}

void EditorImages::load_recent_image(std::uint32_t index, ImageTarget target)
{
    // An entry removed since the submenu was filled does nothing; the list keeps its order.
    const std::list<std::wstring>& recent = m_services.get_preferences().get_recent_images();
    if (index >= RECENT_IMAGES_SHOWN || index >= recent.size())
        return;
    const std::wstring path = *std::next(recent.begin(), static_cast<std::ptrdiff_t>(index));
    load_image(path, IMAGE_FROM_FILE, target);
}

namespace
{

// The position of a built-in picture in the list of its variant (opaque or transparent), or none.
std::optional<std::size_t> built_in_position(const std::wstring& id)
{
    if (id.empty() || !is_standard_image(id))
        return std::nullopt;
    const std::vector<StandardImageListEntry>& list =
        is_opaque_standard_image(id) ? get_opaque_standard_image_list() : get_transparent_standard_image_list();
    for (std::size_t position = 0; position < list.size(); ++position)
        if (list[position].id == id)
            return position;
    return std::nullopt;
}

std::wstring shown_standard_image(DocumentServices& documents)
{
    const Document* document = documents.get_active_document();
    return document != nullptr ? document->get_standard_image_id() : std::wstring();
}

} // namespace

void EditorImages::fill_built_in_previews(Controls::Menu& menu)
{
    const std::optional<std::size_t> current = built_in_position(shown_standard_image(m_document_services));
    std::uint32_t id = FilterEditorMenuIds::BUILT_IN_PREVIEWS_FIRST;
    const std::vector<StandardImageListEntry>& list = get_opaque_standard_image_list();
    for (std::size_t position = 0; position < list.size(); ++position)
    {
        if (id > FilterEditorMenuIds::BUILT_IN_PREVIEWS_LAST)
            break;
        Controls::MenuItem* item = menu.add_item(list[position].display_name, id++, true, 1);
        item->set_checked(current && *current == position);
        m_session.bind_command(*item);
    }
    menu.add_separator();
    m_session.bind_command(*menu.add_item(L"Use Transparency", FilterEditorMenuIds::USE_TRANSPARENCY));
}

bool EditorImages::built_in_transparency() const
{
    const Controls::MenuItem* item = m_session.menu_item(FilterEditorMenuIds::USE_TRANSPARENCY);
    return item != nullptr && item->is_checked();
}

void EditorImages::load_built_in_preview(std::uint32_t index)
{
    const std::vector<StandardImageListEntry>& list =
        built_in_transparency() ? get_transparent_standard_image_list() : get_opaque_standard_image_list();
    if (index >= list.size())
        throw Zelk::LogicError(format(L"Invalid standard image menu item index = %d", static_cast<int>(index)));
    // The picture's own item was checked already: it stays as it is.
    if (const std::optional<std::size_t> current = built_in_position(shown_standard_image(m_document_services));
        current && *current == index)
        return;
    m_session.check_menu_item(FilterEditorMenuIds::BUILT_IN_PREVIEWS_FIRST + index);
    load_image(list[index].id, IMAGE_FROM_BUILT_IN, IMAGE_MAIN);
}

void EditorImages::update_builtin_previews_menu()
{
    const std::wstring shown = shown_standard_image(m_document_services);
    const Document* document = m_document_services.get_active_document();
    const bool artboard = document != nullptr && document->get_artboard() != nullptr;
    if (!artboard && exchange(m_document_services, m_resources).is_local())
        if (const std::optional<std::size_t> position = built_in_position(shown))
        {
            m_session.check_menu_item(FilterEditorMenuIds::BUILT_IN_PREVIEWS_FIRST +
                                      static_cast<std::uint32_t>(*position));
            if (Controls::MenuItem* transparency = m_session.menu_item(FilterEditorMenuIds::USE_TRANSPARENCY))
                transparency->set_checked(!is_opaque_standard_image(shown));
            return;
        }
    if (!shown.empty() && is_standard_image(shown))
        return;
    for (std::uint32_t id = FilterEditorMenuIds::BUILT_IN_PREVIEWS_FIRST;
         id <= FilterEditorMenuIds::BUILT_IN_PREVIEWS_LAST; ++id)
        if (Controls::MenuItem* item = m_session.menu_item(id); item != nullptr && item->is_checked())
        {
            item->set_checked(false);
            return;
        }
}

void EditorImages::toggle_built_in_transparency()
{
    Controls::MenuItem* item = m_session.menu_item(FilterEditorMenuIds::USE_TRANSPARENCY);
    if (item == nullptr)
        return;
    const bool transparent = !item->is_checked();
    item->set_checked(transparent);
    const std::wstring shown = shown_standard_image(m_document_services);
    if (shown.empty() || !is_standard_image(shown))
        return;
    // The checked built-in item's picture comes back in the variant the item now asks for.
    std::optional<std::size_t> checked;
    for (std::uint32_t id = FilterEditorMenuIds::BUILT_IN_PREVIEWS_FIRST;
         id <= FilterEditorMenuIds::BUILT_IN_PREVIEWS_LAST && !checked; ++id)
        if (const Controls::MenuItem* built_in = m_session.menu_item(id); built_in != nullptr && built_in->is_checked())
            checked = id - FilterEditorMenuIds::BUILT_IN_PREVIEWS_FIRST;
    if (!checked)
        throw Zelk::LogicError(
            L"None of standard images menu item is selected while standard image is loaded as the main image");
    const std::vector<StandardImageListEntry>& list =
        transparent ? get_transparent_standard_image_list() : get_opaque_standard_image_list();
    if (*checked >= list.size())
        throw Zelk::LogicError(format(L"Invalid standard image menu item index = %d", static_cast<int>(*checked)));
    if (list[*checked].id != shown)
        load_image(list[*checked].id, IMAGE_FROM_BUILT_IN, IMAGE_MAIN);
}

void EditorImages::open_image(ImageTarget target)
{
    // The host's picture stays the host's.
    if (!exchange(m_document_services, m_resources).is_local())
        return;
    if (const std::wstring path = choose_image_file(); !path.empty())
        load_image(path, IMAGE_FROM_FILE, target, true);
}

// The open dialog's file, or nothing when it is cancelled or fails (the failure is told).
std::wstring EditorImages::choose_image_file()
{
    Controls::OpenDialog& dialog = m_session.open_image_dialog();
    std::wstring path;
    try
    {
        if (dialog.run() && !dialog.get_paths().empty())
            path = dialog.get_paths().front();
    }
    catch (const Zelk::Exception& error)
    {
        m_operations.show_message_box(error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
    }
    return path;
}

void EditorImages::load_image(const std::wstring& name, ImageSource source, ImageTarget target, bool remember_recent,
                              bool show_progress)
{
    if (m_state.is_running())
        return;
    PVNLib::DataExchange& data = exchange(m_document_services, m_resources);
    PictureSource picture;
    const bool pasting = source == IMAGE_FROM_CLIPBOARD;
    // Opening and checking: a failure here is told and changes nothing.
    try
    {
        if (!pasting)
        {
            picture.path = source == IMAGE_FROM_BUILT_IN ? m_resources.image_id_to_path(name) : name;
            if (!is_regular_file(picture.path))
            {
                m_operations.show_message_box(format(L"file %ls cannot be found.", picture.path.c_str()),
                                              MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
                PVNCommon::Preferences& preferences = m_services.get_preferences();
                preferences.begin_update();
                preferences.remove_recent_image(picture.path);
                preferences.end_update();
                return;
            }
            picture.stream = released_on_delete(new Zelk::IO::File(picture.path, Zelk::IO::File::mode_read));
            EditorImageWork::check_picture(*picture.stream, 0);
        }
        else
        {
            Zelk::PlatformPasteboardRef pasteboard = Zelk::get_general_pasteboard();
            const EditorImageRules::ClipboardFormat* found = nullptr;
            for (const EditorImageRules::ClipboardFormat& candidate : EditorImageRules::clipboard_formats())
                if (pasteboard->can_read_type(candidate.type))
                {
                    found = &candidate;
                    break;
                }
            const Zelk::NSDataObject data_object = found != nullptr ? pasteboard->data_for_type(found->type) : nullptr;
            if (data_object == nullptr || data_object->empty())
            {
                m_operations.show_message_box(L"Clipboard does not have the image with suitable format.",
                                              MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
                return;
            }
            picture.bytes = std::make_shared<std::vector<std::uint8_t>>(*data_object);
            Zelk::IO::MemoryStream stream(picture.bytes->data(), static_cast<std::int64_t>(picture.bytes->size()));
            Zelk::IO::StreamCloser closer(stream);
            const Zelk::Graphics::BitmapMetadata metadata(stream, found->storage_format);
            EditorImageRules::check_image_size(metadata.get_width(), metadata.get_height(),
                                               metadata.get_pixel_format());
            // The host's picture is replaced only by one of its own size.
            std::int32_t width = 0;
            std::int32_t height = 0;
            data.get_image_size(width, height);
            if (!EditorImageRules::accepts_paste(data.is_local(), width, height, metadata.get_width(),
                                                 metadata.get_height()))
            {
                BrowserFormParts::say(L"paste refused: image size mismatch");
                m_state.show_notice(*m_controls.workspace_holder,
                                    EditorImageRules::notice_text(EditorImageRules::PASTE_SIZE_MISMATCH,
                                                                  EditorImageRules::PASTE_SIZE_HINT),
                                    PASTING_NOTICE, PASTING_NOTICE_TIME);
                return;
            }
            closer.close();
        }
    }
    catch (const Zelk::Exception& error)
    {
        if (pasting)
            m_state.show_notice(*m_controls.workspace_holder,
                                EditorImageRules::notice_text(L"Could not paste the image due to an error:",
                                                              EditorImageRules::cut_error_text(error.get_message())),
                                PASTING_NOTICE, PASTING_NOTICE_TIME);
        else
            m_operations.show_message_box(error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
        return;
    }

    const bool selection = target == IMAGE_SELECTION;
    const bool remember = remember_recent && source == IMAGE_FROM_FILE;
    // The document names its source picture as it was asked for: a built-in id, a file's path or the clipboard's id.
    const std::wstring source_id = name;
    m_operations.allow_rendering(false);
    // The new source or selection picture keeps the filter's features in proportion to the present one.
    remember_image_proportions();
    PVNLib::DataExchange* worker_exchange = &data;
    try
    {
        m_state.start(
            m_session.get_form(), selection ? Kind::open_selection : Kind::open_image,
            [worker_exchange, picture, selection](const FileProcessingOperation::Progress& progress) {
                if (picture.stream)
                {
                    if (selection)
                        EditorImageWork::read_selection(*worker_exchange, *picture.stream, progress);
                    else
                        EditorImageWork::read_image(*worker_exchange, *picture.stream, progress);
                    return;
                }
                Zelk::IO::MemoryStream memory(picture.bytes->data(), static_cast<std::int64_t>(picture.bytes->size()));
                Zelk::IO::StreamCloser closer(memory);
                if (selection)
                    EditorImageWork::read_selection(*worker_exchange, memory, progress);
                else
                    EditorImageWork::read_image(*worker_exchange, memory, progress);
                closer.close();
            },
            [this, picture, selection, remember, source_id](Outcome outcome, const Zelk::Exception* error) {
                finish_image_loading(outcome, error, selection, remember ? picture.path : std::wstring(), source_id);
            },
            show_progress);
    }
    catch (...)
    {
        m_operations.allow_rendering(true);
        throw;
    }
}

void EditorImages::finish_image_loading(FileProcessingOperation::Outcome outcome, const Zelk::Exception* error,
                                        bool selection, const std::wstring& remembered_path,
                                        const std::wstring& source_id)
{
    // The handlers are gone already. The window is enabled too: a box over a disabled window would be disabled
    // with it (Qt disables a window's child dialogs), so a failure is told now, before anything renders again.
    if (outcome == Outcome::failed && error != nullptr)
    {
        // A selection of another size is told with the main image's size; it changes nothing, like a cancel.
        m_operations.show_message_box(error->get_message(), MESSAGE_BUTTONS_OK,
                                      dynamic_cast<const SelectionSizeMismatch*>(error) ? MESSAGE_ICON_NONE
                                                                                        : MESSAGE_ICON_CAUTION);
    }
    m_operations.allow_rendering(true);
    m_session.get_form().set_focus();
    // A load that failed or was cancelled changed nothing: the copies render again what they showed.
    if (outcome != Outcome::completed)
    {
        m_state.remembered_size_ratio = 0;
        m_operations.resume_rendering();
        return;
    }
    if (!remembered_path.empty())
    {
        PVNCommon::Preferences& preferences = m_services.get_preferences();
        preferences.begin_update();
        preferences.add_recent_image(remembered_path);
        preferences.end_update();
        refill_recent_images();
    }
    if (Document* document = m_document_services.get_active_document(); document != nullptr && !selection)
        document->set_standard_image_id(source_id);
    if (!selection)
    {
        update_builtin_previews_menu();
        on_source_image_changed();
    }
    else
    {
        m_session.refresh_settings_controls();
        resume_after_image_change();
        refresh_image_panels();
    }
    update_gamma_notice(0);
    BrowserFormParts::say(selection ? L"editor selection loaded" : L"editor image loaded");
}

void EditorImages::refill_recent_images()
{
    // Both submenus lie inside the Image menu, not right under the menu bar: the menu's register of identifiers
    // finds them.
    Controls::MainMenu& menu = m_session.get_form().get_main_menu();
    fill_recent_images_menu(*menu.get_item(FilterEditorMenuIds::RECENT_IMAGES),
                            FilterEditorMenuIds::RECENT_IMAGES_BASE);
    fill_recent_images_menu(*menu.get_item(FilterEditorMenuIds::RECENT_SELECTIONS),
                            FilterEditorMenuIds::RECENT_SELECTIONS_BASE);
}

void EditorImages::on_source_image_changed()
{
    PVNLib::DataExchange& data = exchange(m_document_services, m_resources);
    std::int32_t width = 1;
    std::int32_t height = 1;
    data.get_working_image_size(width, height);
    m_controls.preview->set_image_size(width, height);
    m_controls.preview->set_content_state(Controls::FilterPreview::CONTENT_IMAGE);
    m_controls.preview->reset_zoom();
    // While the picture reloads the preview and its caches stay as they are.
    if (!m_state.reloading)
        renew_preview_storage(data, width, height);
    refresh_after_image_change(true);
    count_new_open_image(data);
}

void EditorImages::renew_preview_storage(PVNLib::DataExchange& data, std::int32_t width, std::int32_t height)
{
    PVNLib::RenderingManager* preview = m_session.get_preview_manager();
    if (preview == nullptr || !m_session.get_preview_storage() ||
        m_session.get_preview_storage()->get_root_component() == nullptr)
        throw Zelk::StateError(L"Missing root component for preview rendering storage.");
    // The preview renders the new picture through a storage of its own, which keeps the lock and the channels.
    PVNLib::FilterComponent* locked =
        m_session.get_preview_storage()->is_locked()
            ? dynamic_cast<PVNLib::FilterComponent*>(m_session.get_preview_storage()->get_active_root())
            : nullptr;
    const std::uint64_t channels = m_session.get_preview_storage()->get_export_channels();
    // The root is a component of the preview's filter, not of the storage: it outlives the old storage.
    PVNLib::RenderableComponent* root = m_session.get_preview_storage()->get_root_component();
    // A storage cannot be detached while a render uses it. The old one is gone before the document's caches
    // are brought to the new picture, so that they keep nothing of it.
    preview->stop_rendering();
    preview->reset_rendering_storage();
    {
        std::unique_ptr<EditorPreviewRenderingStorage> old_storage = m_session.take_preview_storage();
        Zelk::ReleaseGuard old_guard(*old_storage);
        old_guard.release();
    }
    if (Document* document = m_document_services.get_active_document())
        document->update_result_caches();
    // The view is set for the new picture: its middle is in the middle of the preview.
    m_controls.preview->centre_view();
    PVNLib::RenderingSettings settings = preview->get_settings(false);
    m_session.set_preview_storage(std::make_unique<EditorPreviewRenderingStorage>(
        m_document_services, &m_session.visible_rect(),
        editor_progressive_passes(m_services.get_options().get_progressive_passes(),
                                  static_cast<std::int32_t>(settings.supersampling_kernel),
                                  preview->get_output_type())));
    m_session.get_preview_storage()->set_root_component(root);
    if (locked != nullptr)
        m_session.get_preview_storage()->lock_preview(locked);
    m_session.get_preview_storage()->set_export_channels(channels);
    preview->set_rendering_storage(m_session.get_preview_storage());

    settings.output_width = width;
    settings.output_height = height;
    // A new, opened or pasted picture keeps the filter's features in proportion to the picture.
    settings.size = EditorImageRules::size_for_picture(width, height, data.get_proxy_scale(),
                                                       m_state.remembered_size_ratio, settings.size);
    preview->set_settings(settings);
    m_session.refresh_randomize(false);
}

void EditorImages::refresh_after_image_change(bool store_picture)
{
    m_session.refresh_settings_controls();
    // The presets keep a built-in picture the user chose.
    if (store_picture)
        m_session.store_standard_image_in_presets();
    restart_preview_rendering();
    // Every box's thumbnail may show the picture; none of their sources changed, so each is asked for anew.
    m_preview->refresh_thumbnails(1);
    m_session.update_menu_enabling();
    m_session.apply_controls_order(0);
    refresh_image_panels();
}

void EditorImages::refresh_image_panels()
{
    if (m_session.filter_controls() && m_session.filter_controls()->has_rendering_manager() &&
        m_session.filter_controls()->get_row_count() != 0)
        m_session.filter_controls()->request_thumbnails(true);
    m_session.refresh_component_settings(true);
}

void EditorImages::count_new_open_image(PVNLib::DataExchange& data)
{
    if (data.is_local())
    {
        PVNCommon::Preferences& preferences = m_services.get_preferences();
        preferences.begin_update();
        preferences.count_new_open_image();
        preferences.end_update();
    }
}

void EditorImages::remember_image_proportions()
{
    PVNLib::DataExchange& data = exchange(m_document_services, m_resources);
    data.get_image_size(m_state.remembered_width, m_state.remembered_height);
    if (m_state.reloading)
        return;
    m_state.remembered_size_ratio = 0;
    if (m_session.get_preview_manager())
    {
        const PVNLib::RenderingSettings settings = m_session.get_preview_manager()->get_settings(true);
        m_state.remembered_size_ratio = EditorImageRules::size_ratio(settings.output_width, settings.output_height,
                                                                     settings.size, settings.sampling_rate);
    }
}

void EditorImages::resume_after_image_change()
{
    restart_preview_rendering();
    if (!m_session.is_rendering_suspended())
        m_preview->refresh_thumbnails(0);
    m_session.update_menu_enabling();
}

void EditorImages::restart_preview_rendering()
{
    if (m_session.get_preview_manager() && m_session.get_preview_manager()->has_rendering_storage())
        m_session.get_preview_manager()->stop_rendering();
    if (!m_session.is_rendering_suspended())
        m_preview->start_preview();
}

void EditorImages::update_gamma_notice(std::int32_t kind)
{
    const PVNCommon::Options& options = m_services.get_options();
    // A project's artboard keeps its own gamma: a saved picture of one needs no notice.
    const Document* document = m_document_services.get_active_document();
    const bool artboard = kind == 1 && document != nullptr && document->get_artboard() != nullptr;
    if (options.get_gamma_correction_notification() && m_state.hdr_output && !artboard)
        show_gamma_notice(options.get_gamma_correction(), kind, options.get_gamma());
    else
        remove_gamma_notice();
}

void EditorImages::show_gamma_notice(bool gamma_correction, std::int32_t kind, double gamma)
{
    m_state.show_notice(*m_controls.workspace_holder,
                        EditorImageRules::gamma_notice_text(gamma_correction, kind, gamma), L"GammaCorrectionMessageID",
                        -1);
}

void EditorImages::remove_gamma_notice()
{
    m_state.remove_notice(L"GammaCorrectionMessageID");
}

bool EditorImages::can_paste_image() const
{
    if (Document* document = m_document_services.get_active_document();
        document != nullptr && document->get_artboard() != nullptr)
        return false;
    Zelk::PlatformPasteboardRef pasteboard = Zelk::get_general_pasteboard();
    for (const EditorImageRules::ClipboardFormat& format : EditorImageRules::clipboard_formats())
        if (pasteboard->can_read_type(format.type))
            return true;
    return false;
}

void EditorImages::create_new_image()
{
    PVNLib::DataExchange& data = exchange(m_document_services, m_resources);
    if (!data.is_local())
        return;
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    std::uint32_t width = preferences.get_new_image_width();
    std::uint32_t height = preferences.get_new_image_height();
    const PVNCommon::Preferences::Color stored = preferences.get_new_image_color();
    double color[4] = {stored.red, stored.green, stored.blue, stored.alpha};
    remember_image_proportions();
    {
        NewImageForm form(&m_session.get_form(), m_services.get_help_manager());
        Zelk::ReleaseGuard guard(form);
        const bool confirmed = form.run(width, height, color);
        guard.release();
        if (!confirmed)
            return;
    }
    for (PVNLib::RenderingManager* manager : {m_session.get_preview_manager(), m_session.get_thumbnails_manager()})
        if (manager != nullptr)
            manager->stop_rendering();
    try
    {
        data.create_image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), color);
    }
    catch (const Zelk::Exception& error)
    {
        // The previous picture stays; its rendering stays stopped until the next restart.
        m_operations.show_message_box(error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
        return;
    }
    preferences.begin_update();
    preferences.set_new_image_width(width);
    preferences.set_new_image_height(height);
    preferences.set_new_image_color({color[0], color[1], color[2], color[3]});
    preferences.end_update();
    // The blank picture is no built-in one: "Use Transparency" must not bring one back over it.
    if (Document* document = m_document_services.get_active_document())
        document->set_standard_image_id(std::wstring());
    update_builtin_previews_menu();
    on_source_image_changed();
}

void EditorImages::remove_source_mask()
{
    PVNLib::DataExchange& data = exchange(m_document_services, m_resources);
    m_state.reloading = true;
    try
    {
        data.remove_mask();
        refresh_after_image_change(false);
    }
    catch (...)
    {
        // A flag left set would keep every later picture from reaching the preview.
        m_state.reloading = false;
        throw;
    }
    m_state.reloading = false;
}

// The desktops this runs on have no taskbar progress: a save that waits for the preview shows it in its own
// window, which follows the preview's events (update_rendering_wait).
void EditorImages::report_window_progress(double, bool)
{
}

std::wstring EditorImages::format_elapsed_time(double start)
{
    return format_elapsed_time(start, Zelk::OS::get_time());
}

std::wstring EditorImages::format_elapsed_time(double start, double now)
{
    double seconds = now - start;
    // A clock that went back or a value that is no number reads as no time at all.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const auto minutes = static_cast<std::uint64_t>(seconds / 60);
    const std::uint64_t hours = minutes / 60;
    const std::uint64_t rest = minutes % 60;
    std::wstring text;
    if (hours == 1)
        text += L"1 hour ";
    else if (hours > 1)
        text += Zelk::Strings::format(L"%llu hours ", static_cast<unsigned long long>(hours));
    if (rest == 1)
        text += L"1 minute ";
    else if (rest > 1)
        text += Zelk::Strings::format(L"%llu minutes ", static_cast<unsigned long long>(rest));
    if (minutes != 0)
        text += Zelk::Strings::format(L"%llu seconds",
                                      static_cast<unsigned long long>(seconds - 60.0 * static_cast<double>(minutes)));
    else
        text += Zelk::Strings::format(L"%.2f seconds", seconds);
    return text;
}

} // namespace PVN
