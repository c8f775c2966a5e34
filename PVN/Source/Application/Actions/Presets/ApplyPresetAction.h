// The filter's state before a preset was applied (with the randomize panel's entry) and the preset
// applied, with the randomize state to restore on redo when the handler gave one.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Presets/PresetsEqual.h"
#include "Application/Actions/Presets/RandomizePreset.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Filters/Preset.h"

#include <memory>

namespace PVN
{

class ApplyPresetAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    ApplyPresetAction(FilterEditorOperations* form, const PVNLib::Preset& old_preset,
                      const RandomizePreset& old_randomize, const PVNLib::Preset& new_preset)
        : m_form(form), m_old_preset(old_preset), m_old_randomize_preset(old_randomize), m_new_preset(new_preset)
    {
    }
    ApplyPresetAction(FilterEditorOperations* form, const PVNLib::Preset& old_preset,
                      const RandomizePreset& old_randomize, const PVNLib::Preset& new_preset,
                      const RandomizePreset& new_randomize)
        : ApplyPresetAction(form, old_preset, old_randomize, new_preset)
    {
        m_new_randomize_preset = std::make_unique<RandomizePreset>(new_randomize);
    }
    ApplyPresetAction(const ApplyPresetAction& other)
        : Zelk::Mixins::Clonable<BaseAction>(), BaseAction(other), Zelk::Features::NonAssignable(),
          m_form(other.m_form), m_old_preset(other.m_old_preset), m_old_randomize_preset(other.m_old_randomize_preset),
          m_new_preset(other.m_new_preset),
          m_new_randomize_preset(
              other.m_new_randomize_preset ? std::make_unique<RandomizePreset>(*other.m_new_randomize_preset) : nullptr)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->apply_preset(m_new_preset, m_new_randomize_preset.get());
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->apply_preset(m_old_preset, &m_old_randomize_preset);
            return true;
        });
    }
    bool is_empty() const override
    {
        return presets_equal(m_old_preset, m_new_preset) && m_new_randomize_preset &&
               *m_new_randomize_preset == m_old_randomize_preset;
    }
    ApplyPresetAction* clone() const override { return new ApplyPresetAction(*this); }

private:
    FilterEditorOperations* m_form;
    PVNLib::Preset m_old_preset;
    RandomizePreset m_old_randomize_preset;
    PVNLib::Preset m_new_preset;
    std::unique_ptr<RandomizePreset> m_new_randomize_preset;
};

} // namespace PVN
