// Saving the shown result to a picture file and copying it to the clipboard. The file is written through a
// replacement beside it, so a cancelled or failed save leaves the user's file as it was; the clipboard gets the
// encoded pictures on the user-interface thread once the worker has ended.
#include "Application/Editor/EditorImages.h"

#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorImagesSession.h"
#include "Application/Editor/EditorPreviewRestart.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/OutputGamma.h"
#include "Application/Browser/Logic/SaveImageRules.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/LinkedQuestions.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorImageRules.h"
#include "Application/Editor/EditorImageWork.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Workspace/FilterEditor.h"
#include "Controls/FileDialogs.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/NSDataWrapper.h"
#include "Zelk_IO/PlatformPasteboard.h"
#include "Zelk_IO/ReplacementFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace PVN
{

namespace
{

using Kind = FileProcessingOperation::Kind;
using Outcome = FileProcessingOperation::Outcome;
using Rules = EditorImageRules;

constexpr const wchar_t* PARTIAL_COPY_NOTICE = L"CopyingNotFullyRenderedImage";

PVNLib::DataExchange& exchange(DocumentServices& documents, ApplicationResources& resources)
{
    if (PVNLib::DataExchange* active = documents.get_data_exchange())
        return *active;
    return resources.get_data_exchange();
}

// The result cache of the shown channel, which stays the document's while the worker writes from it.
struct ShownResult
{
    PVNLib::ResultBitmapCache* cache = nullptr;
    std::uint64_t channel = 0;
};

// The channels 1 and 2 hold linear (HDR) values.
bool is_linear_channel(std::uint64_t channel)
{
    return channel == 1 || channel == 2;
}

ShownResult shown_result(DocumentServices& documents)
{
    ShownResult shown;
    if (Document* document = documents.get_active_document())
    {
        shown.channel = document->get_current_channel();
        shown.cache = document->get_result_cache(shown.channel);
    }
    return shown;
}

} // namespace

bool EditorImages::wait_for_preview_rendering()
{
    if (!m_session.get_preview_manager() || m_session.get_preview_manager()->is_rendering_complete())
        return true;
    FileProcessingForm form(&m_session.get_form());
    Zelk::ReleaseGuard guard(form);
    // The bar starts where the preview is and follows its blocks; the preview's failure or stop ends the wait as
    // its completion does, and what the picture lacks is told afterwards.
    const RenderingWait::Outcome outcome = m_rendering_wait.run(form, [this] {
        const PVNLib::RenderingManager* manager = m_session.get_preview_manager();
        RenderingWait::State state = manager != nullptr ? RenderingWait::state_of(*manager) : RenderingWait::State{};
        state.ended = state.ended || manager == nullptr;
        state.failed = m_preview_failed;
        return state;
    });
    guard.release();
    return outcome != RenderingWait::Outcome::cancelled;
}

void EditorImages::set_save_preview_reduced(bool reduced)
{
    PVNLib::DataExchange& data = exchange(m_document_services, m_resources);
    PVNLib::RenderingManager* preview = m_session.get_preview_manager();
    if (preview == nullptr || data.is_proxy_mode() == reduced)
        return;
    // A preview that showed the picture whole shows it whole at the new size.
    const bool fitted = m_controls.preview->get_zoom_factor() == m_controls.preview->compute_fit_zoom();
    preview->stop_rendering();
    data.set_proxy_mode(reduced);
    std::int32_t width = 1;
    std::int32_t height = 1;
    data.get_working_image_size(width, height);
    m_controls.preview->set_image_size(width, height);
    // The filter keeps its size in the picture's pixels: only the output size and the sampling rate change, so
    // the renewal takes no ratio of a new picture.
    const double ratio = std::exchange(m_state.remembered_size_ratio, 0.0);
    renew_preview_storage(data, width, height);
    m_state.remembered_size_ratio = ratio;
    PVNLib::RenderingSettings settings = preview->get_settings(false);
    settings.sampling_rate = data.get_proxy_scale();
    preview->set_settings(settings);
    if (fitted || !reduced)
        m_controls.preview->zoom_to_fit();
    restart_preview_rendering();
}

void EditorImages::warn_seamless_region()
{
    if (!m_session.get_preview_manager() || m_controls.workspace->get_component_manager() == nullptr)
        return;
    const PVNLib::ComponentManager& components = *m_controls.workspace->get_component_manager();
    // The working image (the reduced one in proxy mode) is the picture that is rendered and saved.
    std::int32_t width = 0;
    std::int32_t height = 0;
    exchange(m_document_services, m_resources).get_working_image_size(width, height);
    const SaveImageRules::DiscreteNotice notice = Rules::seamless_region_notice(
        components, m_session.get_preview_manager()->get_settings(true).seamless, width, height);
    SaveImageRules::offer_discrete_notice(notice, m_services.get_options(), [&](const std::wstring& text) {
        NotifyForm form(&m_session.get_form(), m_services.get_help_manager());
        Zelk::ReleaseGuard guard(form);
        return form.run(text);
    });
}

void EditorImages::prepare_save_dialog()
{
    const PVNCommon::FileFormatOptions& formats = m_resources.get_file_format_options();
    Controls::SaveDialog& dialog = m_session.save_image_dialog();
    std::vector<std::wstring> names;
    std::uint32_t format = Rules::FORMAT_PNG;
    for (std::uint32_t number = 1; number <= Rules::FORMAT_COUNT; ++number)
    {
        names.push_back(Rules::format_name(number));
        if (names.back() == formats.get_default_format())
            format = number;
    }
    dialog.set_type_names(names);
    dialog.set_filter_index(static_cast<std::int32_t>(format));
    dialog.set_file_name(
        Zelk::Strings::format(L"%ls.%ls", L"Untitled", Zelk::Strings::to_lower(Rules::format_name(format)).c_str()));
    m_save_file_name.clear();
}

void EditorImages::save_result_image()
{
    if (m_state.is_running() || !m_session.get_preview_manager())
        return;
    if (m_controls.preview->get_preview_mode() != Controls::FilterPreview::PREVIEW_IMAGE)
    {
        m_operations.show_message_box(L"Images can only be saved for map (green) components. Before saving, make sure "
                                      L"that a single map component is selected.",
                                      MESSAGE_BUTTONS_OK, MESSAGE_ICON_NONE);
        return;
    }
    // Without any filter in the library there is nothing the picture could come from.
    if (m_resources.get_filter_storage_visual().get_filter_storage().get_filters_count() == 0)
        return;
    PVNCommon::FileFormatOptions& formats = m_resources.get_file_format_options();
    warn_seamless_region();

    // The file and its format.
    std::wstring chosen;
    std::uint32_t format = Rules::FORMAT_PNG;
    {
        Controls::SaveDialog& dialog = m_session.save_image_dialog();
        // The session proposed "Untitled" in the default format (prepare_save_dialog); a later save proposes the
        // name saved last.
        if (!m_save_file_name.empty())
            dialog.set_file_name(m_save_file_name);
        if (const std::int32_t index = dialog.get_filter_index();
            index >= 1 && index <= static_cast<std::int32_t>(Rules::FORMAT_COUNT))
            format = static_cast<std::uint32_t>(index);
        bool confirmed = false;
        try
        {
            confirmed = dialog.run();
        }
        catch (const Zelk::Exception& error)
        {
            m_operations.show_message_box(error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
        }
        if (confirmed)
        {
            chosen = dialog.get_file_name();
            m_save_file_name = std::filesystem::path(chosen).filename().wstring();
            const std::int32_t index = dialog.get_filter_index();
            if (index >= 1 && index <= static_cast<std::int32_t>(Rules::FORMAT_COUNT))
                format = static_cast<std::uint32_t>(index);
        }
    }
    if (chosen.empty())
        return;
    formats.set_default_format(Rules::format_name(format));
    if (!formats.get_default_format_options().request_changes())
        return;
    const bool hdr_choice = Rules::is_hdr_format(format, formats.get_tiff_options().pixel_type >= 4 &&
                                                             formats.get_tiff_options().pixel_type <= 6);
    if (hdr_choice && m_session.get_preview_manager()->get_settings(true).clip_hdr_for_result &&
        LinkedQuestions::ask(&m_session.get_form(), LinkedQuestions::HDR_CLIPPING) != MessageBoxKinds::RESULT_YES)
        return;

    // The target is checked now; it is replaced only once the worker has written the whole picture.
    std::wstring target;
    try
    {
        target = Rules::verify_image_file_name(chosen, format);
        Zelk::IO::ReplacementFile::check_replaceable(target);
    }
    catch (const Zelk::Exception& error)
    {
        m_operations.show_message_box(error.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
        return;
    }
    // The flag is the saving's from here on, whichever way the saving ends; the gamma notice reads it.
    m_state.hdr_output = is_linear_channel(shown_result(m_document_services).channel) && hdr_choice;
    // The file gets the picture's full size: a reduced preview renders at full size for the save and is reduced
    // again at every end of it.
    const bool was_reduced = exchange(m_document_services, m_resources).is_proxy_mode();
    const auto restore_preview = [this, was_reduced] {
        if (was_reduced)
            set_save_preview_reduced(true);
    };
    ShownResult shown;
    try
    {
        set_save_preview_reduced(false);
        if (!wait_for_preview_rendering())
        {
            restore_preview();
            return;
        }
        shown = shown_result(m_document_services);
    }
    catch (...)
    {
        restore_preview();
        throw;
    }
    if (shown.cache == nullptr || !shown.cache->is_complete())
    {
        m_operations.show_message_box(
            L"The image could not be saved because the rendering was not completed successfully.", MESSAGE_BUTTONS_OK,
            MESSAGE_ICON_CAUTION);
        restore_preview();
        return;
    }
    const bool hdr_output = m_state.hdr_output;
    // A project's artboard keeps its own gamma setting; any other document follows the option.
    const bool gamma = hdr_output && OutputGamma::is_corrected(m_document_services.get_active_document(),
                                                               m_services.get_options().get_gamma_correction());
    std::shared_ptr<PVNCommon::BitmapFormatOptions> options(formats.get_default_format_options().clone(),
                                                            [](PVNCommon::BitmapFormatOptions* owned) {
                                                                owned->release();
                                                                delete owned;
                                                            });
    PVNLib::DataExchange* data = &exchange(m_document_services, m_resources);
    PVNLib::ResultBitmapCache* cache = shown.cache;
    m_operations.allow_rendering(false);
    try
    {
        m_state.start(
            m_session.get_form(), Kind::save_image,
            [data, cache, options, gamma, target](const FileProcessingOperation::Progress& progress) {
                EditorImageWork::save_result(*data, *cache, *options, gamma, target, progress);
            },
            [this, target, restore_preview](Outcome outcome, const Zelk::Exception* error) {
                m_operations.allow_rendering(true);
                restore_preview();
                m_operations.resume_rendering();
                if (outcome == Outcome::failed && error != nullptr)
                    m_operations.show_message_box(error->get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION);
                if (outcome != Outcome::completed)
                    return;
                // A picture saved from a library filter counts as one use of it; then the gamma notice.
                if (const auto* library = dynamic_cast<const PVNLib::LibraryFilterInfo*>(m_session.get_filter_info()))
                    m_session.reporting([&] {
                        m_resources.get_filter_storage_visual()
                            .get_filter_storage()
                            .get_library_structure()
                            .increment_usage_count(library->get_library_id());
                    });
                update_gamma_notice(1);
                BrowserFormParts::say(L"editor image saved: " + target);
            });
    }
    catch (...)
    {
        m_operations.allow_rendering(true);
        restore_preview();
        throw;
    }
}

void EditorImages::copy_image()
{
    if (m_state.is_running() || !m_session.get_preview_manager())
        return;
    const ShownResult shown = shown_result(m_document_services);
    if (shown.cache == nullptr)
        return;
    const bool linear = is_linear_channel(shown.channel);
    const bool gamma = OutputGamma::is_corrected(m_document_services.get_active_document(),
                                                 m_services.get_options().get_gamma_correction());
    // Read before the copy starts: holding the rendering stops the preview, which then has nothing left to render
    // and reports itself complete, and the copy's end resumes it, which starts it again; neither says whether the
    // copied picture was fully rendered.
    const bool partial = !m_session.get_preview_manager()->is_rendering_complete();
    const bool reduced = exchange(m_document_services, m_resources).is_proxy_mode();
    PVNLib::DataExchange* data = &exchange(m_document_services, m_resources);
    PVNLib::ResultBitmapCache* cache = shown.cache;
    auto encoded = std::make_shared<std::vector<EditorImageWork::ClipboardImage>>();
    m_operations.allow_rendering(false);
    try
    {
        m_state.start(
            m_session.get_form(), Kind::copy_image,
            [data, cache, linear, gamma, encoded](const FileProcessingOperation::Progress& progress) {
                *encoded = EditorImageWork::encode_for_clipboard(*data, *cache, linear, gamma, progress);
            },
            [this, encoded, linear, partial, reduced](Outcome outcome, const Zelk::Exception* error) {
                m_operations.allow_rendering(true);
                m_operations.resume_rendering();
                if (outcome == Outcome::failed && error != nullptr)
                    on_copy_image_error(*error);
                else if (outcome == Outcome::completed)
                    on_copy_image_complete(*encoded, linear, partial, reduced);
            });
    }
    catch (...)
    {
        m_operations.allow_rendering(true);
        throw;
    }
}

void EditorImages::on_copy_image_complete(std::vector<EditorImageWork::ClipboardImage>& formats, bool linear,
                                          bool partial, bool reduced)
{
    // The clipboard is written here, on the user-interface thread: the worker only encodes, because the system
    // clipboard (QGuiApplication::clipboard(), a QClipboard) may be used from the GUI thread alone.
    Zelk::PlatformPasteboardRef pasteboard = Zelk::get_general_pasteboard();
    pasteboard->clear_contents();
    std::vector<Zelk::PlatformPasteboard::Item> items(1);
    for (EditorImageWork::ClipboardImage& image : formats)
        items.front()[image.type] = std::make_shared<std::vector<std::uint8_t>>(std::move(image.bytes));
    pasteboard->write_objects(std::move(items));
    m_session.update_menu_enabling();
    m_state.hdr_output = linear;
    if (partial)
        m_state.show_notice(
            *m_controls.workspace_holder,
            Rules::notice_text(L"Copied a partially rendered image.",
                               L"To copy a fully-rendered image, wait until the rendering is completed."),
            PARTIAL_COPY_NOTICE, -1);
    if (reduced)
        m_state.show_notice(*m_controls.workspace_holder,
                            Rules::notice_text(L"Copied a reduced preview image.",
                                               L"To copy the full - size image, click View > Preview Size > Actual "
                                               L"before copying."),
                            L"CopyingReducedImage", -1);
    BrowserFormParts::say(partial ? L"editor image copied (partially rendered)" : L"editor image copied");
}

void EditorImages::on_copy_image_error(const Zelk::Exception& error)
{
    m_state.show_notice(*m_controls.workspace_holder,
                        Rules::notice_text(L"Could not copy the image to the clipboard. The following error occurred:",
                                           Rules::cut_error_text(error.get_message())),
                        PARTIAL_COPY_NOTICE, -1);
}

} // namespace PVN
