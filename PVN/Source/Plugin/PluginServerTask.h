// The task of the local application's environment that serves the application while its process runs: one pass
// every 50 ms answers the requests waiting on the pipe. When the application has ended or closed its pipe, the
// exchange broke, a wait on the pipe was given up, or the host cancelled and the application did not end its
// exchange, the task posts the terminate event once and then does nothing more.
#pragma once

#include "Zelk_Core/Environment.h"

#include <cstdint>
#include <sys/types.h>

namespace PVN_Plugin
{

class PluginServer;

class PluginServerTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    static constexpr const wchar_t* NAME = L"plugin_server_task";

    // The server lives for the start selector's call; not owned.
    PluginServerTask(PluginServer& server, pid_t process);
    PluginServerTask(const PluginServerTask& other);

    // True for any other serving task.
    bool equals(const Zelk::OS::Task& other) const override;
    bool process(Zelk::OS::Environment& environment) override;
    PluginServerTask* clone() const override { return new PluginServerTask(*this); }

private:
    PluginServer* m_server;
    pid_t m_process;
    bool m_ended = false;
    std::uint64_t m_served_count = 0;
};

} // namespace PVN_Plugin
