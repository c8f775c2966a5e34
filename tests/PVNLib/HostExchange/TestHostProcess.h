// The test host of the host exchange in a process of its own, with the application's end of the pipes open to it.
#pragma once

#include "Zelk_IO/Pipe.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PVNLibTest
{

namespace fs = std::filesystem;

// A private folder for one pair of FIFOs, removed afterwards.
struct PipeFolder
{
    fs::path path;
    PipeFolder()
    {
        char name[] = "/tmp/pvn-hostxi-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~PipeFolder() { fs::remove_all(path); }
    Zelk::IO::PipeLocation location() const
    {
        Zelk::IO::PipeLocation result;
        result.folder = path.string();
        result.suffix = "t";
        result.open_timeout_ms = 10000;
        return result;
    }
};

// The test host in a process of its own, with the application's end of the pipes open to it.
class HostProcess
{
public:
    explicit HostProcess(std::vector<std::string> arguments, bool open_pipe = true)
    {
        const auto location = m_folder.location();
        arguments.insert(arguments.begin(),
                         {PARVANE_HOSTXI_HOST, "--folder", location.folder, "--suffix", location.suffix});
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the test host");
        // The master creates both FIFOs; the slave only opens them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(Zelk::IO::get_pipe_path(location, false)) ||
               !fs::exists(Zelk::IO::get_pipe_path(location, true)))
        {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the test host created no pipes");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (open_pipe)
            m_pipe = std::make_unique<Zelk::IO::SlavePipe>(L"42/42", location);
    }

    ~HostProcess()
    {
        close();
        wait();
    }

    Zelk::IO::SlavePipe& pipe() { return *m_pipe; }

    void close()
    {
        if (m_pipe)
        {
            m_pipe->release();
            m_pipe.reset();
        }
    }

    // Exit status of the host; kills it after 10 seconds.
    int wait()
    {
        if (m_pid <= 0)
            return m_status;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_pid = 0;
                return m_status = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_pid = 0;
        return m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Where the FIFOs are, for a slave end opened by the code under test.
    Zelk::IO::PipeLocation location() const { return m_folder.location(); }

    fs::path result_path() const { return m_folder.path / "result"; }

private:
    PipeFolder m_folder;
    pid_t m_pid = 0;
    int m_status = -1;
    std::unique_ptr<Zelk::IO::SlavePipe> m_pipe;
};

} // namespace PVNLibTest
