#include "Plugin/PluginServerTask.h"

#include "Plugin/ApplicationLauncher.h"
#include "Plugin/PluginServer.h"
#include "Plugin/ServerTerminateEvent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cerrno>
#include <exception>
#include <unistd.h>

namespace PVN_Plugin
{

namespace
{

constexpr useconds_t PASS_SLEEP_US = 50000;

} // namespace

PluginServerTask::PluginServerTask(PluginServer& server, pid_t process) : m_server(&server), m_process(process)
{
}

PluginServerTask::PluginServerTask(const PluginServerTask& other)
    : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_server(other.m_server), m_process(other.m_process),
      m_ended(other.m_ended), m_served_count(other.m_served_count)
{
}

bool PluginServerTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const PluginServerTask*>(&other) != nullptr;
}

bool PluginServerTask::process(Zelk::OS::Environment& environment)
{
    // The end is posted once; the task stays until the terminate handler removes it.
    if (m_ended)
        return true;
    bool serving = ApplicationLauncher::is_running();
    if (serving && m_server->is_run_abandoned())
    {
        Zelk::Kernel::log_message(L"The host cancelled the run; the application did not end its exchange.\n");
        m_server->set_wait_failure(ECANCELED);
        serving = false;
    }
    if (serving)
    {
        ::usleep(PASS_SLEEP_US);
        // A broken exchange (the application died in the middle of a request, or broke the protocol) ends the
        // serving like the application's end; the reason goes to the log.
        try
        {
            serving = m_server->process_requests();
            if (m_server->get_served_count() != m_served_count)
            {
                m_served_count = m_server->get_served_count();
                m_server->note_activity();
            }
        }
        catch (const Zelk::OSCallError& error)
        {
            // A wait on the pipe that the host's cancel or the application's stall ended.
            const int code = error.get_error_code();
            if (code == ETIMEDOUT || code == ECANCELED)
                m_server->set_wait_failure(code);
            Zelk::Kernel::report_exception(error);
            serving = false;
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::report_exception(error);
            serving = false;
        }
        catch (const std::exception& error)
        {
            Zelk::Kernel::report_exception(Zelk::Kernel::StdException(Zelk::Strings::widen(error.what())));
            serving = false;
        }
    }
    else
        Zelk::Kernel::log_message(
            Zelk::Strings::format(L"The application (process %i) has ended.\n", static_cast<int>(m_process)));
    if (!serving)
    {
        m_ended = true;
        environment.post_event(ServerTerminateEvent());
    }
    return true;
}

} // namespace PVN_Plugin
