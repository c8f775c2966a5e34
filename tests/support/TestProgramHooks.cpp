// Program hooks that the framework calls, as supplied by test programs.
#include <string>

#include "Zelk_Core/Application.h"

namespace Zelk::Core
{

// Test programs run their tests from their own main; the program object does nothing.
struct Application::Data
{
};

Application::Application() = default;

Application::~Application()
{
    prepare_destruction();
}

void Application::release()
{
    Object::release();
}

void Application::dispose()
{
}

void Application::process()
{
}

const char* get_application_name()
{
    return "ParvaneTests";
}

const wchar_t* get_application_version_text()
{
    return L"ParvaneTests 1.000";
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

} // namespace Zelk::Core
