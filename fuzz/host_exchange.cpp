// Fuzz target: the application's host exchange client reading a peer's
// answers. The input (after its first byte) is everything the host sends; it
// waits in the child FIFO before the client starts, and the FIFO ends after it.
// The first byte chooses which requests the client makes after its start-up
// (the host description), in a fixed order. The client's own requests go to
// the parent FIFO, which is never read: they are a few bytes each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "PVNLib/HostExchange/HostXIClient.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBlock.h"
#include "PVNLib/Imaging/MaskBlock.h"
#include "Zelk_IO/Pipe.h"

namespace
{

void remove_fifos();

const Zelk::IO::PipeLocation& location()
{
    static const Zelk::IO::PipeLocation instance = [] {
        Zelk::IO::PipeLocation where;
        where.folder = "/tmp";
        where.suffix = "_fuzz" + std::to_string(getpid());
        where.open_timeout_ms = 2000;
        for (bool parent : {true, false})
        {
            const std::string path = Zelk::IO::get_pipe_path(where, parent);
            if (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST)
                std::abort();
        }
        std::atexit(remove_fifos);
        return where;
    }();
    return instance;
}

void remove_fifos()
{
    for (bool parent : {true, false})
        unlink(Zelk::IO::get_pipe_path(location(), parent).c_str());
}

// The host's side of both FIFOs, opened before the client's side.
struct HostEnds
{
    HostEnds()
    {
        // Read and write: the FIFO counts a writer at once, and nothing blocks.
        child = open(Zelk::IO::get_pipe_path(location(), false).c_str(), O_RDWR | O_CLOEXEC);
        parent = open(Zelk::IO::get_pipe_path(location(), true).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (child == -1 || parent == -1)
            std::abort();
    }
    ~HostEnds()
    {
        close_child();
        close(parent);
    }
    void close_child()
    {
        if (child != -1)
            close(child);
        child = -1;
    }

    int child = -1;
    int parent = -1;
};

Zelk::Graphics::IntRect small_rect(const PVNLib::HostXI::HostInfo& info)
{
    return {0, 0, std::clamp(info.width, 1, 4), std::clamp(info.height, 1, 4)};
}

void run_requests(PVNLib::HostXI::Client& client, std::uint8_t choice)
{
    using ParvaneFuzz::expect_clear_error;
    const auto& info = client.get_host_info();
    if (choice & 1)
        expect_clear_error([&] {
            std::shared_ptr<PVNLib::Histogram> histogram;
            client.read_histogram(histogram);
        });
    if (choice & 2)
        expect_clear_error([&] {
            std::vector<std::uint8_t> data;
            client.read_additional_data(data);
        });
    if (choice & 4)
        expect_clear_error([&] {
            PVNLib::ImageBlock block(small_rect(info), std::clamp(info.image_format, 0, 5));
            client.read_image(block, (choice & 64) != 0, 2.2);
        });
    if (choice & 8)
        expect_clear_error([&] {
            PVNLib::MaskBlock block(small_rect(info), std::clamp(info.mask_format, 0, 5));
            client.read_mask(block);
        });
    if (choice & 16)
        expect_clear_error([&] {
            client.start_processing(10);
            client.update_processing(5);
        });
    if (choice & 32)
        expect_clear_error([&] {
            const std::vector<std::uint8_t> settings{1, 2, 3};
            client.finish_processing((choice & 128) != 0 ? &settings : nullptr);
        });
    expect_clear_error([&] { client.cancel_exchange(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t choice = size > 0 ? data[0] : 0;
    // What fits the FIFO's buffer, so that writing it never waits.
    const std::size_t answer = std::min<std::size_t>(size > 0 ? size - 1 : 0, 60000);
    HostEnds host;
    if (answer > 0 && write(host.child, data + 1, answer) != static_cast<ssize_t>(answer))
        std::abort();
    std::unique_ptr<Zelk::IO::SlavePipe> slave;
    ParvaneFuzz::expect_clear_error([&] { slave = std::make_unique<Zelk::IO::SlavePipe>(L"fuzz", location()); });
    // From now on the client is the only one at the child FIFO: it reads the
    // answer and then the end of the stream.
    host.close_child();
    if (!slave)
        return 0;
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::HostXI::Client client(*slave);
        run_requests(client, choice);
    });
    slave->release();
    return 0;
}
