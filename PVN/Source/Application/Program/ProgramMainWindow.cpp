#include "Application/Program/ProgramMainWindow.h"

#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Window.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

ProgramMainWindow::ProgramMainWindow()
    : m_online_library(ServicesHost::get(), LocalApplication::get_instance()),
      // Over the host editor's window when the program works for one.
      m_window(std::make_unique<FilterBrowserForm>(LocalApplication::get_instance().get_host_window(),
                                                   ServicesHost::get(), LocalApplication::get_instance()))
{
    try
    {
        m_window->set_online_library(&m_online_library);
    }
    catch (...)
    {
        // The failure passes on; a failing release behind it is dropped.
        Zelk::DeferredException cleanup;
        cleanup.run([&] { m_window->release(); });
        throw;
    }
}

ProgramMainWindow::~ProgramMainWindow() = default;

Controls::Form& ProgramMainWindow::get_form()
{
    return m_window->get_form();
}

void ProgramMainWindow::bring_to_front()
{
    m_window->bring_to_front();
}

std::int32_t ProgramMainWindow::run_modal()
{
    return m_window->run_modal();
}

void ProgramMainWindow::release()
{
    m_window->release();
}

void ProgramMainWindow::set_proxy_mode(bool proxy)
{
    m_window->set_active_proxy_mode(proxy);
}

void ProgramMainWindow::set_document_proxy_mode(Document& document, bool proxy)
{
    m_window->set_document_proxy_mode(document, proxy);
}

void ProgramMainWindow::set_preview_option(bool on)
{
    m_window->set_preview_option(on);
}

void ProgramMainWindow::install()
{
    MainWindow::install([] { return std::make_unique<ProgramMainWindow>(); });
}

} // namespace PVN
