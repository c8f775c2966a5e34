// A stand-in for the host plug-in in tests: serves the host exchange over the real FIFOs from a generated (or
// loaded) image and mask, records what the client writes, and can decline requests, answer in the other byte
// order or send hostile answers. Exits 0 when the client closed the exchange, 1 on an error, 2 on a time-out.
//
//   --folder F --suffix S            where the FIFOs live
//   --size W H --format F --mask-format M --gamma G --selection L T R B --no-mask
//   --image FILE                     image from a picture file instead of the pattern
//   --additional TEXT                stored settings block
//   --decline a,b,...                requests to decline: histogram additional image mask write start update
//                                    finish cancel; to fail: write-fails cancel-fails
//   --reversed                       answer as a host of the other byte order: a byte-reversing peer between
//                                    the client and this host's server
//   --hostile KIND                   raw hostile answers (see run_hostile)
//   --result FILE                    at the end: the written image as RGBA doubles and the event log
#include "PVNLib/HostExchange/HostXIServer.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBlock.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Pipe.h"

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

// Runs the host side of the exchange from command-line options and keeps a record of what the
// client did with it. `parse` fills one options object that is read by the code after it; `main`
// opens the master pipe and picks one of three paths. In the plain path `serve` lets a `TestHost`
// answer requests from synthetic or loaded pixels. In the reversed path the same `serve` runs on a
// second pair of FIFOs in a thread, while `ByteReversingPeer` relays between it and the client. In
// the hostile path `run_hostile` writes its answers by hand and no `TestHost` exists, so no result
// file is written. The options object must outlive the host, which keeps only a reference to it.
struct Options
{
    Zelk::IO::PipeLocation location;
    HostXI::HostInfo info;
    std::string image_path;
    std::string additional;
    std::set<std::string> declined;
    bool reversed = false;
    std::string hostile;
    std::string result_path;
};

// Starts from a complete default description (64 x 48, format 0, mask present) and lets the
// arguments override it in the order they come. An argument that matches no option is passed over
// without a message.
Options parse(int argc, char** argv)
{
    Options options;
    options.location.open_timeout_ms = 10000;
    options.info.width = 64;
    options.info.height = 48;
    options.info.image_format = 0;
    options.info.mask_format = 0;
    options.info.resolution = 72;
    options.info.units = 1;
    options.info.gamma = 0;
    options.info.has_mask = true;
    options.info.is_interactive = true;
    bool selection_given = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Advances the loop's own index, so a value is not examined again as an option. When the
        // list ends early it yields an empty string, which `atoi` and `atof` turn into 0.
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (argument == "--folder")
            options.location.folder = next();
        else if (argument == "--suffix")
            options.location.suffix = next();
        else if (argument == "--size")
        {
            // Width and height are taken in separate statements because each `next()` moves the
            // index: "--size 64 48" has to give 64 first and 48 second.
            options.info.width = std::atoi(next().c_str());
            options.info.height = std::atoi(next().c_str());
        }
        else if (argument == "--format")
            options.info.image_format = std::atoi(next().c_str());
        else if (argument == "--mask-format")
            options.info.mask_format = std::atoi(next().c_str());
        else if (argument == "--gamma")
            options.info.gamma = std::atof(next().c_str());
        else if (argument == "--no-mask")
            options.info.has_mask = false;
        else if (argument == "--selection")
        {
            options.info.selection.left = std::atoi(next().c_str());
            options.info.selection.top = std::atoi(next().c_str());
            options.info.selection.right = std::atoi(next().c_str());
            options.info.selection.bottom = std::atoi(next().c_str());
            selection_given = true;
        }
        else if (argument == "--image")
            options.image_path = next();
        else if (argument == "--additional")
            options.additional = next();
        else if (argument == "--decline")
        {
            // "image,write-fails" becomes two entries. Names are not checked here, so one that no
            // handler looks up simply has no effect.
            std::stringstream list(next());
            for (std::string item; std::getline(list, item, ',');)
                options.declined.insert(item);
        }
        else if (argument == "--reversed")
            options.reversed = true;
        else if (argument == "--hostile")
            options.hostile = next();
        else if (argument == "--result")
            options.result_path = next();
    }
    // The flag follows from the text instead of having an option of its own, so the description
    // announces a settings block exactly when one was given.
    options.info.has_additional_data = !options.additional.empty();
    // Has to wait until the loop is over, since "--size" may come at any position. The default
    // selection covers the whole image: {0, 0, 64, 48} with the default size.
    if (!selection_given)
        options.info.selection = {0, 0, options.info.width, options.info.height};
    return options;
}

// The pattern every test can recompute: exact in 8 bits.
void pattern_color(int x, int y, double color[4])
{
    // The colour steps by 1/255 and wraps after 256 pixels. For x = 300, y = 10 the channels are
    // 44/255, 10/255, (310 % 256 = 54)/255 and full alpha.
    color[0] = (x % 256) / 255.0;
    color[1] = (y % 256) / 255.0;
    color[2] = ((x + y) % 256) / 255.0;
    color[3] = 1.0;
}

// The factor 3 makes the mask differ between columns and rows, so swapped axes show up: (100, 20)
// gives 320 % 256 = 64, thus 64/255, while (20, 100) gives 160/255.
double pattern_mask(int x, int y)
{
    return ((3 * x + y) % 256) / 255.0;
}

// Answers each request from bitmaps of doubles and converts to the announced format only at the
// border, so one set of source pixels serves all formats. The overrides report their outcome as a
// state; `HostXI::Server` calls them from `process_requests`.
class TestHost : public HostXI::Server
{
public:
    // All three bitmaps have the announced size, so a rectangle inside the image indexes them
    // directly with no offset.
    TestHost(Zelk::IO::MasterPipe& pipe, const Options& options)
        : HostXI::Server(pipe), m_options(options), m_image(options.info.width, options.info.height),
          m_mask(options.info.width, options.info.height), m_written(options.info.width, options.info.height)
    {
        if (!options.image_path.empty())
        {
            // The file is released by hand on both paths below, before the error travels on or the
            // pixels are used.
            Zelk::IO::File file(Zelk::Strings::widen(options.image_path), 0);
            G::BitmapRGBA_F64 loaded;
            try
            {
                G::load_bitmap(loaded, file, false, G::storage_any);
            }
            catch (...)
            {
                file.release();
                throw;
            }
            file.release();
            // Copies row by row through `get_row`, which makes no assumption about how rows lie in
            // memory. 32 bytes are one pixel: four doubles of 8 bytes.
            for (int y = 0; y < m_image.get_height(); ++y)
                std::memcpy(m_image.get_row(y), loaded.get_row(y), m_image.get_width() * 32u);
        }
        else
            for (int y = 0; y < m_image.get_height(); ++y)
                for (int x = 0; x < m_image.get_width(); ++x)
                    pattern_color(x, y, m_image.get_row(y)[x].channels);
        // The mask always comes from the pattern, even when the image was loaded from a file.
        for (int y = 0; y < m_mask.get_height(); ++y)
            for (int x = 0; x < m_mask.get_width(); ++x)
                m_mask.get_row(y)[x].channels[0] = pattern_mask(x, y);
        // Marks each channel with -1, which the pattern's range of 0 to 1 cannot produce, so a
        // reader of the result can tell pixels the client never wrote from pixels it wrote as
        // black.
        for (int y = 0; y < m_written.get_height(); ++y)
            for (int x = 0; x < m_written.get_width(); ++x)
                for (double& channel : m_written.get_row(y)[x].channels)
                    channel = -1;
    }

    // Writes bare rows from top to bottom with no header, so the reader must know the size: 64 x
    // 48 pixels give 64 * 48 * 32 = 98304 bytes. The doubles are in this machine's byte order.
    void save_result() const
    {
        if (m_options.result_path.empty())
            return;
        std::ofstream pixels(m_options.result_path, std::ios::binary);
        for (int y = 0; y < m_written.get_height(); ++y)
            pixels.write(reinterpret_cast<const char*>(m_written.get_row(y)), m_written.get_width() * 32);
        // The log goes into a second file beside the pixels, named by adding ".log" to the whole
        // result path.
        std::ofstream(m_options.result_path + ".log") << m_log.str();
    }

protected:
    // The same description decides how the handlers below encode pixels, so what the client is
    // told and what it receives stay in step.
    void get_host_info(HostXI::HostInfo& info) override { info = m_options.info; }

    // Looks the name up in the "--decline" list. It knows only Declined and Success; the two
    // failing cases are tested separately in `write_image` and `cancel_exchange`, because they
    // also need a message.
    HostXI::ResponseState decision(const char* name) const
    {
        return m_options.declined.count(name) != 0 ? HostXI::Declined : HostXI::Success;
    }

    // Counts the pixels as the client would see them: each row is first converted from doubles to
    // the announced format, then added, so rounding to that format is part of the histogram.
    HostXI::ResponseState read_histogram(std::unique_ptr<Histogram>& histogram, std::wstring&) override
    {
        if (decision("histogram") != HostXI::Success)
            return HostXI::Declined;
        const int format = m_options.info.image_format;
        histogram = std::make_unique<Histogram>(format);
        // Sized for the widest pixel, four doubles, so the same buffer holds a row in any of the
        // formats.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(m_image.get_width()) * 32);
        for (int y = 0; y < m_image.get_height(); ++y)
        {
            m_image.store_row(row.data(), ImageBlock::get_rgba_pixel_format(format), y);
            histogram->add_rgba_pixels(row.data(), static_cast<std::size_t>(m_image.get_width()));
        }
        return HostXI::Success;
    }

    // The data is filled in even when the request is declined; the returned state tells the server
    // which of the two happened.
    HostXI::ResponseState read_additional_data(std::vector<std::uint8_t>& data, std::wstring&) override
    {
        data.assign(m_options.additional.begin(), m_options.additional.end());
        return decision("additional");
    }

    // Takes the rectangle as half-open in image coordinates, with right and bottom excluded, and
    // builds a block holding just that part in the announced format.
    HostXI::ResponseState read_image(const HostXI::Rect& rect, std::unique_ptr<G::BitmapBase>& bitmap,
                                     std::wstring&) override
    {
        if (decision("image") != HostXI::Success)
            return HostXI::Declined;
        auto block = std::make_unique<ImageBlock>(G::IntRect{rect.left, rect.top, rect.right, rect.bottom},
                                                  m_options.info.image_format);
        for (int y = rect.top; y < rect.bottom; ++y)
        {
            std::vector<std::uint8_t> source(reinterpret_cast<const std::uint8_t*>(m_image.get_row(y) + rect.left),
                                             reinterpret_cast<const std::uint8_t*>(m_image.get_row(y) + rect.right));
            block->fetch_scanline(source.data(), G::PixelFormat::RGBA_F64, y - rect.top, 1.0);
        }
        // The block is local to this call, so its pixels are copied into a bitmap that the caller
        // can own.
        bitmap = take_bitmap(*block, rect, m_options.info.image_format, false);
        return HostXI::Success;
    }

    HostXI::ResponseState read_mask(const HostXI::Rect& rect, std::unique_ptr<G::BitmapBase>& bitmap,
                                    std::wstring&) override
    {
        if (decision("mask") != HostXI::Success)
            return HostXI::Declined;
        // Cuts the rectangle out in doubles first, 8 bytes per grey pixel, and converts
        // afterwards, so the mask format can differ from the image format.
        G::BitmapGREY_F64 part(rect.right - rect.left, rect.bottom - rect.top);
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(part.get_row(y - rect.top), m_mask.get_row(y) + rect.left, (rect.right - rect.left) * 8u);
        bitmap = convert_grey(part, m_options.info.mask_format);
        return HostXI::Success;
    }

    // Stores the received rows in `m_written` at the rectangle's position. Later writes replace
    // earlier ones where they overlap, and the log keeps the order in which they came.
    HostXI::ResponseState write_image(const HostXI::Rect& rect, G::BitmapBase& bitmap, std::wstring& message) override
    {
        if (decision("write") != HostXI::Success)
            return HostXI::Declined;
        // Checked after the plain refusal, so with both "write" and "write-fails" in the list the
        // request is declined without a message.
        if (m_options.declined.count("write-fails") != 0)
        {
            message = L"Disk full.";
            return HostXI::Failed;
        }
        G::BitmapRGBA_F64 part(bitmap.get_width(), bitmap.get_height());
        std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.get_width()) * 32);
        const int format = ImageBlock::get_rgba_pixel_format(m_options.info.image_format);
        for (int y = 0; y < bitmap.get_height(); ++y)
        {
            // Goes out to the announced format and back to doubles, so the recorded values have
            // that format's precision whatever type of bitmap was handed in.
            bitmap.store_scanline(row.data(), format, y, false);
            part.fetch_scanline(row.data(), format, y, false);
            std::memcpy(m_written.get_row(rect.top + y) + rect.left, part.get_row(y), bitmap.get_width() * 32u);
        }
        // Only accepted writes reach this line; refused and failed ones leave no trace in the log.
        m_log << "write " << rect.left << ' ' << rect.top << ' ' << rect.right << ' ' << rect.bottom << '\n';
        return HostXI::Success;
    }

    HostXI::ResponseState start_processing(std::int32_t total, std::wstring&) override
    {
        // Logged before the decision, unlike writes, so a declined start still appears. The
        // update, finish and cancel handlers keep the same order.
        m_log << "start " << total << '\n';
        return decision("start");
    }

    HostXI::ResponseState update_processing(std::int32_t done, std::wstring&) override
    {
        m_log << "update " << done << '\n';
        return decision("update");
    }

    HostXI::ResponseState finish_processing(const std::vector<std::uint8_t>* settings, std::wstring&) override
    {
        // Keeps a missing block apart from an empty one: a null pointer is logged as "-", an empty
        // block as nothing after "finish ".
        m_log << "finish " << (settings ? std::string(settings->begin(), settings->end()) : std::string("-")) << '\n';
        return decision("finish");
    }

    HostXI::ResponseState cancel_exchange(std::wstring& message) override
    {
        m_log << "cancel\n";
        // A failure takes precedence over a refusal here: with both "cancel" and "cancel-fails"
        // listed, the client gets Failed and the message.
        if (m_options.declined.count("cancel-fails") != 0)
        {
            message = L"Failed to cancel when results are marked as complete.";
            return HostXI::Failed;
        }
        return decision("cancel");
    }

private:
    // The block's bitmap copied into a bitmap of its own (the block keeps its pixels).
    static std::unique_ptr<G::BitmapBase> take_bitmap(ImageBlock& block, const HostXI::Rect& rect, int format, bool)
    {
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        std::unique_ptr<G::BitmapBase> result;
        // The bitmap type must match the format number in the description, because the rows are
        // sent in that type. Numbers outside 0 to 4 fall to doubles.
        switch (format)
        {
        case 0:
            result = std::make_unique<G::BitmapRGBA_U8>(width, height);
            break;
        case 1:
            result = std::make_unique<G::BitmapRGBA_U15>(width, height);
            break;
        case 2:
            result = std::make_unique<G::BitmapRGBA_U16>(width, height);
            break;
        case 3:
            result = std::make_unique<G::BitmapRGBA_F16>(width, height);
            break;
        case 4:
            result = std::make_unique<G::BitmapRGBA_F32>(width, height);
            break;
        default:
            result = std::make_unique<G::BitmapRGBA_F64>(width, height);
            break;
        }
        // Both sides hold the same pixel format, so this loop moves rows without changing their
        // precision.
        const int pixel_format = ImageBlock::get_rgba_pixel_format(format);
        for (int y = 0; y < height; ++y)
            result->fetch_scanline(block.get_row(y), pixel_format, y, false);
        return result;
    }

    // The grey counterpart of `take_bitmap`, with the same numbering of formats; here the rows
    // really are converted, from doubles to the chosen type.
    static std::unique_ptr<G::BitmapBase> convert_grey(const G::BitmapGREY_F64& source, int format)
    {
        const int width = source.get_width();
        const int height = source.get_height();
        std::unique_ptr<G::BitmapBase> result;
        switch (format)
        {
        case 0:
            result = std::make_unique<G::BitmapGREY_U8>(width, height);
            break;
        case 1:
            result = std::make_unique<G::BitmapGREY_U15>(width, height);
            break;
        case 2:
            result = std::make_unique<G::BitmapGREY_U16>(width, height);
            break;
        case 3:
            result = std::make_unique<G::BitmapGREY_F16>(width, height);
            break;
        case 4:
            result = std::make_unique<G::BitmapGREY_F32>(width, height);
            break;
        default:
            result = std::make_unique<G::BitmapGREY_F64>(width, height);
            break;
        }
        for (int y = 0; y < height; ++y)
            result->fetch_scanline(source.get_row(y), G::PixelFormat::GREY_F64, y, false);
        return result;
    }

    // A reference, not a copy: the options passed to the constructor have to stay alive until
    // after `save_result`.
    const Options& m_options;
    G::BitmapRGBA_F64 m_image;
    G::BitmapGREY_F64 m_mask;
    // Starts at -1 everywhere, is filled by `write_image`, and is written out by `save_result`.
    G::BitmapRGBA_F64 m_written;
    std::ostringstream m_log;
};

// Stands between the client and this host's server as a host of the other byte order would: every multi-byte
// value it passes is reversed in its own width (requests, states, sizes, rectangles, message characters, pixel
// channels, the histogram's fields), the description goes out as that host's 72-byte in-memory record and the
// finish request's flag comes in as a 32-bit word. The server behind it sees a client of its own order.
class ByteReversingPeer
{
public:
    // Borrows both pipes; whoever creates the peer releases them after `run` returns or throws.
    ByteReversingPeer(Zelk::IO::MasterPipe& client, Zelk::IO::SlavePipe& server) : m_client(client), m_server(server) {}

    // Passes requests until the client closes the exchange or the server ends it.
    void run()
    {
        // The client starts in its own order, which is the server's: its 10 and 3 go through as they are.
        std::uint32_t type = 0;
        std::uint32_t version = 0;
        // No bytes at a request boundary means that the client has gone, which is a normal end.
        // Inside a request the same event is an error, which `read_client` reports by throwing.
        if (!m_client.read(4, &type))
            return;
        read_client(&version, 4);
        send_server(type);
        send_server(version);
        const std::uint32_t state = from_server();
        // The server's Success is replaced by ByteOrderSwapped, which is how the client learns
        // that it must reverse values from now on. Any other state is passed through and ends the
        // relay.
        if (state == HostXI::Success)
            send_client_raw(HostXI::ByteOrderSwapped);
        else if (!pass_state(state))
            return;
        // From here on the request type arrives reversed: a value of 3 is read as 0x03000000 and
        // has to be turned back before `serve` can choose a case.
        while (m_client.read(4, &type))
            if (!serve(Zelk::get_swapped_bytes(type)))
                return;
    }

private:
    // Reads one word the client sent in the other order and returns it in this machine's order,
    // ready for use or for `send_server`.
    std::uint32_t from_client()
    {
        std::uint32_t value = 0;
        read_client(&value, 4);
        return Zelk::get_swapped_bytes(value);
    }
    // A size of zero succeeds without touching the pipe, so empty blocks need no special case in
    // the callers.
    void read_client(void* buffer, std::uint64_t size)
    {
        if (size != 0 && !m_client.read(size, buffer))
            throw Zelk::StateError(L"The client closed the exchange in the middle of a request.");
    }
    // False when the server ended the exchange.
    bool read_server(void* buffer, std::uint64_t size) { return size == 0 || m_server.read(size, buffer); }
    // For words that must follow once an answer has been started or is due; callers that can
    // accept the server's end use `read_server` and test its result.
    std::uint32_t from_server()
    {
        std::uint32_t value = 0;
        if (!read_server(&value, 4))
            throw Zelk::StateError(L"The server ended the exchange in the middle of an answer.");
        return value;
    }
    void send_server(std::uint32_t value) { m_server.write(4, &value); }
    // Reverses the value before sending it, despite the name; `send_client` below writes the word
    // as it stands.
    void send_client_raw(std::uint32_t value) { send_client(Zelk::get_swapped_bytes(value)); }
    void send_client(std::uint32_t value) { m_client.write(4, &value); }

    // Reverses each group of `width` bytes from `from` on. With width 2, the bytes 01 02 03 04
    // become 02 01 04 03; width 1 changes nothing, and a tail shorter than `width` stays as it is.
    static void reverse_channels(std::vector<std::uint8_t>& bytes, std::size_t from, int width)
    {
        for (std::size_t i = from; i + width <= bytes.size(); i += width)
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                         bytes.begin() + static_cast<std::ptrdiff_t>(i) + width);
    }

    // Client to server: `size` bytes whose channels are `width` bytes wide.
    void pass_request_bytes(std::uint64_t size, int width)
    {
        std::vector<std::uint8_t> bytes(size);
        read_client(bytes.data(), size);
        reverse_channels(bytes, 0, width);
        if (size != 0)
            m_server.write(size, bytes.data());
    }
    // Server to client; false when the server ended the exchange first.
    bool pass_answer_bytes(std::uint64_t size, int width, std::size_t reversed_from = 0)
    {
        // The whole block is read before any of it is sent on, so a block the server breaks off is
        // not passed in part.
        std::vector<std::uint8_t> bytes(size);
        if (!read_server(bytes.data(), size))
            return false;
        reverse_channels(bytes, reversed_from, width);
        if (size != 0)
            m_client.write(size, bytes.data());
        return true;
    }
    // The state, and the failure message after state 2. False when nothing follows the state.
    bool pass_state(std::uint32_t state)
    {
        // Forwards the state first, then the message if there is one. A false result speaks only
        // about the payload: the exchange goes on, and that is why `serve` answers it with true.
        send_client_raw(state);
        if (state != HostXI::Failed)
            return state == HostXI::Success;
        const std::uint32_t length = from_server();
        send_client_raw(length);
        // The length counts characters of 4 bytes each: "Disk full." has 10 and takes 40 bytes. It
        // is widened to 64 bits before multiplying, since 0x40000000 * 4 would wrap to 0 in 32
        // bits.
        pass_answer_bytes(static_cast<std::uint64_t>(length) * 4u, 4);
        return false;
    }
    // Relays the four fields in the order left, top, right, bottom and also returns them, because
    // the caller derives the number and length of the rows from them. The casts keep negative
    // coordinates intact.
    HostXI::Rect pass_rect()
    {
        HostXI::Rect rect;
        for (std::int32_t* field : {&rect.left, &rect.top, &rect.right, &rect.bottom})
        {
            *field = static_cast<std::int32_t>(from_client());
            send_server(static_cast<std::uint32_t>(*field));
        }
        return rect;
    }

    // Decodes the server's packed description and lays it out again as the record of the other
    // host. The decoded copy stays in `m_info`, whose formats size the pixel rows later, so the
    // description has to be requested before any image or mask.
    void send_description()
    {
        std::uint8_t packed[HostXI::HOST_INFO_SIZE];
        if (!read_server(packed, HostXI::HOST_INFO_SIZE))
            throw Zelk::StateError(L"The server sent no description.");
        m_info = HostXI::decode_host_info(packed);
        // Zeroed first because the fields leave gaps: bytes 28 to 31 before the 8-byte gamma at
        // 32, and those after the last flag at 64. Without it, stack contents would be sent.
        std::uint8_t record[HostXI::SWAPPED_HOST_INFO_SIZE] = {};
        const auto put32 = [&](std::size_t at, std::int32_t value) {
            const std::uint32_t reversed = Zelk::get_swapped_bytes(static_cast<std::uint32_t>(value));
            std::memcpy(record + at, &reversed, 4);
        };
        // Moves the double's bits into an integer, so they are reversed as a pattern and not
        // converted as a number.
        const auto put64 = [&](std::size_t at, double real) {
            std::uint64_t value = 0;
            std::memcpy(&value, &real, 8);
            value = Zelk::get_swapped_bytes(value);
            std::memcpy(record + at, &value, 8);
        };
        put32(0, m_info.width);
        put32(4, m_info.height);
        put32(8, m_info.image_format);
        put32(12, m_info.mask_format);
        put64(16, m_info.resolution);
        put32(24, m_info.units);
        put64(32, m_info.gamma);
        put32(40, m_info.selection.left);
        put32(44, m_info.selection.top);
        put32(48, m_info.selection.right);
        put32(52, m_info.selection.bottom);
        // Each flag takes a full 32-bit word in this record.
        put32(56, m_info.has_mask ? 1 : 0);
        put32(60, m_info.is_interactive ? 1 : 0);
        put32(64, m_info.has_additional_data ? 1 : 0);
        m_client.write(sizeof(record), record);
    }

    // One request and its answer; false when the server ended the exchange.
    bool serve(std::uint32_t type)
    {
        // The type goes to the server before anything else of the request, in the server's order,
        // whatever case follows.
        send_server(type);
        switch (type)
        {
        case HostXI::GetHostInfo:
            send_description();
            return true;
        case HostXI::ReadHistogram:
        {
            // After a refusal or failure no size follows; reading on would wait for bytes that
            // never come. True keeps the relay running for the next request.
            if (!pass_state(from_server()))
                return true;
            const std::uint32_t size = from_server();
            send_client_raw(size);
            // The format word, then 8-byte fields.
            std::vector<std::uint8_t> bytes(size);
            if (!read_server(bytes.data(), size))
                return false;
            // An answer too short to hold the header is passed on unreversed, which also keeps the
            // reversal of the first four bytes inside the buffer.
            if (size >= Histogram::HEADER_SIZE)
            {
                // The 4-byte format word shifts everything behind it, so the 8-byte groups have to
                // be counted from offset 4 and not from 0.
                std::reverse(bytes.begin(), bytes.begin() + 4);
                reverse_channels(bytes, 4, 8);
            }
            m_client.write(size, bytes.data());
            return true;
        }
        case HostXI::ReadAdditionalData:
        {
            if (!pass_state(from_server()))
                return true;
            const std::uint32_t size = from_server();
            send_client_raw(size);
            // Settings are plain bytes with no order to change, hence width 1; only their size
            // word was reversed.
            return pass_answer_bytes(size, 1);
        }
        case HostXI::ReadImage:
        case HostXI::ReadMask:
        {
            const bool mask = type == HostXI::ReadMask;
            // The server needs the rectangle before it can answer, so it is relayed ahead of
            // reading the state.
            const HostXI::Rect rect = pass_rect();
            if (!pass_state(from_server()))
                return true;
            const int format = mask ? m_info.mask_format : m_info.image_format;
            // Bytes in one row. A 64-pixel row of 16-bit RGBA has 64 * 8 = 512 bytes, which are
            // reversed in pairs; a mask row has one channel per pixel.
            const std::uint64_t row =
                static_cast<std::uint64_t>(rect.right - rect.left) *
                (mask ? HostXI::get_mask_pixel_size(format) : HostXI::get_image_pixel_size(format));
            for (int y = rect.top; y < rect.bottom; ++y)
                if (!pass_answer_bytes(row, HostXI::get_channel_size(format)))
                    return false;
            return true;
        }
        case HostXI::WriteImage:
        {
            const HostXI::Rect rect = pass_rect();
            const std::uint64_t row =
                static_cast<std::uint64_t>(rect.right - rect.left) * HostXI::get_image_pixel_size(m_info.image_format);
            // Here the pixels belong to the request, so all rows go to the server first; its
            // single state comes after them, at the end of this method.
            for (int y = rect.top; y < rect.bottom; ++y)
                pass_request_bytes(row, HostXI::get_channel_size(m_info.image_format));
            break;
        }
        case HostXI::StartProcessing:
        case HostXI::UpdateProcessing:
            send_server(from_client());
            break;
        case HostXI::FinishProcessing:
        {
            // The client's flag is a 32-bit word in this record style, the server expects one
            // byte, so the value is rebuilt and not just reversed. A size and a block follow only
            // when it is set.
            const bool has_block = from_client() != 0;
            const std::uint8_t flag = has_block ? 1 : 0;
            m_server.write(1, &flag);
            if (has_block)
            {
                const std::uint32_t size = from_client();
                send_server(size);
                pass_request_bytes(size, 1);
            }
            break;
        }
        default:
            break;
        }
        // Common end of the requests whose answer is a state alone. The result of `pass_state` is
        // not needed, as nothing follows in either case.
        std::uint32_t state = 0;
        if (!read_server(&state, 4))
            return false;
        pass_state(state);
        return true;
    }

    Zelk::IO::MasterPipe& m_client;
    Zelk::IO::SlavePipe& m_server;
    // Set by `send_description`; the image and mask formats in it tell how wide the channels in
    // later rows are.
    HostXI::HostInfo m_info;
};

// Raw answers that a correct host never sends. The handshake is answered properly unless the kind is about it.
int run_hostile(Zelk::IO::MasterPipe& pipe, const Options& options)
{
    // Words are read and written in this machine's order here; no reversal takes part in these
    // answers.
    auto read_u32 = [&] {
        std::uint32_t value = 0;
        if (!pipe.read(4, &value))
            throw Zelk::StateError(L"closed");
        return value;
    };
    auto write_u32 = [&](std::uint32_t value) { pipe.write(4, &value); };
    const std::string& kind = options.hostile;
    // The calls consume the client's words in the order it sends them, without checking their
    // values.
    read_u32(); // CheckVersion
    read_u32(); // version
    if (kind == "bad-version-state")
    {
        write_u32(77);
        return 0;
    }
    write_u32(0);
    read_u32(); // GetHostInfo
    HostXI::HostInfo info = options.info;
    // The description is well formed and of full length; only the width of 0 is impossible.
    if (kind == "bad-info")
        info.width = 0;
    std::uint8_t bytes[HostXI::HOST_INFO_SIZE];
    HostXI::encode_host_info(info, bytes);
    if (kind == "truncated-info")
    {
        // Sends the first 20 bytes and returns; `main` then releases the pipe, so the client meets
        // the end inside the description.
        pipe.write(20, bytes);
        return 0;
    }
    pipe.write(HostXI::HOST_INFO_SIZE, bytes);
    if (kind == "bad-info")
        return 0;
    // The first request after the handshake gets the hostile answer; the host then waits for the client to go.
    std::uint32_t type = read_u32();
    if (type == HostXI::ReadImage || type == HostXI::ReadMask)
    {
        // Takes the request's four coordinates off the pipe, 4 * 4 = 16 bytes. Other payloads are
        // left for the draining loop at the end.
        std::uint32_t rect[4];
        pipe.read(16, rect);
    }
    else if (type == HostXI::StartProcessing || type == HostXI::UpdateProcessing)
        read_u32();
    if (kind == "huge-message")
    {
        // Announces 4294967295 characters and sends none, so a client that trusts the length would
        // try to reserve room for all of them.
        write_u32(HostXI::Failed);
        write_u32(0xFFFFFFFFu);
    }
    else if (kind == "huge-histogram" || kind == "huge-additional")
    {
        // The size is the largest positive signed 32-bit number, 2147483647, so it does not look
        // negative to a client that reads it as signed. No data follows.
        write_u32(HostXI::Success);
        write_u32(0x7FFFFFFFu);
    }
    else if (kind == "odd-histogram")
    {
        // A well-sized answer whose format field names no channel format.
        write_u32(HostXI::Success);
        std::vector<std::uint8_t> data(Histogram::get_stream_size(0), 0);
        const std::int32_t format = 9;
        std::memcpy(data.data(), &format, 4);
        write_u32(static_cast<std::uint32_t>(data.size()));
        pipe.write(data.size(), data.data());
    }
    else if (kind == "bad-state")
        write_u32(77);
    else if (kind == "truncated-rows")
    {
        // Success promises full rows, but only 8 bytes come before the return ends the exchange.
        write_u32(HostXI::Success);
        std::uint8_t half_row[8] = {};
        pipe.write(sizeof(half_row), half_row);
        return 0;
    }
    std::uint8_t rest[4096];
    // Discards whatever else the client sends and holds the pipe open meanwhile, so the client has
    // to react to the answer itself and not to a closed pipe. A kind that matched no case above
    // gets no answer at all.
    while (pipe.read(sizeof(rest), rest))
    {
    }
    return 0;
}

// This host's server over the pipe until the client closes it; 2 when the exchange outlasts its time.
int serve(Zelk::IO::MasterPipe& pipe, const Options& options)
{
    TestHost host(pipe, options);
    // A steady clock is not moved by changes to the system time. The limit is tested between calls
    // of `process_requests`, not during one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    try
    {
        while (host.process_requests())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                status = 2;
                break;
            }
            // Pauses for a millisecond so the polling loop does not keep a processor busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    catch (...)
    {
        // The result is saved on the error path too, so the log shows how far the exchange got.
        host.save_result();
        throw;
    }
    host.save_result();
    return status;
}

// The server on FIFOs of its own, with the byte-reversing peer between it and the client.
int run_reversed(Zelk::IO::MasterPipe& client, const Options& options)
{
    // Same folder and time limit as the client's location, with only the suffix changed: "a"
    // becomes "a-native".
    Zelk::IO::PipeLocation native = options.location;
    native.suffix += "-native";
    // Both ends below open these FIFOs by name from different threads, so they must exist before
    // the thread starts.
    Zelk::IO::create_pipes(native);
    int status = 0;
    std::exception_ptr server_error;
    // The lambda uses this function's locals by reference, which holds because the thread is
    // joined before the function returns.
    std::thread server([&] {
        try
        {
            Zelk::IO::MasterPipe pipe(native);
            try
            {
                status = serve(pipe, options);
            }
            catch (...)
            {
                pipe.release();
                throw;
            }
            pipe.release();
        }
        catch (...)
        {
            // An exception that left the thread's function would end the program through
            // `std::terminate`, so it is kept here and thrown again after the join.
            server_error = std::current_exception();
        }
    });
    std::exception_ptr peer_error;
    try
    {
        Zelk::IO::SlavePipe server_end(L"native", native);
        try
        {
            ByteReversingPeer(client, server_end).run();
        }
        catch (...)
        {
            server_end.release();
            throw;
        }
        // Releasing this end tells the server that its client has gone, which lets its loop
        // finish. It has to happen before the join, or both sides would wait for each other.
        server_end.release();
    }
    catch (...)
    {
        peer_error = std::current_exception();
    }
    // Only after the join may `status` and `server_error` be read, since the thread writes them
    // without a lock.
    server.join();
    // The server's error goes first: when it fails, the peer often fails as well, with only a
    // general message about the exchange having ended.
    if (server_error)
        std::rethrow_exception(server_error);
    if (peer_error)
        std::rethrow_exception(peer_error);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Lives until the end of `main`, longer than the host that refers to it.
    const Options options = parse(argc, argv);
    int status = 0;
    try
    {
        Zelk::IO::MasterPipe pipe(options.location);
        try
        {
            // A hostile kind takes precedence, so "--reversed" has no effect together with it.
            if (!options.hostile.empty())
                status = run_hostile(pipe, options);
            else
                status = options.reversed ? run_reversed(pipe, options) : serve(pipe, options);
        }
        catch (...)
        {
            // The pipe is released on this path as well as on the normal one, before the error
            // reaches the handlers that print it.
            pipe.release();
            throw;
        }
        pipe.release();
    }
    catch (const Zelk::Exception& error)
    {
        // This exception carries a wide message, hence "%ls"; standard exceptions have a narrow
        // one and need a handler of their own.
        std::fprintf(stderr, "host error: %ls\n", error.get_message().c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "host error: %s\n", error.what());
        return 1;
    }
    return status;
}
