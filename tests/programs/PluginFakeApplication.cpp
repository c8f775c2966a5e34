// pvn-fakeapp: a scripted stand-in of the main application in host mode, for the plug-in's tests. The plug-in
// starts it with ".SPK:<exchange name>"; it opens the application's end of the pipes and talks to the plug-in
// through the host exchange client. The environment chooses what it does:
//
//   PVN_FAKEAPP_MODE      invert (default): reads the description, the recorded settings, the histogram and the
//                         mask, inverts the selection (alpha too) block by block with progress, and finishes
//                         with a settings block of PVN_FAKEAPP_SETTINGS bytes (default 1000);
//                         cancel: reads the selection, then cancels;  quit: ends after the handshake;
//                         killed: kills itself in the middle of writing a block;  never: never opens the pipes;
//                         exit: ends at once without opening them;  hostile: sends requests the plug-in must
//                         refuse, then one it cannot answer;  stall-idle: after the handshake sends nothing
//                         for PVN_FAKEAPP_STALL seconds (default 30), then ends;  stall-request: the same
//                         halfway through a request (a write-image request whose rows stop after the first).
//   PVN_FAKEAPP_REPORT    a file that receives one line per fact (appended).
//   PVN_FAKEAPP_LINGER    seconds the program goes on running (holding its instance lock) after it closed its
//                         pipes, as the application does while it shuts down (default 0).
//
// Like the application, it holds the instance lock of the program while it runs.
#include "PVNCommon/Instance/RunningInstance.h"
#include "PVNLib/HostExchange/HostXIClient.h"
#include "PVNLib/HostExchange/HostXIWire.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBlock.h"
#include "PVNLib/Imaging/MaskBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Pipe.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace PVNLib;

std::string g_report_path;

void report(const std::string& line)
{
    if (g_report_path.empty())
        return;
    std::ofstream(g_report_path, std::ios::app) << line << "\n";
}

std::string environment(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0 ? value : fallback;
}

std::uint32_t checksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = sum * 31 + bytes[i];
    return sum;
}

// The settings block of the invert mode: byte i is (31 i + 7) mod 256.
std::vector<std::uint8_t> settings_block(std::size_t size)
{
    std::vector<std::uint8_t> block(size);
    for (std::size_t i = 0; i < size; ++i)
        block[i] = static_cast<std::uint8_t>((31 * i + 7) & 0xFF);
    return block;
}

// The inverted block as floats, computed in the host's own scale so that the written samples are exact.
Zelk::Graphics::BitmapRGBA_F32 invert(const ImageBlock& block, std::int32_t format)
{
    const Zelk::Graphics::IntRect& rect = block.get_rect();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    Zelk::Graphics::BitmapRGBA_F32 result(width, height);
    for (int y = 0; y < height; ++y)
    {
        const std::uint8_t* row = block.get_row(y);
        float* out = reinterpret_cast<float*>(result.get_row_data(y));
        for (int i = 0; i < width * 4; ++i)
        {
            if (format == 0)
                out[i] = static_cast<float>(255 - row[i]) / 255.0f;
            else if (format == 1)
            {
                std::uint16_t value;
                std::memcpy(&value, row + 2 * i, 2);
                out[i] = static_cast<float>(32768 - value) / 32768.0f;
            }
            else
            {
                float value;
                std::memcpy(&value, row + 4 * i, 4);
                out[i] = 1.0f - value;
            }
        }
    }
    return result;
}

void run_invert(HostXI::Client& client)
{
    const HostXI::HostInfo& info = client.get_host_info();
    if (info.has_additional_data)
    {
        std::vector<std::uint8_t> settings;
        const bool read = client.read_additional_data(settings);
        report("settings " + std::to_string(read) + " " + std::to_string(settings.size()) + " " +
               std::to_string(checksum(settings.data(), settings.size())));
    }
    std::shared_ptr<Histogram> histogram;
    if (client.read_histogram(histogram))
        report("histogram " + std::to_string(static_cast<long long>(histogram->get_red_count())));
    const HostXI::Rect& selection = info.selection;
    if (info.has_mask)
    {
        MaskBlock mask({selection.left, selection.top, selection.right, selection.bottom}, info.mask_format);
        if (client.read_mask(mask))
        {
            std::uint64_t sum = 0;
            for (int y = 0; y < selection.bottom - selection.top; ++y)
                for (int x = 0; x < selection.right - selection.left; ++x)
                    sum += static_cast<std::uint64_t>(mask.get_value(x, y) * 255.0 + 0.5);
            report("mask " + std::to_string(sum));
        }
    }
    constexpr int BLOCK = 16;
    std::vector<HostXI::Rect> blocks;
    for (int top = selection.top; top < selection.bottom; top += BLOCK)
        for (int left = selection.left; left < selection.right; left += BLOCK)
            blocks.push_back(
                {left, top, std::min(left + BLOCK, selection.right), std::min(top + BLOCK, selection.bottom)});
    if (!client.start_processing(static_cast<std::int32_t>(blocks.size())))
    {
        report("start declined");
        client.cancel_exchange();
        report("cancelled");
        return;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const HostXI::Rect& rect = blocks[i];
        ImageBlock block({rect.left, rect.top, rect.right, rect.bottom}, info.image_format);
        if (!client.read_image(block, false, 0) ||
            !client.write_low_precision_image(invert(block, info.image_format), rect.left, rect.top) ||
            !client.update_processing(static_cast<std::int32_t>(i)))
        {
            report("block declined");
            client.cancel_exchange();
            report("cancelled");
            return;
        }
    }
    const std::vector<std::uint8_t> settings =
        settings_block(static_cast<std::size_t>(std::atoi(environment("PVN_FAKEAPP_SETTINGS", "1000").c_str())));
    report("finish " + std::to_string(client.finish_processing(&settings)));
}

// Answers of requests sent by hand: the state, and the message of a failure.
std::string read_answer(HostXI::Wire& wire)
{
    const std::uint32_t state = wire.read_u32();
    if (state == HostXI::Failed)
        return "failed " + Zelk::Strings::to_utf8(wire.read_message());
    return "state " + std::to_string(state);
}

class SlaveTransport : public HostXI::Wire::Transport
{
public:
    explicit SlaveTransport(Zelk::IO::SlavePipe& pipe) : m_pipe(pipe) {}
    bool read(std::uint64_t size, void* buffer) override { return m_pipe.read(size, buffer); }
    void write(std::uint64_t size, const void* data) override { m_pipe.write(size, data); }

private:
    Zelk::IO::SlavePipe& m_pipe;
};

void run_hostile(Zelk::IO::SlavePipe& pipe, const HostXI::HostInfo& info)
{
    SlaveTransport transport(pipe);
    HostXI::Wire wire(transport, false);
    // Rectangles outside the document or the host's 16-bit range, inverted or empty: refused, serving goes on.
    const HostXI::Rect rects[] = {
        {0, 0, 100000, 100000}, {-5, 0, 4, 4}, {info.width - 1, info.height - 1, info.width + 1, info.height + 1},
        {8, 8, 2, 2},           {3, 3, 3, 9},  {0, 0, 70000, 1}};
    for (const HostXI::Rect& rect : rects)
    {
        wire.write_u32(HostXI::ReadImage);
        wire.write_rect(rect);
        report("read-image " + read_answer(wire));
        wire.write_u32(HostXI::ReadMask);
        wire.write_rect(rect);
        report("read-mask " + read_answer(wire));
    }
    // Progress and results out of order.
    wire.write_u32(HostXI::UpdateProcessing);
    wire.write_i32(3);
    report("update " + read_answer(wire));
    wire.write_u32(HostXI::FinishProcessing);
    wire.write_byte(0);
    report("finish " + read_answer(wire));
    wire.write_u32(HostXI::StartProcessing);
    wire.write_i32(-7);
    report("start " + read_answer(wire));
    wire.write_u32(HostXI::StartProcessing);
    wire.write_i32(1);
    report("start-again " + read_answer(wire));
    // A settings block larger than any the host keeps: refused before anything is allocated, and the exchange
    // cannot go on (its bytes would follow).
    wire.write_u32(HostXI::FinishProcessing);
    wire.write_byte(1);
    wire.write_u32(0xFFFFFFF0u);
    report("finish-huge " + read_answer(wire));
    // Whatever comes now finds the exchange closed.
    try
    {
        wire.write_u32(99);
        report("after " + read_answer(wire));
    }
    catch (const Zelk::Exception&)
    {
        report("after closed");
    }
}

// Starts writing a block and dies half-way through its rows.
[[noreturn]] void run_killed(Zelk::IO::SlavePipe& pipe, HostXI::Client& client)
{
    const HostXI::HostInfo& info = client.get_host_info();
    client.start_processing(1);
    SlaveTransport transport(pipe);
    HostXI::Wire wire(transport, false);
    wire.write_u32(HostXI::WriteImage);
    wire.write_rect({0, 0, info.width, info.height});
    const std::vector<std::uint8_t> half(static_cast<std::size_t>(info.width) *
                                         HostXI::get_image_pixel_size(info.image_format) * info.height / 2);
    wire.write_bytes(half.data(), half.size());
    report("killing");
    ::raise(SIGKILL);
    std::abort();
}

// Stops for a while, idle or in the middle of a request, then ends without finishing.
void run_stall(Zelk::IO::SlavePipe& pipe, HostXI::Client& client, bool in_request)
{
    const unsigned seconds = static_cast<unsigned>(std::atoi(environment("PVN_FAKEAPP_STALL", "30").c_str()));
    if (in_request)
    {
        const HostXI::HostInfo& info = client.get_host_info();
        client.start_processing(1);
        SlaveTransport transport(pipe);
        HostXI::Wire wire(transport, false);
        wire.write_u32(HostXI::WriteImage);
        wire.write_rect({0, 0, info.width, info.height});
        const std::vector<std::uint8_t> row(static_cast<std::size_t>(info.width) *
                                            HostXI::get_image_pixel_size(info.image_format));
        wire.write_bytes(row.data(), row.size());
    }
    report("stalling");
    for (unsigned left = seconds; left > 0;)
        left = ::sleep(left);
    report("stall over");
}

} // namespace

int main(int argc, char** argv)
{
    g_report_path = environment("PVN_FAKEAPP_REPORT", "");
    const std::string mode = environment("PVN_FAKEAPP_MODE", "invert");
    std::string exchange;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], ".SPK:", 5) == 0 && exchange.empty())
            exchange = argv[i] + 5;
    report("argument " + exchange);
    std::wstring message;
    if (PVNCommon::check_already_running(message))
    {
        report("already running");
        return 3;
    }
    if (mode == "exit")
        return 4;
    if (mode == "never")
    {
        for (;;)
            ::pause();
    }
    if (exchange.empty())
    {
        report("no host");
        return 5;
    }
    try
    {
        Zelk::IO::SlavePipe pipe(Zelk::Strings::from_utf8(exchange));
        {
            HostXI::Client client(pipe);
            const HostXI::HostInfo& info = client.get_host_info();
            std::ostringstream line;
            line << "info " << info.width << " " << info.height << " " << info.image_format << " " << info.mask_format
                 << " " << info.resolution << " " << info.units << " " << info.gamma << " " << info.selection.left
                 << " " << info.selection.top << " " << info.selection.right << " " << info.selection.bottom << " "
                 << info.has_mask << " " << info.is_interactive << " " << info.has_additional_data;
            report(line.str());
            if (mode == "invert")
                run_invert(client);
            else if (mode == "cancel")
            {
                ImageBlock block({info.selection.left, info.selection.top, info.selection.right, info.selection.bottom},
                                 info.image_format);
                client.read_image(block, false, 0);
                client.cancel_exchange();
                report("cancelled");
            }
            else if (mode == "killed")
                run_killed(pipe, client);
            else if (mode == "hostile")
                run_hostile(pipe, info);
            else if (mode == "stall-idle" || mode == "stall-request")
                run_stall(pipe, client, mode == "stall-request");
        }
        pipe.release();
    }
    catch (const Zelk::Exception& error)
    {
        report("error " + Zelk::Strings::to_utf8(error.get_message()));
        return 1;
    }
    for (unsigned left = static_cast<unsigned>(std::atoi(environment("PVN_FAKEAPP_LINGER", "0").c_str())); left > 0;)
        left = ::sleep(left);
    report("end");
    return 0;
}
