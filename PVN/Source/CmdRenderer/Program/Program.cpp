// The renderer's program object and its answers to the framework.
#include "CmdRenderer/LocalApplication.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/ApplicationOf.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cstdio>
#include <cwchar>

ZELK_DEFINE_APPLICATION_OF(PVN_CmdRenderer::LocalApplication);

namespace Zelk::Core
{

const char* get_application_name()
{
    return "PVN CmdRenderer";
}

const wchar_t* get_application_version_text()
{
    return L"PVN command-line renderer";
}

bool show_critical_message(const std::wstring&)
{
    std::wprintf(L"%ls", Strings::format(L"Internal error. For details, see log file at %ls.\n",
                                         Kernel::get_log_file_path().c_str())
                             .c_str());
    std::fflush(stdout);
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

} // namespace Zelk::Core
