// The end of the editor's start: the preview loads the images that the filter's presets name, the window waits
// for them (a progress window only when that takes more than a second, its Cancel closing the editor), failed
// images are dropped from every copy and told in a notice; the channels, the rendering quality of a new filter and
// of the small pictures, and the filter's locks are set up, the panels follow, and then rendering begins. When the
// default preset prefers another built-in picture than the one shown, that picture is loaded first. A built-in
// picture the user chooses later goes into every copy's present state, so that a save keeps it.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/EditorImageRules.h"
#include "Application/Editor/EditorStartState.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Form.h"
#include "Controls/TimerWrapper.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/StandardImages.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

#include <functional>
#include <set>

namespace PVN
{

namespace
{

// A new filter's preview and the small pictures of the workspace and the panels: 5 samples.
constexpr std::uint32_t NEW_FILTER_SUPERSAMPLING = 2;
constexpr std::uint32_t SMALL_PICTURES_SUPERSAMPLING = 2;

// An event handler of a function, for the start's events that need no method of their own.
class FunctionAdapter : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    explicit FunctionAdapter(std::function<void(const Zelk::Events::BaseEventArgs&)> function)
        : m_function(std::move(function))
    {
    }
    void invoke(Zelk::Events::BaseEventArgs& arguments) const override { m_function(arguments); }
    void invoke(const Zelk::Events::BaseEventArgs& arguments) const override { m_function(arguments); }
    FunctionAdapter* clone() const override { return new FunctionAdapter(*this); }

private:
    std::function<void(const Zelk::Events::BaseEventArgs&)> m_function;
};

} // namespace

void FilterEditorForm::bind_initial_images_events()
{
    m_start.failed.clear();
    m_start.failed_ids.clear();
    m_start.loading = true;
    using Zelk::Events::make_invoke_adapter;
    PVNLib::RenderingManager& preview = *m_preview_manager;
    // The complete event names the loaded images only: the failed ones are collected as they are told.
    preview.m_preset_images_loading_error_event.subscribe(
        new FunctionAdapter([this](const Zelk::Events::BaseEventArgs& event) {
            const auto& error = dynamic_cast<const PVNLib::PresetImagesLoadingErrorEventArgs&>(event);
            m_start.failed.push_back(error.image_file.empty() ? error.image_id : error.image_file);
            m_start.failed_ids.push_back(error.image_id);
        }));
    preview.m_preset_images_loading_process_event.subscribe(
        new FunctionAdapter([this](const Zelk::Events::BaseEventArgs& event) {
            const auto& step = dynamic_cast<const PVNLib::PresetImagesLoadingProcessEventArgs&>(event);
            on_preset_images_loading_process(step.done, step.total, step.image_id);
        }));
    preview.m_preset_images_loading_complete_event.subscribe(
        make_invoke_adapter(this, &FilterEditorForm::on_preset_images_loading_complete));
}

void FilterEditorForm::fail_initial_images(const Zelk::Exception& error)
{
    // The storage refuses the whole request when it cannot take one of its images (a path that is no image
    // file, or one this filter may not use): every image counts as failed, and the start goes on.
    Zelk::Kernel::log_message(L"Filter editor: the presets' images were not loaded: " + error.get_message() + L"\n");
    PVNLib::RenderingManager& preview = *m_preview_manager;
    const std::set<std::wstring> images = preview.get_images_to_load();
    for (const std::wstring& id : images)
    {
        preview.drop_preset_image(id);
        m_start.failed.push_back(id);
        m_start.failed_ids.push_back(id);
    }
    PVNLib::PresetImagesLoadingCompleteEventArgs none(&preview, {});
    on_preset_images_loading_complete(none);
}

void FilterEditorForm::on_preset_images_loading_process(std::int32_t done, std::int32_t total,
                                                        const std::wstring& image_id)
{
    if (m_preset_loading.progress && m_start.loading)
        m_preset_loading.progress->set_loading_progress(static_cast<std::uint32_t>(done + 1),
                                                        static_cast<std::uint32_t>(total),
                                                        m_document_services.get_image_display_name(image_id));
}

void FilterEditorForm::on_preset_images_loading_complete(const PVNLib::PresetImagesLoadingCompleteEventArgs&)
{
    if (!m_start.loading)
        return;
    m_start.loading = false;
    m_preset_loading.release_waiting();
    m_preview_manager->m_preset_images_loading_process_event.subscribe(nullptr);
    m_preview_manager->m_preset_images_loading_error_event.subscribe(nullptr);
    m_preview_manager->m_preset_images_loading_complete_event.subscribe(nullptr);
    reporting([this] {
        // The failed images, told; the preview dropped them from its copy, the other copies follow.
        show_preset_images_loading_notice(PVNLib::PresetImagesLoadingCompleteEventArgs(
            m_preview_manager.get(), {}, std::set<std::wstring>(m_start.failed.begin(), m_start.failed.end())));
        // The lighting panel follows the loaded filter's surface type.
        if (m_thumbnails_manager && m_thumbnails_manager->has_filter())
            if (const auto* root = dynamic_cast<const PVNLib::RootComponent*>(
                    &m_thumbnails_manager->get_component_manager().get_root_map()))
                set_lighting_mode(root->is_pbr_surface() ? 1 : 0);
        // The default preset again, now that its images are there, in the copies that render thumbnails.
        if (m_filter_info)
        {
            std::vector<PVNLib::RenderingManager*> targets{
                m_thumbnails_manager.get(), settings_copy(),
                m_control_preview ? &m_control_preview->get_rendering_manager() : nullptr};
            if (m_filter_controls && m_filter_controls->has_rendering_manager())
                targets.insert(targets.begin() + 1, m_filter_controls->get_rendering_manager());
            for (PVNLib::RenderingManager* target : targets)
                if (target != nullptr && target->has_filter())
                {
                    PVNLib::Preset copy(m_filter_info->get_default_preset());
                    target->apply_preset(&copy);
                }
        }
        std::vector<PVNLib::RenderingManager*> copies{m_thumbnails_manager.get(), &m_presets->get_rendering_manager(),
                                                      settings_copy()};
        if (m_filter_controls && m_filter_controls->has_rendering_manager())
            copies.insert(copies.begin() + 2, m_filter_controls->get_rendering_manager());
        for (PVNLib::RenderingManager* copy : copies)
        {
            if (copy == nullptr || !copy->has_filter())
                continue;
            // Each copy took the default preset and waits for its images: one it does not wait for is a fault
            // of the start, told by the drop.
            for (const std::wstring& failed : m_start.failed_ids)
                copy->drop_preset_image(failed);
        }
    });
    m_start.failed.clear();
    m_start.failed_ids.clear();
    restore_start_channels();
    // A new filter starts with its preview anti-aliased on edges, HDR values unclipped.
    if (m_edit_mode == MODE_CREATE_FILTER && m_preview_manager->has_filter())
    {
        PVNLib::RenderingSettings settings = m_preview_manager->get_settings(true);
        settings.supersampling_kernel = NEW_FILTER_SUPERSAMPLING;
        settings.full_antialiasing = false;
        settings.clip_hdr_for_result = false;
        m_preview_manager->set_settings(settings);
        if (m_preview_storage)
            m_preview_storage->set_pass_count(editor_progressive_passes(
                m_services.get_options().get_progressive_passes(),
                static_cast<std::int32_t>(settings.supersampling_kernel), m_preview_manager->get_output_type()));
    }
    set_auxiliary_rendering_quality();
    // The filter's locks reach the workspace's and the preview's components: a structural change takes the
    // locks from the workspace's copy again, and randomizing reads them there.
    if (m_filter_info)
        for (PVNLib::RenderingManager* manager : {m_thumbnails_manager.get(), m_preview_manager.get()})
            if (manager != nullptr && manager->has_filter())
                m_filter_info->get_locks().apply_locks(manager->get_component_manager());
    // The panels as the loaded filter now is: the controls with their locks and order, the selection's side
    // area, the randomizer, the rendering settings' controls.
    rebuild_filter_controls();
    m_preview_area.update_properties_panel();
    refresh_randomize(false);
    refresh_settings_controls();

    // The filter controls' thumbnails, held back until now, show the images (a failed one as its colour).
    if (m_filter_controls && m_filter_controls->has_rendering_manager())
    {
        m_filter_controls->get_rendering_manager()->set_enabled(true);
        m_filter_controls->request_thumbnails(true);
    }

    m_preview_manager->set_enabled(true);
    m_thumbnails_manager->set_enabled(true);
    if (m_presets)
        m_presets->set_rendering_active(true);
    const std::wstring preferred = m_filter_info ? m_filter_info->get_default_preset().get_preview_image() : L"";
    if (is_standard_image_to_store(preferred))
    {
        // The picture's load renders and enables the window at its end.
        m_form->set_enabled(true);
        m_images.load_image(preferred, EditorImages::IMAGE_FROM_BUILT_IN, EditorImages::IMAGE_MAIN, false, false);
        return;
    }
    m_preview_area.start_preview();
    m_preview_area.refresh_thumbnails(0);
    m_form->set_enabled(true);
    m_form->set_focus();
}

bool FilterEditorForm::is_standard_image_to_store(const std::wstring& preset_image)
{
    if (preset_image.empty() || !is_standard_image(preset_image))
        return false;
    if (!m_resources.get_data_exchange().is_local())
        return false;
    const Document* document = m_document_services.get_active_document();
    if (document == nullptr || !is_standard_image(document->get_standard_image_id()))
        return false;
    return document->get_standard_image_id() != preset_image;
}

void FilterEditorForm::restore_start_channels()
{
    using ChannelInfo = PVNLib::ExportRenderingInfo::ExportChannelInfo;
    if (!m_preview_manager || !m_preview_manager->has_filter())
        return;
    const PVNLib::RenderingSettings::ChannelsSettings settings = m_preview_manager->get_settings(true).channels;
    m_channels_settings = settings;
    // The editor starts from the channels the main window offers for the same settings; what it chooses then
    // stays its own.
    Document* document = m_document_services.get_active_document();
    const std::size_t set = static_cast<std::size_t>(settings.set);
    const Document::ChannelSet* kept = nullptr;
    if (document != nullptr && document->get_channels_settings() == settings &&
        set < document->get_channel_sets().size())
        kept = &document->get_channel_sets()[set];
    EditorChannelMemory& entry = m_channel_memory[settings.set];
    if (kept != nullptr)
        entry = {kept->mask, kept->current, kept->initialised};
    if (!entry.initialised)
    {
        entry.mask = m_preview_storage ? m_preview_storage->get_export_channels() : 1;
        if (entry.mask == 0)
            entry.mask = 1;
    }
    // The default preset's channel, when the filter's channels allow it, else the final image.
    std::uint64_t shown = 1;
    if (m_filter_info)
    {
        const std::uint64_t preset = ChannelInfo::get_channel_mask(
            static_cast<std::int32_t>(m_filter_info->get_default_preset().get_settings().m_map_type));
        if (preset != 0 && m_preview_manager->are_channels_allowed(preset, settings))
            shown = preset;
    }
    entry.current = shown;
    entry.mask |= shown;
    entry.initialised = true;
    show_channels(shown, entry.mask);
}

void FilterEditorForm::set_auxiliary_rendering_quality()
{
    std::vector<PVNLib::RenderingManager*> contexts{
        m_thumbnails_manager.get(), m_presets ? &m_presets->get_rendering_manager() : nullptr, settings_copy()};
    if (m_filter_controls && m_filter_controls->has_rendering_manager())
        contexts.insert(contexts.begin() + 2, m_filter_controls->get_rendering_manager());
    for (PVNLib::RenderingManager* context : contexts)
    {
        if (context == nullptr || !context->has_filter())
            continue;
        PVNLib::RenderingSettings settings = context->get_settings(false);
        settings.supersampling_kernel = SMALL_PICTURES_SUPERSAMPLING;
        settings.full_antialiasing = false;
        settings.clip_hdr_for_result = true;
        settings.supersample_explicit_inputs = false;
        if (settings == context->get_settings(false))
            continue;
        if (context->has_rendering_storage())
            context->stop_rendering();
        context->set_settings(settings);
    }
}

void FilterEditorForm::store_standard_image_in_presets()
{
    const Document* document = m_document_services.get_active_document();
    if (document == nullptr || !is_standard_image(document->get_standard_image_id()) || !m_preview_manager ||
        !m_preview_manager->has_filter())
        return;
    const std::wstring image = document->get_standard_image_id();
    PVNLib::Preset shown;
    m_preview_manager->store_to_preset(shown, current_channels().shown);
    if (shown.get_preview_image() == image)
        return;
    shown.set_preview_image(image);
    m_preview_manager->apply_preset(&shown);
    // Every copy takes a preset of its own present state that carries the image.
    std::vector<PVNLib::RenderingManager*> contexts{m_thumbnails_manager.get(), settings_copy(),
                                                    m_control_preview ? &m_control_preview->get_rendering_manager()
                                                                      : nullptr};
    if (m_filter_controls && m_filter_controls->has_rendering_manager())
        contexts.insert(contexts.begin() + 1, m_filter_controls->get_rendering_manager());
    for (PVNLib::RenderingManager* context : contexts)
    {
        if (context == nullptr || !context->has_filter())
            continue;
        PVNLib::Preset fresh;
        context->store_to_preset(fresh);
        fresh.set_preview_image(image);
        if (context->has_rendering_storage())
            context->stop_rendering();
        context->apply_preset(&fresh);
    }
}

} // namespace PVN
