// The filter's presets in the editor: applying one (the preview loads its images first, the other copies
// follow, a cancel or an error goes back), and before a save the state the preview shows becoming the default
// preset unless one of the other presets holds it already.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Form.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

void FilterEditorForm::apply_preset(const PVNLib::Preset& preset, const RandomizePreset* randomize)
{
    if (!m_preview_manager || !m_preview_manager->has_filter())
        throw Zelk::StateError(Zelk::Strings::format(L"Missing rendering manager in filter editor form %p.",
                                                     static_cast<const void*>(this)));
    PVNLib::Preset previous;
    m_preview_manager->store_to_preset(previous);
    if (randomize == nullptr)
        refresh_randomize(true);
    using Zelk::Events::make_invoke_adapter;
    m_preview_manager->m_preset_images_loading_complete_event.subscribe(
        make_invoke_adapter(this, &FilterEditorForm::on_preset_images_complete));
    m_preview_manager->m_preset_images_loading_error_event.subscribe(
        make_invoke_adapter(this, &FilterEditorForm::on_preset_images_error));
    m_preset_application.begin(previous, preset, std::move(m_pending_preset_action));
}

void FilterEditorForm::on_preset_images_complete(PVNLib::PresetImagesLoadingCompleteEventArgs&)
{
    reporting([this] {
        PVNLib::Preset shown;
        m_preview_manager->store_to_preset(shown);
        m_preset_application.complete(shown);
    });
}

void FilterEditorForm::on_preset_images_error(PVNLib::PresetImagesLoadingErrorEventArgs&)
{
    reporting([this] { m_preset_application.roll_back(); });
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
        if (form.m_preview_storage)
        {
            const PVNLib::RenderingSettings settings = form.m_preview_manager->get_settings(false);
            form.m_preview_storage->set_pass_count(editor_progressive_passes(
                LocalApplication::get_instance().get_options().get_progressive_passes(),
                static_cast<std::int32_t>(settings.supersampling_kernel), form.m_preview_manager->get_output_type()));
        }
    }
    catch (...)
    {
        form.allow_rendering(true);
        throw;
    }
    form.allow_rendering(true);
    // The images the preset's controls name; the completion may come at once.
    form.m_preview_manager->request_images_loading(false);
}

void FilterEditorForm::PresetHost::apply_to_copies(const PVNLib::Preset& preset)
{
    FilterEditorForm& form = m_form;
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
            }
    }
    catch (...)
    {
        form.allow_rendering(true);
        throw;
    }
    form.allow_rendering(true);
    form.apply_controls_order(1);
    form.refresh_settings_controls();
    if (form.m_filter_controls && form.m_filter_controls->has_rendering_manager())
        form.m_filter_controls->request_thumbnails(true);
    form.preview_area().refresh_thumbnails(1);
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
    PVNLib::Preset current(info.get_default_preset());
    m_preview_manager->store_to_preset(current);
    for (std::uint32_t number = 1; number < info.get_presets_count(); ++number)
        if (current == info.get_preset(number))
            return;
    info.get_default_preset() = current;
}

} // namespace PVN
