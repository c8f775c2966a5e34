// The renderer's program object and its answers to the framework.
#include "CmdRenderer/LocalApplication.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cstdio>
#include <cwchar>

namespace Zelk::Core
{

struct Application::Data
{
    PVN_CmdRenderer::LocalApplication* application = nullptr;
};

Application::Application() : m_data(new Data)
{
    try
    {
        m_data->application = new PVN_CmdRenderer::LocalApplication();
    }
    catch (...)
    {
        delete m_data;
        m_data = nullptr;
        throw;
    }
}

Application::~Application()
{
    prepare_destruction();
}

void Application::release()
{
    DeferredException deferred;
    if (m_data != nullptr && m_data->application != nullptr)
        deferred.run([&] { m_data->application->release(); });
    Object::release();
    deferred.raise_if_any();
}

void Application::dispose()
{
    if (m_data != nullptr)
    {
        delete m_data->application;
        delete m_data;
        m_data = nullptr;
    }
}

void Application::process()
{
    if (m_data != nullptr && m_data->application != nullptr)
        m_data->application->run();
}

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
