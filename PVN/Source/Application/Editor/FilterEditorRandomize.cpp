// A state of the randomize panel applied to the edited filter: every rendering copy takes it, except what the
// filter's locks hold, and the change is one undo step that restores the whole state before.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/Presets/ApplyPresetAction.h"
#include "Application/Actions/Presets/RandomizePresetConversion.h"
#include "Application/Panels/RandomizeLocks.h"
#include "Application/Panels/ApplyRandomizePresetEventArgs.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/RandomizeHistory.h"
#include "Application/Panels/RandomizePanel.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"


namespace PVN
{

void FilterEditorForm::on_apply_randomize_preset(const Zelk::Events::BaseEventArgs& arguments)
{
    reporting([&] {
        const auto& event = *Zelk::checked_cast<ApplyRandomizePresetEventArgs>(&arguments);
        if (event.m_preset != nullptr)
            apply_randomize_preset(*event.m_preset);
    });
}

void FilterEditorForm::apply_randomize_preset(const PVNLib::PresetState& preset)
{
    if (!m_preview_manager || !m_preview_manager->has_filter() || !m_filter_info)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing rendering manager in filter editor form %p.",
                                                     static_cast<const void*>(this)));
    const PVNLib::ComponentManager& manager = m_preview_manager->get_component_manager();
    const RandomizePreset randomized = to_randomize_preset(preset, manager);
    // The randomize panel's present state goes with both states of the step.
    const RandomizePreset panel_state =
        to_randomize_preset(m_filter_controls->get_randomize_control().get_history().get_current(), manager);
    const PVNLib::Preset before = m_panel_events.capture_current_preset();
    allow_rendering(false);
    try
    {
        // The preview first, then the other copies in their fixed order. A panel without a rendering manager
        // has no copy to take the preset.
        apply_preset_to_context(*m_preview_manager, randomized);
        for (const EditorMirrorSet::Copy copy :
             {EditorMirrorSet::EDITOR, EditorMirrorSet::PRESETS, EditorMirrorSet::FILTER_CONTROLS,
              EditorMirrorSet::COMPONENT_SETTINGS, EditorMirrorSet::CONTROL_PREVIEW})
            if (PVNLib::RenderingManager* context = m_mirror.get_copy(copy))
                apply_preset_to_context(*context, randomized);
        // The step applies the state after through the form, as its redo does, and goes into the undo list.
        ApplyPresetAction action(this, before, panel_state, m_panel_events.capture_current_preset(), panel_state);
        action.redo();
        m_undo.add(action);
    }
    catch (...)
    {
        allow_rendering(true);
        throw;
    }
    allow_rendering(true);
    m_preview_area.refresh_thumbnails(0);
    refresh_settings_controls();
    m_preview_area.start_preview();
}

void FilterEditorForm::apply_preset_to_context(PVNLib::RenderingManager& context, const RandomizePreset& preset)
{
    const PVNLib::LocksInfo& locks = m_filter_info->get_locks();
    PVNLib::ComponentManager& manager = context.get_component_manager();
    PVNLib::RootComponent& root = *Zelk::checked_cast<PVNLib::RootComponent>(&manager.get_root_map());
    root.set_lighting_settings(
        RandomizeLocks::lighting(root.get_lighting_settings(), preset.m_lighting, locks.get_lighting_locks()));
    PVNLib::RenderingSettings settings = context.get_settings(false);
    RandomizeLocks::apply_settings(settings, preset, locks);
    context.set_settings(settings);
    PVNLib::Serialization::for_each_child(preset.m_controls, [&](const PVNLib::Serialization::DataItem& entry) {
        const std::wstring& name = entry.get_parameter(L"id").get_id();
        auto* control = Zelk::checked_cast<PVNLib::ControlComponent>(manager.get_component(name));
        if (!RandomizeLocks::takes_control(locks, name))
            return;
        PVNLib::FetchItemHolder holder(entry);
        control->fetch_preset(holder);
    });
}

} // namespace PVN
