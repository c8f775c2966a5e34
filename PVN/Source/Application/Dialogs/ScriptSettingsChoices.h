// The check boxes of the "Script Settings" dialog for a script component's settings: what they show, which of
// them a script curve may change (not the three output flags of a map), and the settings they make.
#pragma once

namespace PVNLib
{
class ScriptSettings;
}

namespace PVN
{

class ScriptSettingsChoices
{
public:
    bool hdr = false;
    bool sizable = false;
    bool randomizable = false;
    bool discrete = false;
    bool seamless = false;
    bool unsafe = false;
    // The map-only boxes (HDR, discrete, seamless) can be changed.
    bool map_flags_enabled = true;

    static ScriptSettingsChoices show(const PVNLib::ScriptSettings& settings);
    // Writes the choices; the map-only flags of a curve script are left as they are.
    void apply(PVNLib::ScriptSettings& settings) const;
};

} // namespace PVN
