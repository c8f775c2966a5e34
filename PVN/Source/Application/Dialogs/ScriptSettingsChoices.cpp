/*
 * Translates between a script's settings and the dialog's check box values. show() reads the
 * settings into plain values and apply() writes them back, leaving the map-only flags of a curve
 * alone.
 */
#include "Application/Dialogs/ScriptSettingsChoices.h"

#include "PVNLib/Graph/ScriptSettings.h"

namespace PVN
{

ScriptSettingsChoices ScriptSettingsChoices::show(const PVNLib::ScriptSettings& settings)
{
    ScriptSettingsChoices choices;
    // The box states the opposite of the stored flag, so it is negated here and again in apply().
    choices.unsafe = !settings.is_safe_script();
    choices.discrete = settings.is_discrete();
    choices.hdr = settings.is_hdr();
    choices.sizable = settings.is_sizable();
    choices.randomizable = settings.is_randomizable();
    choices.seamless = settings.is_seamless();
    choices.map_flags_enabled = !settings.is_curve();
    return choices;
}

void ScriptSettingsChoices::apply(PVNLib::ScriptSettings& settings) const
{
    settings.set_safe_script(!unsafe);
    // Asks the settings themselves rather than map_flags_enabled, which keeps its default of true
    // in a choices object that was not made by show().
    if (!settings.is_curve())
    {
        settings.set_discrete(discrete);
        settings.set_hdr(hdr);
        settings.set_seamless(seamless);
    }
    settings.set_sizable(sizable);
    settings.set_randomizable(randomizable);
}

} // namespace PVN
