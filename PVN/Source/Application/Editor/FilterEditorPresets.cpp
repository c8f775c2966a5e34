// The filter's presets in the editor: applying one (the preview loads its images first, the other copies
// follow, a cancel or an error goes back), and before a save the state the preview shows becoming the default
// preset unless one of the other presets holds it already.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/Presets/RandomizePreset.h"
#include "Application/Actions/Presets/RandomizePresetConversion.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorImageRules.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Strings.h"

#include <functional>

namespace PVN
{

namespace
{

constexpr std::uint64_t PRESET_LOADING_TIMER_ID = 196;
constexpr std::uint32_t PRESET_LOADING_DELAY = 1000;

// A handler of a function, for the loading window's timer.
class TimerAdapter : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    explicit TimerAdapter(std::function<void()> function) : m_function(std::move(function)) {}
    void invoke(Zelk::Events::BaseEventArgs&) const override { m_function(); }
    void invoke(const Zelk::Events::BaseEventArgs&) const override { m_function(); }
    TimerAdapter* clone() const override { return new TimerAdapter(*this); }

private:
    std::function<void()> m_function;
};

} // namespace

void FilterEditorForm::apply_preset(const PVNLib::Preset& preset, const RandomizePreset* randomize)
{
    if (!m_preview_manager || !m_preview_manager->has_filter())
        throw Zelk::StateError(Zelk::Strings::format(L"Missing rendering manager in filter editor form %p.",
                                                     static_cast<const void*>(this)));
    PVNLib::Preset previous;
    m_preview_manager->store_to_preset(previous);
    // The window waits for the preset from here on; a failure before the preview takes it enables it again.
    m_preset_host.set_window_enabled(false);
    // Nothing renders from here until the preview takes the preset; the apply to the preview holds rendering
    // back again for itself, and gives the preview the pass count of the new preset's kernel once it holds it.
    allow_rendering(false);
    try
    {
        // An undo step brings the randomize panel's entry of its time back as the current one; any other preset is a
        // new start for the randomizer, and the light selected before may not be there.
        RandomizePanel* randomizer = m_filter_controls && m_filter_controls->get_rendering_manager() != nullptr
                                         ? &m_filter_controls->get_randomize_control()
                                         : nullptr;
        m_preset_restarts_randomizer = randomize == nullptr || *randomize == RandomizePreset();
        if (!m_preset_restarts_randomizer && randomizer != nullptr)
            // The history's entries are states of the preview's copy, which the randomize panel captures.
            randomizer->set_current_entry(to_preset_state(*randomize, m_preview_manager->get_component_manager()));
        else
        {
            refresh_randomize(true);
            if (LightingSettingsPanel* lighting = get_lighting_panel())
                lighting->clear_selection();
        }
        using Zelk::Events::make_invoke_adapter;
        m_preview_manager->m_preset_images_loading_complete_event.subscribe(
            make_invoke_adapter(this, &FilterEditorForm::on_preset_images_complete));
        m_preview_manager->m_preset_images_loading_error_event.subscribe(
            make_invoke_adapter(this, &FilterEditorForm::on_preset_images_error));
        m_preview_manager->m_preset_images_loading_process_event.subscribe(
            make_invoke_adapter(this, &FilterEditorForm::on_preset_images_progress));
    }
    catch (...)
    {
        allow_rendering(true);
        m_preset_host.set_window_enabled(true);
        throw;
    }
    allow_rendering(true);
    m_preset_loading.release_waiting();
    m_preset_loading.loading = true;
    try
    {
        m_preset_application.begin(previous, preset, std::move(m_pending_preset_action));
        // The images the preset's controls name; the completion may come at once.
        begin_preset_images_loading();
    }
    catch (...)
    {
        // A refused request goes back to the preset in effect before, as a cancel does.
        m_preset_loading.loading = false;
        m_preset_loading.release_waiting();
        m_preset_application.roll_back();
        if (m_presets)
            m_presets->set_rendering_active(true);
        throw;
    }
}

void FilterEditorForm::apply_preset_render_channel(const PVNLib::Preset& preset)
{
    // The preset's channel, when the filter's channels allow it; else the main channel. It joins the rendered ones.
    using Info = PVNLib::ExportRenderingInfo::ExportChannelInfo;
    std::uint64_t mask = Info::get_channel_mask(static_cast<std::int32_t>(preset.get_settings().m_map_type));
    if (mask == 0 || !m_preview_manager->are_channels_allowed(mask, m_preview_manager->get_settings(true).channels))
        mask = 1;
    show_channels(mask, mask | current_channels().rendered);
}

void FilterEditorForm::begin_preset_images_loading()
{
    m_preset_loading.show_pending = true;
    m_images.state().remove_notice(L"PresetImagesLoadingMessageID");
    if (m_preset_loading.timer)
    {
        m_preset_loading.timer->release();
        m_preset_loading.timer.reset();
    }
    m_preset_loading.timer =
        std::make_unique<Controls::TimerWrapper>(m_form->get_handle(), PRESET_LOADING_TIMER_ID, PRESET_LOADING_DELAY);
    m_preset_loading.timer->timer_event.set_handler(
        new TimerAdapter([this] { reporting([this] { show_preset_loading_window(); }); }));
    // The presets' thumbnails wait for the images.
    if (m_presets)
        m_presets->set_rendering_active(false);
    try
    {
        m_preview_manager->request_images_loading(false);
    }
    catch (const Zelk::Exception& error)
    {
        if (!m_start.loading)
            throw;
        fail_initial_images(error);
    }
}

void FilterEditorForm::show_preset_loading_window()
{
    if (m_preset_loading.timer)
    {
        m_preset_loading.timer->release();
        m_preset_loading.timer.reset();
    }
    m_preset_loading.show_pending = false;
    if ((!m_start.loading && !m_preset_loading.loading) || m_preset_loading.progress)
        return;
    m_preset_loading.progress = std::make_unique<FileProcessingForm>(m_form.get());
    // A run that ended by Cancel or Escape gives the loading up.
    const auto give_up = [this] {
        if (m_start.loading)
        {
            // Cancel during the start closes the editor without the filter being edited.
            m_start.loading = false;
            m_preview_manager->cancel_images_loading();
            m_preset_loading.release_waiting();
            m_form->set_enabled(true);
            m_form->set_modal_result(RESULT_CANCEL);
            return;
        }
        if (!m_preset_loading.loading)
            return;
        // Cancel of a preset's images goes back to the preset that was in effect; nothing is recorded.
        m_preset_loading.loading = false;
        m_preview_manager->cancel_images_loading();
        m_preset_loading.release_waiting();
        reporting([this] { m_preset_application.roll_back(); });
        if (m_presets)
            m_presets->set_rendering_active(true);
        // The preset in effect before renders again.
        reporting([this] { resume_rendering(); });
    };
    m_preset_loading.progress_running = true;
    try
    {
        m_preset_loading.progress->execute(L"Loading...");
    }
    catch (...)
    {
        m_preset_loading.progress_running = false;
        m_preset_loading.release_waiting();
        throw;
    }
    m_preset_loading.progress_running = false;
    if (m_preset_loading.progress && m_preset_loading.progress->is_cancelled())
        give_up();
    m_preset_loading.release_waiting();
}

void FilterEditorForm::on_preset_images_progress(const PVNLib::PresetImagesLoadingProcessEventArgs& arguments)
{
    if (m_preset_loading.progress && m_preset_loading.loading)
        m_preset_loading.progress->set_loading_progress(static_cast<std::uint32_t>(arguments.done + 1),
                                                        static_cast<std::uint32_t>(arguments.total),
                                                        m_document_services.get_image_display_name(arguments.image_id));
}

void FilterEditorForm::on_preset_images_complete(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments)
{
    reporting([&] {
        m_preset_loading.loading = false;
        m_preset_loading.release_waiting();
        const bool was_loading = m_preset_application.is_loading();
        if (was_loading)
            show_preset_images_loading_notice(arguments);
        PVNLib::Preset shown;
        m_preview_manager->store_to_preset(shown);
        m_preset_application.complete(shown);
        if (!was_loading || m_preset_application.is_loading())
            return;
        if (m_presets)
            m_presets->set_rendering_active(true);
        // A preset that prefers another built-in picture than the one shown brings it.
        if (is_standard_image_to_store(shown.get_preview_image()))
            m_images.load_image(shown.get_preview_image(), EditorImages::IMAGE_FROM_BUILT_IN, EditorImages::IMAGE_MAIN,
                                false, false);
    });
}

void FilterEditorForm::show_preset_images_loading_notice(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments)
{
    if (arguments.failed_paths.size() == 1)
        show_preset_image_error_notice(*arguments.failed_paths.begin());
    else if (arguments.failed_paths.size() > 1)
        show_preset_images_errors_notice(arguments.failed_paths.size());
}

void FilterEditorForm::show_preset_image_error_notice(const std::wstring& path)
{
    if (m_controls.workspace_holder != nullptr)
        m_images.state().show_notice(*m_controls.workspace_holder, EditorImageRules::preset_image_error_text(path),
                                     L"PresetImagesLoadingMessageID", -1);
}

void FilterEditorForm::show_preset_images_errors_notice(std::size_t count)
{
    if (m_controls.workspace_holder != nullptr)
        m_images.state().show_notice(*m_controls.workspace_holder, EditorImageRules::preset_images_errors_text(count),
                                     L"PresetImagesLoadingMessageID", -1);
}

void FilterEditorForm::on_preset_images_error(const PVNLib::PresetImagesLoadingErrorEventArgs&)
{
    // A failed image shows as its control's colour; the loading goes on to its end.
}

void FilterEditorForm::PresetHost::set_window_enabled(bool enabled)
{
    if (m_form.m_form)
        m_form.m_form->set_enabled(enabled);
}

void FilterEditorForm::PresetHost::apply_to_preview(const PVNLib::Preset& preset)
{
    FilterEditorForm& form = m_form;
    form.allow_rendering(false);
    try
    {
        PVNLib::Preset copy(preset);
        form.m_preview_manager->apply_preset(&copy);
        form.apply_preset_render_channel(preset);
        if (form.m_preview_storage)
        {
            const PVNLib::RenderingSettings settings = form.m_preview_manager->get_settings(false);
            form.m_preview_storage->set_pass_count(editor_progressive_passes(
                form.services().get_options().get_progressive_passes(),
                static_cast<std::int32_t>(settings.supersampling_kernel), form.m_preview_manager->get_output_type()));
        }
    }
    catch (...)
    {
        form.allow_rendering(true);
        throw;
    }
    form.allow_rendering(true);
    // Going back to the preset in effect before loads its images again here; a preset being applied has them
    // loaded by begin_preset_images_loading.
    if (!form.m_preset_application.is_applying())
        form.m_preview_manager->request_images_loading(false);
}

void FilterEditorForm::PresetHost::apply_to_copies(const PVNLib::Preset& preset)
{
    FilterEditorForm& form = m_form;
    form.mark_preview_image();
    form.allow_rendering(false);
    try
    {
        PVNLib::Preset copy(preset);
        std::vector<PVNLib::RenderingManager*> copies{form.m_thumbnails_manager.get(), form.settings_copy()};
        if (form.m_filter_controls && form.m_filter_controls->has_rendering_manager())
        {
            form.m_filter_controls->stop_thumbnails();
            copies.push_back(form.m_filter_controls->get_rendering_manager());
        }
        if (form.m_control_preview)
            copies.push_back(&form.m_control_preview->get_rendering_manager());
        for (PVNLib::RenderingManager* manager : copies)
            if (manager != nullptr && manager->has_filter())
            {
                if (manager->has_rendering_storage())
                    manager->stop_rendering();
                manager->apply_preset(&copy);
                // The preview has loaded the preset's images: these copies render with them and load none.
                manager->reset_images_to_load();
            }
    }
    catch (...)
    {
        form.allow_rendering(true);
        throw;
    }
    form.allow_rendering(true);
    // The randomizer's variants start from the values the preset gave the filter controls.
    if (form.m_preset_restarts_randomizer)
        form.refresh_randomize(true);
    form.m_preset_restarts_randomizer = false;
    form.apply_controls_order(1);
    // The shown component's rows take the values the preset gave it.
    form.refresh_component_settings(false);
    form.refresh_settings_controls();
    // The workspace's boxes draw the values the preset gave the editor's copy.
    if (form.m_controls.workspace != nullptr)
        form.m_controls.workspace->update_all_item_drawings();
    if (form.m_filter_controls && form.m_filter_controls->has_rendering_manager())
        form.m_filter_controls->request_thumbnails(true);
    form.preview_area().refresh_thumbnails(1);
    // The preview renders the preset, also when its images were at hand during the apply (a built-in picture
    // the preset prefers restarts it once more as it loads).
    form.preview_area().start_preview();
}

void FilterEditorForm::PresetHost::record(const BaseAction& action)
{
    m_form.m_undo.add(action);
}

void FilterEditorForm::capture_default_preset()
{
    if (!m_filter_info || !m_preview_manager || !m_preview_manager->has_filter())
        throw Zelk::StateError(L"The filter editor has no filter.");
    PVNLib::FilterInfo& info = *m_filter_info;
    PVNLib::ComponentManager& manager = m_preview_manager->get_component_manager();
    for (std::uint32_t number = 0; number < info.get_presets_count(); ++number)
        manager.update_preset(info.get_preset(number));
    // The controls, the rendering settings and the channel the preview shows.
    PVNLib::Preset current(info.get_default_preset());
    m_preview_manager->store_to_preset(current, current_channels().shown);
    for (std::uint32_t number = 1; number < info.get_presets_count(); ++number)
        if (current == info.get_preset(number))
            return;
    info.get_default_preset() = current;
}

} // namespace PVN
