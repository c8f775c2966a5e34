#include "Application/Startup/ScriptEditorKeywords.h"

#include "Controls/Widgets/ScintillaEdit.h"

#include "PVNLibComponents/Scripts/ScriptHostFunctions.h"

namespace PVN
{

std::string get_script_interface_keywords()
{
    std::string names = "prepare get_sample";
    for (const char* name : PVNLib::get_host_function_names())
    {
        names += ' ';
        names += name;
    }
    return names;
}

void apply_script_editor_keywords()
{
    Controls::ScintillaEdit::set_script_interface_names(get_script_interface_keywords());
}

} // namespace PVN
