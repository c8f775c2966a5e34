// The modal "Script Settings" dialog: the flags of a script component (what its output can be, which global
// settings it uses, whether it is an unsafe script). "Ok" writes them into the record; a script curve keeps
// the three output flags of a map, whose boxes it shows disabled.
#pragma once

#include "Application/Dialogs/ModalForm.h"

namespace Controls
{
class CheckBox;
}

namespace PVNLib
{
class ScriptSettings;
}

namespace PVN
{

class ScriptSettingsForm : public ModalForm
{
public:
    static constexpr std::int32_t HELP_TOPIC = 34;
    static constexpr double WIDTH = 322;
    static constexpr double HEIGHT = 332;

    ScriptSettingsForm(Controls::Control* parent, PVNLib::ScriptSettings& settings);

    bool execute();

    Controls::CheckBox& get_hdr() { return *m_hdr; }
    Controls::CheckBox& get_sizable() { return *m_sizable; }
    Controls::CheckBox& get_randomizable() { return *m_randomizable; }
    Controls::CheckBox& get_discrete() { return *m_discrete; }
    Controls::CheckBox& get_seamless() { return *m_seamless; }
    Controls::CheckBox& get_unsafe() { return *m_unsafe; }

private:
    void write();

    PVNLib::ScriptSettings& m_settings;
    Controls::CheckBox* m_hdr = nullptr;
    Controls::CheckBox* m_sizable = nullptr;
    Controls::CheckBox* m_randomizable = nullptr;
    Controls::CheckBox* m_discrete = nullptr;
    Controls::CheckBox* m_seamless = nullptr;
    Controls::CheckBox* m_unsafe = nullptr;
};

} // namespace PVN
