// Fuzz target: the host plug-in serving a hostile application. The input's first byte chooses the host's
// document (mode, transparency, mask, colour services, row layout, plane layout); the rest is everything the
// application sends, which waits in the parent FIFO before the plug-in serves and ends there. A thread reads
// and drops the plug-in's answers. The test host's document checks every rectangle and plane range the plug-in
// asks for and every handle it uses: a violation, or a resource left behind, is a fault like a crash.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "Plugin/LocalApplication.h"
#include "Plugin/PluginServer.h"
#include "PluginHost/TestHostDocument.h"
#include "Zelk_IO/Pipe.h"

namespace {

// Pipes in the process's scratch folder (its FIFOs are made once and reused).
const Zelk::IO::PipeLocation& location()
{
    static const Zelk::IO::PipeLocation instance = [] {
        Zelk::IO::PipeLocation where;
        where.folder = ParvaneFuzz::scratch_folder() + "/pipes";
        if (mkdir(where.folder.c_str(), 0700) != 0 && errno != EEXIST)
            std::abort();
        where.open_timeout_ms = 2000;
        Zelk::IO::create_pipes(where);
        return where;
    }();
    return instance;
}

[[noreturn]] void fault(const std::string& text)
{
    std::fprintf(stderr, "plugin_server: %s\n", text.c_str());
    std::abort();
}

PluginTest::DocumentSpec document_of(std::uint8_t choice)
{
    static const std::int16_t modes[8] = {FilterHost::mode_rgb,  FilterHost::mode_rgb48, FilterHost::mode_rgb96,
                                          FilterHost::mode_cmyk, FilterHost::mode_cmyk64, FilterHost::mode_lab,
                                          FilterHost::mode_lab48, FilterHost::mode_rgb};
    PluginTest::DocumentSpec spec;
    spec.mode = modes[choice & 7];
    spec.width = 12;
    spec.height = 9;
    spec.layer = (choice & 8) != 0;
    spec.mask = (choice & 16) != 0;
    spec.color_suite = (choice & 32) == 0;
    spec.zero_row_bytes = (choice & 64) != 0;
    spec.absolute = (choice & 128) != 0;
    spec.tile_width = spec.tile_height = 5;
    return spec;
}

// Reads whatever the plug-in answers until stopped.
class AnswerDrain
{
public:
    explicit AnswerDrain(int descriptor) : m_descriptor(descriptor), m_thread([this] { run(); }) {}
    ~AnswerDrain()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void run()
    {
        char buffer[65536];
        while (!m_stop)
        {
            struct pollfd entry {
            };
            entry.fd = m_descriptor;
            entry.events = POLLIN;
            if (poll(&entry, 1, 5) > 0)
                while (read(m_descriptor, buffer, sizeof(buffer)) > 0)
                {
                }
        }
    }

    int m_descriptor;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t choice = size > 0 ? data[0] : 0;
    const std::string parent_path = Zelk::IO::get_pipe_path(location(), true);
    const std::string child_path = Zelk::IO::get_pipe_path(location(), false);
    // The application's ends: the requests wait in the parent FIFO (as much as its buffer holds, so that
    // writing never waits), the child FIFO has a reader before the plug-in opens it.
    const int requests = open(parent_path.c_str(), O_RDWR | O_CLOEXEC);
    const int answers = open(child_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (requests == -1 || answers == -1)
        std::abort();
    const int capacity = fcntl(requests, F_SETPIPE_SZ, 1 << 20);
    const std::size_t length = std::min<std::size_t>(size > 0 ? size - 1 : 0, capacity > 0 ? capacity : 65536);
    if (length > 0 && write(requests, data + 1, length) != static_cast<ssize_t>(length))
        std::abort();
    {
        AnswerDrain drain(answers);
        PluginTest::TestHostDocument document(document_of(choice));
        PVN_Plugin::LocalApplication application;
        FilterHost::FilterRecord& record = document.record();
        if (application.on_prepare(&record) == FilterHost::result_success)
        {
            application.set_filter_record(&record);
            std::unique_ptr<Zelk::IO::MasterPipe> pipe;
            ParvaneFuzz::expect_clear_error([&] { pipe = std::make_unique<Zelk::IO::MasterPipe>(location()); });
            // The plug-in alone holds the parent FIFO now: the requests end where the input ends.
            close(requests);
            if (pipe)
            {
                {
                    PVN_Plugin::PluginServer server(*pipe, application);
                    ParvaneFuzz::expect_clear_error([&] {
                        while (server.process_requests())
                        {
                        }
                    });
                }
                pipe->release();
            }
            application.end_host_exchange(record);
        }
        else
            close(requests);
        document.end_call();
        application.release();
        if (!document.get_violations().empty())
            fault("the host was asked for " + document.get_violations().front());
        const std::string left = document.check_resources();
        if (!left.empty())
            fault("left behind: " + left);
    }
    close(answers);
    return 0;
}
