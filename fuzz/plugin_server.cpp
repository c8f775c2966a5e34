// Fuzz target: the host plug-in serving a hostile application. The input's first byte chooses the host's
// document (mode, transparency, mask, colour services, row layout, plane layout); the rest is everything the
// application sends, which waits in the parent FIFO before the plug-in serves and ends there. A thread of the
// process reads and drops the plug-in's answers. The test host's document checks every rectangle and plane range the plug-in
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

namespace
{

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
    static const std::int16_t modes[8] = {FilterHost::mode_rgb,   FilterHost::mode_rgb48,  FilterHost::mode_rgb96,
                                          FilterHost::mode_cmyk,  FilterHost::mode_cmyk64, FilterHost::mode_lab,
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

// Reads whatever the plug-in answers, for the life of the process: the child FIFO is held open for reading
// once, so that each run's plug-in finds a reader and never waits to write, and no run starts a thread.
int answers_descriptor()
{
    static const int descriptor = [] {
        const int opened = open(Zelk::IO::get_pipe_path(location(), false).c_str(), O_RDWR | O_CLOEXEC);
        if (opened == -1)
            std::abort();
        fcntl(opened, F_SETPIPE_SZ, 1 << 20);
        std::thread([opened] {
            char buffer[65536];
            for (;;)
                if (read(opened, buffer, sizeof(buffer)) < 0 && errno != EINTR)
                    return;
        }).detach();
        return opened;
    }();
    return descriptor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t choice = size > 0 ? data[0] : 0;
    const std::string parent_path = Zelk::IO::get_pipe_path(location(), true);
    // The application's ends: the requests wait in the parent FIFO (as much as its buffer holds, so that
    // writing never waits), the child FIFO has a reader before the plug-in opens it.
    const int requests = open(parent_path.c_str(), O_RDWR | O_CLOEXEC);
    if (requests == -1 || answers_descriptor() == -1)
        std::abort();
    // A FIFO holds 64 KiB; it is made larger (which costs its pages on every input) only for a longer input.
    const std::size_t wanted = size > 0 ? size - 1 : 0;
    const int capacity = wanted > 65536 ? fcntl(requests, F_SETPIPE_SZ, 1 << 20) : 65536;
    const std::size_t length = std::min<std::size_t>(wanted, capacity > 0 ? capacity : 65536);
    if (length > 0 && write(requests, data + 1, length) != static_cast<ssize_t>(length))
        std::abort();
    {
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
    return 0;
}
