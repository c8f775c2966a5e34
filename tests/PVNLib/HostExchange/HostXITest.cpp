/*
 * Checks the host exchange from both ends. The client is driven against a separate host process,
 * or against a thread that plays the host byte by byte; the server is driven by raw 32-bit words
 * written into the slave end of a local pipe. Constructing a client performs the handshake, after
 * which requests go out one at a time and a run goes through start, writes, updates and finish or
 * cancel. The host's byte order is settled in that handshake, so the helpers at the top build
 * reversed records and words to compare against. The last test needs no pipe and checks the
 * description's rules and its reversed layout in memory.
 */
#include "PVNLib/HostExchange/HostXI.h"
#include "PVNLib/HostExchange/HostXIClient.h"
#include "PVNLib/HostExchange/HostXIServer.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBlock.h"
#include "PVNLib/Imaging/MaskBlock.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Pipe.h"

#include "TestHostProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;
namespace fs = std::filesystem;
using PVNLibTest::HostProcess;
using PVNLibTest::PipeFolder;

namespace
{

// Expected colour of the image pixel (x, y), in image coordinates, not block coordinates. The
// host's picture has to follow the same formula, so a change here needs the same change there.
// Pixel (3, 5) gives 3/255, 5/255, 8/255 and a full fourth channel.
void pattern_color(int x, int y, double color[4])
{
    color[0] = (x % 256) / 255.0;
    color[1] = (y % 256) / 255.0;
    color[2] = ((x + y) % 256) / 255.0;
    color[3] = 1.0;
}

// Mask counterpart of the colour pattern. The factor 3 makes x and y count differently, so a mask
// read with its axes exchanged would not match: (10, 0) gives 30/255 but (0, 10) gives 10/255.
double pattern_mask(int x, int y)
{
    return ((3 * x + y) % 256) / 255.0;
}

// Largest accepted difference per channel for a value that has been through the given format. The
// format indexes the table directly, so it must lie in 0 to 5. Formats 0 and 5 are held to almost
// exact equality, format 3 gets the widest margin.
double tolerance_of(int format)
{
    static const double tolerances[6] = {1e-12, 2e-5, 2e-5, 1e-3, 1e-6, 1e-12};
    return tolerances[format];
}

// A file that cannot be opened yields an empty string instead of an exception, so a missing log
// shows up as a failed comparison in the caller.
std::string read_text(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the call and turns its outcome into text, so one comparison covers both the exception type
// and the message. The handler for E has to stay ahead of the general one, which would otherwise
// catch E too and add the marker. Exceptions outside the Zelk family pass through to the test
// framework.
template <class E>
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other exception> " + error.get_message();
    }
    return L"<no exception>";
}

// Used where the message may carry more text around the part that matters. An empty part is found
// in every text.
bool contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// A valid description whose neighbouring fields hold different values, so a field read from its
// neighbour's place is noticed. The interactive flag is not set here and keeps the default of
// HostInfo.
HostXI::HostInfo sample_host_info()
{
    HostXI::HostInfo info;
    info.width = 10;
    info.height = 20;
    info.image_format = 4;
    info.mask_format = 1;
    info.resolution = 300;
    info.units = 2;
    info.gamma = 1.8;
    info.selection = {1, 2, 3, 4};
    info.has_mask = true;
    info.has_additional_data = true;
    return info;
}

// The description as a host of the other byte order keeps it in memory: 72 bytes, each field reversed, 4 bytes
// of padding after the units and at the end, the flags as 32-bit words (true written as `true_word`).
std::vector<std::uint8_t> other_order_record(const HostXI::HostInfo& info, std::uint8_t padding,
                                             std::uint32_t true_word)
{
    // The whole record starts out as padding and the fields are written over it. Bytes 28 to 31
    // and 68 to 71 are touched by no field and so keep the padding value.
    std::vector<std::uint8_t> bytes(72, padding);
    // Reverses the value first and then copies its bytes. On a little-endian machine a width of 10
    // ends up as 00 00 00 0A.
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        value = Zelk::get_swapped_bytes(value);
        std::memcpy(&bytes[at], &value, 4);
    };
    // The real number is moved into an integer of the same size before the swap, so the reversal
    // works on plain bits and no reversed pattern is ever handled as a floating-point value.
    const auto put64 = [&](std::size_t at, double real) {
        std::uint64_t value = 0;
        std::memcpy(&value, &real, 8);
        value = Zelk::get_swapped_bytes(value);
        std::memcpy(&bytes[at], &value, 8);
    };
    put32(0, static_cast<std::uint32_t>(info.width));
    put32(4, static_cast<std::uint32_t>(info.height));
    put32(8, static_cast<std::uint32_t>(info.image_format));
    put32(12, static_cast<std::uint32_t>(info.mask_format));
    put64(16, info.resolution);
    put32(24, static_cast<std::uint32_t>(info.units));
    // Gamma starts at 32, not at 28 where the units end, because an 8-byte field sits on a
    // multiple of 8.
    put64(32, info.gamma);
    put32(40, static_cast<std::uint32_t>(info.selection.left));
    put32(44, static_cast<std::uint32_t>(info.selection.top));
    put32(48, static_cast<std::uint32_t>(info.selection.right));
    put32(52, static_cast<std::uint32_t>(info.selection.bottom));
    // The flags take the caller's word for true, which lets a test write something other than 1
    // and check that a reader looks at the whole word.
    put32(56, info.has_mask ? true_word : 0);
    put32(60, info.is_interactive ? true_word : 0);
    put32(64, info.has_additional_data ? true_word : 0);
    return bytes;
}

// Uses expectations that do not stop at the first mismatch, so one run shows every field that
// differs. The real numbers are compared exactly, since reversing bytes twice must restore the
// same bits. A field added to HostInfo needs a line here and a place in the reversed record.
void expect_same_info(const HostXI::HostInfo& read, const HostXI::HostInfo& info)
{
    EXPECT_EQ(read.width, info.width);
    EXPECT_EQ(read.height, info.height);
    EXPECT_EQ(read.image_format, info.image_format);
    EXPECT_EQ(read.mask_format, info.mask_format);
    EXPECT_EQ(read.resolution, info.resolution);
    EXPECT_EQ(read.units, info.units);
    EXPECT_EQ(read.gamma, info.gamma);
    EXPECT_EQ(read.selection.left, info.selection.left);
    EXPECT_EQ(read.selection.top, info.selection.top);
    EXPECT_EQ(read.selection.right, info.selection.right);
    EXPECT_EQ(read.selection.bottom, info.selection.bottom);
    EXPECT_EQ(read.has_mask, info.has_mask);
    EXPECT_EQ(read.is_interactive, info.is_interactive);
    EXPECT_EQ(read.has_additional_data, info.has_additional_data);
}

// One combination for the exchange test. Both formats are also used as indexes into the tolerance
// table, so they must stay within 0 to 5.
struct FormatCase
{
    int image_format;
    int mask_format;
    bool reversed;
};

// Carries the parameter and no state of its own; the host process is started in the test body
// because its arguments depend on that parameter.
class HostXIExchangeTest : public ::testing::TestWithParam<FormatCase>
{
};

// The whole road over the real FIFOs: handshake, image, mask, histogram, settings and a written result.
TEST_P(HostXIExchangeTest, ExchangesPicturesAndResults)
{
    const FormatCase c = GetParam();
    std::vector<std::string> arguments = {"--size",
                                          "70",
                                          "50",
                                          "--format",
                                          std::to_string(c.image_format),
                                          "--mask-format",
                                          std::to_string(c.mask_format),
                                          "--gamma",
                                          "2.2",
                                          "--additional",
                                          "settings-1",
                                          "--result",
                                          ""};
    HostProcess* process_pointer = nullptr;
    std::unique_ptr<HostProcess> process;
    {
        if (c.reversed)
            arguments.push_back("--reversed");
        // The result path lives in the process's folder, known only once it exists: pass it through a second
        // start would be wasteful, so the folder is created first and the path patched in.
        process = std::make_unique<HostProcess>(arguments);
        process_pointer = process.get();
    }
    (void)process_pointer;
    // The constructor completes the handshake, so the byte order and the host's description can be
    // asked for right after it.
    HostXI::Client client(process->pipe());
    EXPECT_EQ(client.is_swapped(), c.reversed);
    const HostXI::HostInfo& info = client.get_host_info();
    EXPECT_EQ(info.width, 70);
    EXPECT_EQ(info.height, 50);
    EXPECT_EQ(info.image_format, c.image_format);
    EXPECT_EQ(info.mask_format, c.mask_format);
    EXPECT_DOUBLE_EQ(info.resolution, 72.0);
    EXPECT_DOUBLE_EQ(info.gamma, 2.2);
    EXPECT_TRUE(info.has_mask);
    EXPECT_TRUE(info.has_additional_data);
    // No selection is passed to the host, and its right edge is expected at the image width.
    EXPECT_EQ(info.selection.right, 70);

    // A block across the image, in the host's format, gamma off.
    ImageBlock block({3, 5, 67, 50}, c.image_format);
    // A failed read ends the test here, since comparing pixels that were not filled in would only
    // add noise.
    ASSERT_TRUE(client.read_image(block, false, 1.0));
    // The block covers 64 by 45 pixels and is sampled in steps of 5 and 7 rather than read in
    // full.
    for (int y = 0; y < 45; y += 7)
        for (int x = 0; x < 64; x += 5)
        {
            double expected[4], actual[4];
            // Block coordinates start at the block's own corner, so (3, 5) is added to get image
            // coordinates: block pixel (0, 0) is image pixel (3, 5).
            pattern_color(x + 3, y + 5, expected);
            block.read_color(actual, x, y);
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(actual[k], expected[k], tolerance_of(c.image_format)) << x << ',' << y << ':' << k;
        }

    // The mask block starts at image column 10 and row 0, which is why only x is shifted in the
    // comparison below. Its pixel (0, 0) must read 30/255.
    MaskBlock mask({10, 0, 30, 20}, c.mask_format);
    ASSERT_TRUE(client.read_mask(mask));
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 20; x += 3)
            ASSERT_NEAR(mask.get_value(x, y), pattern_mask(x + 10, y), tolerance_of(c.mask_format));

    std::shared_ptr<Histogram> histogram;
    ASSERT_TRUE(client.read_histogram(histogram));
    ASSERT_TRUE(histogram);
    EXPECT_EQ(histogram->get_format(), c.image_format);
    // Each of the 70 by 50 pixels is counted once in the red channel, 3500 in total.
    EXPECT_EQ(histogram->get_red_count(), 70.0 * 50.0);

    std::vector<std::uint8_t> settings;
    ASSERT_TRUE(client.read_additional_data(settings));
    EXPECT_EQ(std::string(settings.begin(), settings.end()), "settings-1");

    // Two result blocks, then the finish with a settings block.
    G::BitmapRGBA_F32 low(4, 2);
    // The two bitmaps get opposite ramps over their channels, 0 to 0.75 and 1 to 0.25. Steps of a
    // quarter are exact in both precisions.
    G::BitmapRGBA_F64 high(3, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k)
                low.get_row(y)[x].channels[k] = 0.25f * static_cast<float>(k);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 4; ++k)
                high.get_row(y)[x].channels[k] = 1.0 - 0.25 * k;
    // The run has to be started before the writes and updates. It is started with 2 and is
    // followed by updates 0 and 1.
    ASSERT_TRUE(client.start_processing(2));
    EXPECT_TRUE(client.is_processing());
    // The 4 by 2 block at (66, 48) ends exactly at (70, 50), the image's far corner, so this is
    // the last position where it still fits.
    ASSERT_TRUE(client.write_low_precision_image(low, 66, 48));
    ASSERT_TRUE(client.update_processing(0));
    ASSERT_TRUE(client.write_high_precision_image(high, 0, 0));
    ASSERT_TRUE(client.update_processing(1));
    const std::vector<std::uint8_t> keep = {'k', 'e', 'e', 'p'};
    // The settings block goes by pointer, so that a null pointer can stand for a finish without
    // one.
    ASSERT_TRUE(client.finish_processing(&keep));
    EXPECT_FALSE(client.is_processing());
    // The pipe is closed before waiting for the host's exit code; 0 means the host ended without
    // an error of its own.
    process->close();
    ASSERT_EQ(process->wait(), 0);
}

// The first six cases walk through formats 0 to 5 with image and mask alike, in the common byte
// order. The last three use the reversed order and give image and mask different formats, so
// taking one for the other would be noticed.
INSTANTIATE_TEST_SUITE_P(Formats, HostXIExchangeTest,
                         ::testing::Values(FormatCase{0, 0, false}, FormatCase{1, 1, false}, FormatCase{2, 2, false},
                                           FormatCase{3, 3, false}, FormatCase{4, 4, false}, FormatCase{5, 5, false},
                                           FormatCase{1, 3, true}, FormatCase{4, 5, true}, FormatCase{0, 2, true}));

// The written result as the host stored it, and the order of the host's events.
TEST(HostXIClientTest, WrittenResultsReachTheHost)
{
    // The folder is created outside the loop, so both hosts write to the same path. The expected
    // log holds the lines of one run, which means the second host must begin its files afresh.
    PipeFolder result_folder;
    const fs::path result = result_folder.path / "result";
    for (bool reversed : {false, true})
    {
        std::vector<std::string> arguments = {"--size", "16", "8", "--format", "2", "--result", result.string()};
        if (reversed)
            arguments.push_back("--reversed");
        HostProcess process(arguments);
        HostXI::Client client(process.pipe());
        G::BitmapRGBA_F64 block(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                auto& pixel = block.get_row(y)[x].channels;
                pixel[0] = x / 4.0;
                pixel[1] = y / 4.0;
                pixel[2] = 1.5;          // saturates at the host's full value
                pixel[3] = std::nan(""); // NaN stores 0
            }
        ASSERT_TRUE(client.start_processing(1));
        // A 4 by 4 block at (12, 4) reaches the corner (16, 8) of the image. The host logs the
        // resulting rectangle, hence "write 12 4 16 8" below.
        ASSERT_TRUE(client.write_high_precision_image(block, 12, 4));
        ASSERT_TRUE(client.update_processing(0));
        ASSERT_TRUE(client.finish_processing(nullptr));
        process.close();
        // The files are read only after the host has exited, so they are complete by then.
        ASSERT_EQ(process.wait(), 0);
        std::ifstream file(result, std::ios::binary);
        // Room for 16 by 8 pixels of four doubles, 4096 bytes in the file.
        std::vector<double> pixels(16 * 8 * 4);
        file.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 8));
        // Rows follow one another with four channels per pixel: (13, 6) is pixel 6 * 16 + 13 =
        // 109, so its first channel is at index 436.
        auto at = [&](int x, int y, int k) { return pixels[(y * 16 + x) * 4 + k]; };
        // Image pixel (13, 6) is pixel (1, 2) of the block at (12, 4), so the values written were
        // 1/4 and 2/4. The margin leaves room for rounding in the host's format.
        EXPECT_NEAR(at(13, 6, 0), 0.25, 1e-4);
        EXPECT_NEAR(at(13, 6, 1), 0.5, 1e-4);
        EXPECT_DOUBLE_EQ(at(13, 6, 2), 1.0);
        EXPECT_DOUBLE_EQ(at(13, 6, 3), 0.0);
        EXPECT_DOUBLE_EQ(at(0, 0, 0), -1.0); // never written
        // The whole log is compared, which fixes the order of events as well as their arguments. A
        // finish without settings is logged as a dash.
        EXPECT_EQ(read_text(fs::path(result.string() + ".log")), "start 1\nwrite 12 4 16 8\nupdate 0\nfinish -\n");
    }
}

TEST(HostXIClientTest, DeclinedRequestsAnswerFalse)
{
    // Declining is an ordinary answer: the client reports it as false, not as an exception. The
    // additional data is declined here although the host was given some.
    HostProcess process({"--decline", "histogram,image,mask,finish,additional", "--additional", "x"});
    HostXI::Client client(process.pipe());
    std::shared_ptr<Histogram> histogram;
    EXPECT_FALSE(client.read_histogram(histogram));
    // The pointer must still be null, so a caller cannot mistake a declined histogram for an empty
    // one.
    EXPECT_FALSE(histogram);
    ImageBlock block({0, 0, 8, 8}, 0);
    EXPECT_FALSE(client.read_image(block, true, 2.2));
    MaskBlock mask({0, 0, 8, 8}, 0);
    EXPECT_FALSE(client.read_mask(mask));
    std::vector<std::uint8_t> data = {1};
    EXPECT_FALSE(client.read_additional_data(data));
    ASSERT_TRUE(client.start_processing(3));
    EXPECT_FALSE(client.finish_processing(nullptr));
    EXPECT_TRUE(client.is_processing()); // a declined finish keeps the run
    // Since the declined finish left the run open, cancelling is what ends it, and only then can a
    // new run be started below.
    client.cancel_exchange();
    EXPECT_FALSE(client.is_processing());
    // The exchange goes on normally after declines.
    EXPECT_TRUE(client.start_processing(1));
    process.close();
    EXPECT_EQ(process.wait(), 0);
}

// Declines and failure messages of a host of the other byte order: states, lengths and characters reversed.
TEST(HostXIClientTest, AHostOfTheOtherByteOrderDeclinesAndFailsWithItsMessage)
{
    // The second word makes cancelling fail with a message, while the first makes the histogram
    // merely declined, so both kinds of negative answer are read in reversed order.
    HostProcess process({"--reversed", "--decline", "histogram,cancel-fails"});
    HostXI::Client client(process.pipe());
    ASSERT_TRUE(client.is_swapped());
    std::shared_ptr<Histogram> histogram;
    EXPECT_FALSE(client.read_histogram(histogram));
    ASSERT_TRUE(client.start_processing(1));
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { client.cancel_exchange(); }),
              L"Failed to cancel exchange. Failed to cancel when results are marked as complete.");
    // The failed cancel leaves the run going, so an update is still accepted.
    EXPECT_TRUE(client.update_processing(0));
    process.close();
    EXPECT_EQ(process.wait(), 0);
}

TEST(HostXIClientTest, ArgumentAndStateChecksSendNothing)
{
    HostProcess process({"--size", "32", "16", "--decline", "cancel-fails"});
    HostXI::Client client(process.pipe());
    // The image is 32 by 16. The right edge 34 lies beyond it, although the block's left part is
    // inside.
    ImageBlock outside({30, 0, 34, 4}, 0);
    EXPECT_TRUE(contains(message_of<Zelk::ArgumentError>([&] { client.read_image(outside, false, 1); }),
                         L"Invalid read image rectangle (30;0 34;4)."));
    // Same check in the other direction: the bottom edge 18 is past the height of 16.
    MaskBlock mask_outside({0, 14, 4, 18}, 0);
    EXPECT_TRUE(contains(message_of<Zelk::ArgumentError>([&] { client.read_mask(mask_outside); }),
                         L"Invalid read mask rectangle (0;14 4;18)."));
    G::BitmapRGBA_F32 bitmap(4, 4);
    // Here the rectangle comes from the position and the bitmap's size: 29 + 4 = 33, one column
    // too far.
    EXPECT_TRUE(contains(message_of<Zelk::ArgumentError>([&] { client.write_low_precision_image(bitmap, 29, 0); }),
                         L"Invalid write low-precision image rectangle (29;0 33;4)."));
    // No run has been started yet, so update and finish must both be refused as wrong state rather
    // than as wrong arguments.
    EXPECT_TRUE(contains(message_of<Zelk::StateError>([&] { client.update_processing(0); }),
                         L"Cannot update while processing is not running."));
    EXPECT_TRUE(contains(message_of<Zelk::StateError>([&] { client.finish_processing(nullptr); }),
                         L"Cannot finish processing while processing is not running."));
    // From here on the run is active, which turns the rule round: now a second start is the
    // refused call.
    ASSERT_TRUE(client.start_processing(1));
    EXPECT_TRUE(contains(message_of<Zelk::StateError>([&] { client.start_processing(1); }),
                         L"Cannot start processing while it is already running."));
    // A failure of the host carries its message and leaves the client usable.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { client.cancel_exchange(); }),
              L"Failed to cancel exchange. Failed to cancel when results are marked as complete.");
    EXPECT_FALSE(client.is_broken());
    // Works only if the run survived the failed cancel and the answers are still read in step.
    EXPECT_TRUE(client.update_processing(0));
    process.close();
    EXPECT_EQ(process.wait(), 0);
}

// One way for the host to misbehave, the request that meets it, and a part of the message that
// must result.
struct HostileCase
{
    // Passed on to the host process as it is, and also used below to pick out the one kind with a
    // different ending.
    const char* kind;
    const char* request; // what the client asks after the handshake ("" = the handshake fails)
    const wchar_t* expected;
};

class HostXIHostileTest : public ::testing::TestWithParam<HostileCase>
{
};

// Broken or hostile answers give a clear error, then the client refuses further requests.
TEST_P(HostXIHostileTest, GivesAClearError)
{
    const HostileCase c = GetParam();
    HostProcess process({"--hostile", c.kind});
    // Held as a string so that the comparisons below go by content and not by pointer.
    const std::string request = c.request;
    std::wstring message;
    // Two levels of handlers tell where the error came from. The outer one receives errors of the
    // client's construction, which are right only for cases with an empty request; the inner one
    // receives errors of the request itself.
    try
    {
        HostXI::Client client(process.pipe());
        // Reaching this line means the handshake went through. A case that expected it to fail
        // stops here.
        ASSERT_FALSE(request.empty()) << "handshake accepted";
        try
        {
            if (request == "start")
                client.start_processing(1);
            else if (request == "histogram")
            {
                std::shared_ptr<Histogram> histogram;
                client.read_histogram(histogram);
                EXPECT_FALSE(histogram);
            }
            else if (request == "additional")
            {
                std::vector<std::uint8_t> data;
                client.read_additional_data(data);
            }
            else if (request == "image")
            {
                ImageBlock block({0, 0, 8, 8}, 0);
                client.read_image(block, false, 1);
            }
            // Reached only when the request returned normally, with true or false. A hostile
            // answer must end in an exception, not pass as a decline.
            ADD_FAILURE() << "no error";
        }
        catch (const Zelk::Exception& error)
        {
            message = error.get_message();
        }
        // After the other kinds the client must count as broken and refuse even a cancel with a
        // state error. The histogram with the odd channel format is left out of this check.
        if (std::string(c.kind) != "odd-histogram")
        {
            EXPECT_TRUE(client.is_broken());
            EXPECT_TRUE(contains(message_of<Zelk::StateError>([&] { client.cancel_exchange(); }), L"unusable"));
        }
    }
    catch (const Zelk::Exception& error)
    {
        ASSERT_TRUE(request.empty()) << Zelk::Strings::narrow(error.get_message());
        message = error.get_message();
    }
    // If nothing was thrown the message is still empty, and the search for the expected part
    // fails.
    EXPECT_TRUE(contains(message, c.expected)) << Zelk::Strings::narrow(message);
    process.close();
    EXPECT_EQ(process.wait(), 0);
}

// The first three kinds fail during the handshake and so name no request. The huge sizes are the
// largest unsigned and signed 32-bit values, 4294967295 and 2147483647, and must be refused with a
// message that names them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HostXIHostileTest,
    ::testing::Values(HostileCase{"bad-version-state", "", L"Invalid version check response state 77."},
                      HostileCase{"truncated-info", "", L"ended in the middle of a message"},
                      HostileCase{"bad-info", "", L"Invalid image size (0;48)."},
                      HostileCase{"huge-message", "start", L"Invalid host exchange message length 4294967295."},
                      HostileCase{"huge-histogram", "histogram", L"Invalid histogram data size 2147483647."},
                      HostileCase{"odd-histogram", "histogram", L"Unexpected histogram channel format 9."},
                      HostileCase{"huge-additional", "additional", L"Invalid additional data size 2147483647."},
                      HostileCase{"bad-state", "start", L"Invalid processing start response state 77."},
                      HostileCase{"truncated-rows", "image", L"ended in the middle of a message"}));

// ---- The server against raw clients, in this process ----

class MinimalServer : public HostXI::Server
{
public:
    // The base class works on the pipe by reference, so the pipe has to outlive the server.
    MinimalServer(Zelk::IO::MasterPipe& pipe, HostXI::HostInfo info) : HostXI::Server(pipe), m_info(info) {}

    // Handed out by the next image read and moved away in doing so; it has to be set again before
    // each read that gets as far as asking for a bitmap.
    std::unique_ptr<G::BitmapBase> next_bitmap;
    std::vector<std::uint8_t> finished;

protected:
    void get_host_info(HostXI::HostInfo& info) override { info = m_info; }
    HostXI::ResponseState read_histogram(std::unique_ptr<Histogram>&, std::wstring&) override
    {
        return HostXI::Declined;
    }
    HostXI::ResponseState read_additional_data(std::vector<std::uint8_t>&, std::wstring&) override
    {
        return HostXI::Success;
    }
    // Gives back whatever the test prepared without looking at the rectangle. That way a bitmap of
    // the wrong size or format reaches the checks of the base class.
    HostXI::ResponseState read_image(const HostXI::Rect&, std::unique_ptr<G::BitmapBase>& bitmap,
                                     std::wstring&) override
    {
        bitmap = std::move(next_bitmap);
        return HostXI::Success;
    }
    HostXI::ResponseState read_mask(const HostXI::Rect&, std::unique_ptr<G::BitmapBase>&, std::wstring&) override
    {
        return HostXI::Declined;
    }
    HostXI::ResponseState write_image(const HostXI::Rect&, G::BitmapBase&, std::wstring&) override
    {
        return HostXI::Success;
    }
    // The callbacks for the run accept whatever they are asked. Refusals such as "Processing not
    // started for update." therefore come from the base class's own bookkeeping.
    HostXI::ResponseState start_processing(std::int32_t, std::wstring&) override { return HostXI::Success; }
    HostXI::ResponseState update_processing(std::int32_t, std::wstring&) override { return HostXI::Success; }
    HostXI::ResponseState finish_processing(const std::vector<std::uint8_t>* settings, std::wstring&) override
    {
        // A null pointer means a finish without a block; the bytes kept from an earlier finish
        // then stay as they are.
        if (settings)
            finished = *settings;
        return HostXI::Success;
    }
    HostXI::ResponseState cancel_exchange(std::wstring&) override { return HostXI::Success; }

private:
    HostXI::HostInfo m_info;
};

// Master and slave in one process; the master's construction waits for the slave, so it runs on a thread.
struct LocalPipes
{
    // Declared first, so it is created before the pipes that live in it and destroyed after them.
    PipeFolder folder;
    std::unique_ptr<Zelk::IO::MasterPipe> master;
    std::unique_ptr<Zelk::IO::SlavePipe> slave;
    std::unique_ptr<MinimalServer> server;

    LocalPipes()
    {
        const auto location = folder.location();
        auto opened =
            std::async(std::launch::async, [location] { return std::make_unique<Zelk::IO::MasterPipe>(location); });
        // The slave may only open the pipe once the master's thread has created it, so the path is
        // polled for up to ten seconds. When the time runs out the slave is constructed anyway and
        // any error surfaces there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(Zelk::IO::get_pipe_path(location, false)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        slave = std::make_unique<Zelk::IO::SlavePipe>(L"42/42", location);
        // Must come after the slave exists: the master's thread finishes only when the slave has
        // connected, so waiting earlier would block for good. An exception from that thread is
        // raised again here.
        master = opened.get();
        HostXI::HostInfo info;
        // An image of 8 by 4 pixels, selected in full. The rectangles in the server tests are
        // chosen against this size.
        info.width = 8;
        info.height = 4;
        info.resolution = 72;
        info.selection = {0, 0, 8, 4};
        server = std::make_unique<MinimalServer>(*master, info);
    }
    ~LocalPipes()
    {
        // The server refers to the master pipe and so goes first. The slave may already be gone,
        // because some tests release and reset it to play a client that ends.
        server.reset();
        if (slave)
            slave->release();
        master->release();
    }

    // Writes each value as four bytes in this machine's order; for a peer of the other order the
    // caller swaps the values beforehand. Tests send a whole batch and then run the server on the
    // same thread, so a batch has to be small enough for the pipe to hold.
    void send(std::initializer_list<std::uint32_t> values)
    {
        for (std::uint32_t value : values)
            slave->write(4, &value);
    }
    // A failed read is reported as a test failure and gives 0. Call it only after the server has
    // processed the request, as both run on the same thread.
    std::uint32_t receive()
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(slave->read(4, &value));
        return value;
    }
    // Takes a whole failure answer off the pipe: the state, the number of characters, then one
    // 32-bit word per character. Reading it completely keeps the next answer in step.
    std::wstring receive_failure()
    {
        EXPECT_EQ(receive(), HostXI::Failed);
        const std::uint32_t length = receive();
        std::wstring text;
        for (std::uint32_t i = 0; i < length; ++i)
            text.push_back(static_cast<wchar_t>(receive()));
        return text;
    }
};

// Up to `count` bytes that the client sends within twenty seconds.
std::vector<std::uint8_t> collect(Zelk::IO::MasterPipe& pipe, std::size_t count)
{
    // The result is shorter than asked for when the client closes the pipe or the time runs out,
    // so callers compare the whole content.
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline)
    {
        std::uint8_t byte = 0;
        // One byte at a time, so nothing beyond the requested count is taken and the next message
        // stays in the pipe.
        const unsigned result = pipe.poll(1, &byte);
        if (result == Zelk::IO::MasterPipe::poll_read)
            bytes.push_back(byte);
        else if (result == Zelk::IO::MasterPipe::poll_closed)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bytes;
}

// Bytes of the words as a peer of the other order would send them. On a little-endian machine the
// value 1 becomes 00 00 00 01.
std::vector<std::uint8_t> swapped_words(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t value : values)
    {
        const std::uint32_t swapped = Zelk::get_swapped_bytes(value);
        const auto* first = reinterpret_cast<const std::uint8_t*>(&swapped);
        bytes.insert(bytes.end(), first, first + 4);
    }
    return bytes;
}

// Against a host of the other byte order the client reads the host's 72-byte record and sends the finish's
// has-block flag as a 32-bit word.
TEST(HostXIClientTest, SpeaksTheLayoutOfAHostOfTheOtherByteOrder)
{
    // The server made along with the pipes is never asked to process anything here, so the thread
    // below has the master end to itself.
    LocalPipes pipes;
    const HostXI::HostInfo info = sample_host_info();
    // Filled by the host's thread and read only after that thread has been waited for.
    std::vector<std::uint8_t> finish;
    auto host = std::async(std::launch::async, [&] {
        Zelk::IO::MasterPipe& pipe = *pipes.master;
        // The version check is the one request that arrives in the client's own order, since the
        // client cannot know the host's order yet. After the answer below, its words are expected
        // reversed.
        const std::uint32_t own[2] = {HostXI::CheckVersion, 3};
        if (collect(pipe, 8) != std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(own),
                                                          reinterpret_cast<const std::uint8_t*>(own) + 8))
            return;
        pipe.write(4, swapped_words({HostXI::ByteOrderSwapped}).data());
        if (collect(pipe, 4) != swapped_words({HostXI::GetHostInfo}))
            return;
        // The flags are written as 0x100, whose lowest byte is zero. A reader that looked at one
        // end byte of the word would take them for false.
        pipe.write(72, other_order_record(info, 0xAB, 0x100).data());
        if (collect(pipe, 8) != swapped_words({HostXI::StartProcessing, 2}))
            return;
        pipe.write(4, swapped_words({HostXI::Success}).data());
        // Thirteen bytes: request, flag and size as 32-bit words, then the single settings byte.
        // With a one-byte flag the message would be only ten bytes long.
        finish = collect(pipe, 13);
        pipe.write(4, swapped_words({HostXI::Success}).data());
    });
    HostXI::Client client(*pipes.slave);
    EXPECT_TRUE(client.is_swapped());
    expect_same_info(client.get_host_info(), info);
    ASSERT_TRUE(client.start_processing(2));
    const std::vector<std::uint8_t> keep = {'k'};
    EXPECT_TRUE(client.finish_processing(&keep));
    // Waiting for the thread makes its last write to the collected bytes visible before they are
    // compared.
    host.get();
    std::vector<std::uint8_t> expected = swapped_words({HostXI::FinishProcessing, 1, 1});
    expected.push_back('k');
    EXPECT_EQ(finish, expected);
}

TEST(HostXIServerTest, AnswersVersionChecksOfBothByteOrders)
{
    LocalPipes pipes;
    pipes.send({HostXI::CheckVersion, 3});
    EXPECT_TRUE(pipes.server->process_requests());
    EXPECT_EQ(pipes.receive(), HostXI::Success);
    // The request number and the version are both reversed by hand, as a client of the other byte
    // order would send them. The server recognises the request and says so in its answer.
    pipes.send({Zelk::get_swapped_bytes(std::uint32_t{10}), Zelk::get_swapped_bytes(std::uint32_t{3})});
    EXPECT_TRUE(pipes.server->process_requests());
    EXPECT_EQ(pipes.receive(), HostXI::ByteOrderSwapped);
    pipes.send({HostXI::CheckVersion, 4});
    EXPECT_TRUE(pipes.server->process_requests());
    EXPECT_EQ(pipes.receive_failure(), L"Protocol version mismatch (expected 3, got 4).");
    // The message must name version 7, not 117440512, which is how the reversed word reads when
    // taken as it stands. The answer itself is read in this machine's order.
    pipes.send({Zelk::get_swapped_bytes(std::uint32_t{10}), Zelk::get_swapped_bytes(std::uint32_t{7})});
    EXPECT_TRUE(pipes.server->process_requests());
    EXPECT_EQ(pipes.receive_failure(), L"Protocol version mismatch (expected 3, got 7).");
    // Nothing waiting: true at once.
    EXPECT_TRUE(pipes.server->process_requests());
}

TEST(HostXIServerTest, RefusesOutOfOrderAndHostileRequests)
{
    LocalPipes pipes;
    // Five requests are queued before the server runs, and a single call must answer them all in
    // the order sent. This shows that a refusal consumes exactly its own request.
    pipes.send({HostXI::UpdateProcessing, 0});
    pipes.send({HostXI::FinishProcessing});
    // Between peers of the same byte order the flag of a finish is a single byte, so it cannot go
    // through the word-wise send.
    std::uint8_t no_block = 0;
    pipes.slave->write(1, &no_block);
    pipes.send({HostXI::StartProcessing, 1, HostXI::StartProcessing, 1});
    // A read rectangle outside the image is refused, the stream stays in step.
    pipes.send({HostXI::ReadImage, 4, 0, 9, 2});
    EXPECT_TRUE(pipes.server->process_requests());
    EXPECT_EQ(pipes.receive_failure(), L"Processing not started for update.");
    EXPECT_EQ(pipes.receive_failure(), L"Processing not started for finish.");
    EXPECT_EQ(pipes.receive(), HostXI::Success);
    EXPECT_EQ(pipes.receive_failure(), L"Processing already started.");
    // The right edge 9 is one past the width of 8.
    EXPECT_EQ(pipes.receive_failure(), L"Invalid read image rectangle (4;0 9;2).");
    // The refused second start must not disturb the run that the first one opened.
    EXPECT_TRUE(pipes.server->is_processing());

    // A bitmap of the wrong format is refused before any state goes out.
    pipes.server->next_bitmap = std::make_unique<G::BitmapRGBA_F32>(2, 2);
    // The size matches the rectangle, so the format alone is at fault. The server both answers the
    // client and throws, since the mistake lies in its own callback and not in the request.
    pipes.send({HostXI::ReadImage, 0, 0, 2, 2});
    EXPECT_THROW(pipes.server->process_requests(), Zelk::StateError);
    EXPECT_EQ(pipes.receive_failure(), L"Unexpected read image data.");
    // This time the size is wrong, three rows for a rectangle of two. That this case is answered
    // at all shows the server still works after the previous exception.
    pipes.server->next_bitmap = std::make_unique<G::BitmapRGBA_U8>(2, 3);
    pipes.send({HostXI::ReadImage, 0, 0, 2, 2});
    EXPECT_THROW(pipes.server->process_requests(), Zelk::StateError);
    EXPECT_EQ(pipes.receive_failure(), L"Unexpected read image data.");

    // An oversized settings block cannot be skipped: refused and raised.
    pipes.send({HostXI::FinishProcessing});
    std::uint8_t has_block = 1;
    pipes.slave->write(1, &has_block);
    // Read back as 4294967280 in the message, so the size is treated as unsigned and not as a
    // small negative number.
    pipes.send({0xFFFFFFF0u});
    EXPECT_THROW(pipes.server->process_requests(), Zelk::ArgumentError);
    EXPECT_EQ(pipes.receive_failure(), L"Invalid additional data size 4294967280.");

    // Rows for a written rectangle outside the image cannot be taken or skipped: refused and raised before
    // anything is made for them.
    pipes.send({HostXI::WriteImage, 0, 0, 1000000, 1000000});
    EXPECT_THROW(pipes.server->process_requests(), Zelk::ArgumentError);
    EXPECT_EQ(pipes.receive_failure(), L"Invalid write image rectangle (0;0 1000000;1000000).");

    // The refused write was sent without any rows, so this word is the next thing in the pipe and
    // is read as a request.
    pipes.send({99});
    EXPECT_THROW(pipes.server->process_requests(), Zelk::ArgumentError);
    EXPECT_EQ(pipes.receive_failure(), L"Invalid request type 99.");

    // A request cut off by the client's end is an error, not garbage.
    pipes.send({HostXI::WriteImage, 0, 0});
    pipes.slave->release();
    // Clearing the pointer keeps the destructor from releasing the slave a second time.
    pipes.slave.reset();
    EXPECT_THROW(pipes.server->process_requests(), Zelk::StateError);
}

TEST(HostXIServerTest, ReportsTheClosedPipe)
{
    LocalPipes pipes;
    // The request word itself arrives whole; what is missing is the byte that must follow it.
    pipes.send({HostXI::FinishProcessing});
    pipes.slave->release();
    pipes.slave.reset();
    // The finish's flag byte never came.
    EXPECT_THROW(pipes.server->process_requests(), Zelk::StateError);
}

TEST(HostXIDescriptionTest, ChecksAndByteOrders)
{
    const HostXI::HostInfo info = sample_host_info();
    // Makes sure the starting point is valid, so a failure further down comes from the change made
    // there.
    EXPECT_NO_THROW(HostXI::check_host_info(info));

    // The record of a peer of the other byte order: padding of any value is ignored, any non-zero flag word is
    // true.
    for (std::uint8_t padding : {0x00, 0xAB})
    {
        // The word 7 stands for true, so the reader has to turn it into a proper flag to equal the
        // original.
        std::vector<std::uint8_t> bytes = other_order_record(info, padding, 7);
        Zelk::IO::MemoryStream stream(bytes.data(), bytes.size());
        HostXI::HostInfo read;
        HostXI::read_swapped_host_image_information(read, stream);
        stream.release();
        expect_same_info(read, info);
    }

    // The first failing rule wins.
    struct Case
    {
        std::function<void(HostXI::HostInfo&)> change;
        const wchar_t* message;
    };
    const Case cases[] = {
        {[](HostXI::HostInfo& i) { i.height = 0; }, L"Invalid image size (10;0)."},
        {[](HostXI::HostInfo& i) { i.image_format = -1; }, L"Invalid host image channel format -1."},
        {[](HostXI::HostInfo& i) { i.mask_format = 6; }, L"Invalid host mask channel format 6."},
        {[](HostXI::HostInfo& i) { i.resolution = 0; }, L"Invalid image resolution 0."},
        {[](HostXI::HostInfo& i) { i.units = 6; }, L"Invalid host units 6."},
        {[](HostXI::HostInfo& i) { i.gamma = -1; }, L"Invalid image gamma -1."},
        {[](HostXI::HostInfo& i) {
             // Left 5 is greater than right 4, which makes the rectangle inverted.
             i.selection = {5, 0, 4, 0};
         },
         L"Invalid image selection rectangle (5;0 4;0)."},
        {[](HostXI::HostInfo& i) {
             // The width of this selection is 4294967295, which overflows a signed 32-bit
             // subtraction. It is still valid, so the edges must be compared directly; it also
             // shows that a selection may reach outside the image. The lowest value is written as
             // a difference because 2147483648 does not fit an int.
             i.selection = {-2147483647 - 1, 0, 2147483647, 0};
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        // A new copy for each case, so that changes do not pile up.
        HostXI::HostInfo changed = info;
        c.change(changed);
        if (c.message)
            EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { HostXI::check_host_info(changed); }), c.message);
        else
            EXPECT_NO_THROW(HostXI::check_host_info(changed));
    }
    HostXI::HostInfo empty_selection = info;
    // Equal edges are allowed; a selection is refused for being inverted, not for being empty.
    empty_selection.selection = {3, 3, 3, 3};
    EXPECT_NO_THROW(HostXI::check_host_info(empty_selection));
}

} // namespace
