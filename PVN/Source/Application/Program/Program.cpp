// The desktop program's object and its answers to the framework.
#include "Application/Dialogs/AlertPresenter.h"
#include "Application/Dialogs/FormatOptionsRequest.h"
#include "Application/Dialogs/HelpForm.h"
#include "Application/Editor/FilterEditorWindowLauncher.h"
#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/InstallerDownloadWindow.h"
#include "Application/Program/ProgramMainWindow.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/HelpManager.h"
#include "Application/Startup/FormatOptionsForms.h"
#include "Application/Startup/LocalApplication.h"
#include "Application/Startup/ProgramStart.h"

#include "PVNCommon/BugReport.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Zelk::Core
{

struct Application::Data
{
    PVN::ProgramStart start{&PVN::AlertPresenter::install};
};

Application::Application()
{
    // The services show their dialogs through what the program installs.
    PVN::HelpManager::install_prompt(&PVN::show_help_prompt);
    PVN::ConnectServerForm::install_updates_connection_window(&PVN::LocalApplication::find_resources);
    PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
    PVN::FormatOptionsForms::install(&PVN::bind_format_options_forms);
    PVN::install_installer_download_window();
    PVN::ProgramMainWindow::install();
    m_data = new Data;
}

Application::~Application()
{
    prepare_destruction();
}

void Application::release()
{
    DeferredException deferred;
    if (m_data != nullptr)
        deferred.run([&] { m_data->start.release(); });
    Object::release();
    deferred.raise_if_any();
}

void Application::dispose()
{
    delete m_data;
    m_data = nullptr;
}

void Application::process()
{
    if (m_data != nullptr)
        m_data->start.process();
}

const char* get_application_name()
{
    return PVN::BuildInfo::get_version_info().application_name.c_str();
}

const wchar_t* get_application_version_text()
{
    static const std::wstring text = Strings::widen(PVN::BuildInfo::get_version_info().build_description);
    return text.c_str();
}

bool show_critical_message(const std::wstring& text)
{
    PVNCommon::BugReport::show_internal_error_alert(text, PVN::get_product_name().c_str());
    return true;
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
