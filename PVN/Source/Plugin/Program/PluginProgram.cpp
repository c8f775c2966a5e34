// The plug-in's shared library: its one exported entry, its program object and its answers to the framework.
#include "Plugin/LocalApplication.h"
#include "Plugin/PluginEntry.h"

#include "PVNCommon/ReleaseRecord.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/ApplicationOf.h"
#include "Zelk_Core/Strings.h"

#include <string>

extern "C" __attribute__((visibility("default"))) void PluginMain(std::int16_t selector,
                                                                  FilterHost::FilterRecord* record, std::intptr_t* data,
                                                                  std::int16_t* result)
{
    PVN_Plugin::run_host_call(selector, record, data, result);
}

ZELK_DEFINE_APPLICATION_OF(PVN_Plugin::LocalApplication);

namespace Zelk::Core
{

const char* get_application_name()
{
    return "Parvane plugin";
}

const wchar_t* get_application_version_text()
{
    // The plug-in's name, the release's full version and build number, its name, date and time.
    static const std::wstring text = Strings::widen(PVNCommon::describe_build(get_application_name()));
    return text.c_str();
}

bool show_critical_message(const std::wstring&)
{
    return false;
}

bool is_console_output_suppressed()
{
    return false;
}

const char* get_default_language()
{
    return "en";
}

bool is_loaded_into_host()
{
    return true;
}

} // namespace Zelk::Core
