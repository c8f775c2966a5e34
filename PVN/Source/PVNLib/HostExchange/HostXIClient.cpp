/*
 * Sends requests to the host over a pipe and turns the answers into results, false returns or
 * exceptions. The constructor's handshake settles the byte order and the host description, on
 * which the later rectangle checks, row sizes and pixel formats rest. A request checks its
 * arguments, opens an Exchange that holds the lock, writes the command with its data, and reads
 * the answer state through read_answer. Any payload follows, and the exchange is marked complete
 * once the last byte of the answer has been read. Argument checks come before the Exchange, so a
 * bad argument sends nothing and leaves the client usable.
 */
#include "PVNLib/HostExchange/HostXIClient.h"

#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBlock.h"
#include "PVNLib/Imaging/MaskBlock.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Pipe.h"

#include <cmath>

namespace PVNLib::HostXI
{

using Zelk::Strings::format;

// Lets the Wire work on the slave pipe. It keeps a plain reference, so the pipe must outlive the
// client.
class Client::PipeTransport : public Wire::Transport
{
public:
    explicit PipeTransport(Zelk::IO::SlavePipe& pipe) : m_pipe(pipe) {}
    bool read(std::uint64_t size, void* buffer) override { return m_pipe.read(size, buffer); }
    void write(std::uint64_t size, const void* data) override { m_pipe.write(size, data); }

private:
    Zelk::IO::SlavePipe& m_pipe;
};

// One request under the client's lock. Unless it was marked complete, leaving it (by an exception in the middle
// of the exchange) marks the client broken: the rest of the answer was not read and the stream is out of step.
class Client::Exchange
{
public:
    // The lock is taken before the broken flag is tested. If the test throws, the destructor does
    // not run, but the guard is already built and releases the lock.
    explicit Exchange(Client& client) : m_client(client), m_guard(client.m_mutex) { client.check_usable(); }
    ~Exchange()
    {
        // The guard is a member and is destroyed after this body, so the flag is still written
        // under the lock.
        if (!m_complete)
            m_client.m_broken = true;
    }
    // A copy would carry its own m_complete and could mark the client broken after the original
    // had completed.
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void complete() { m_complete = true; }

private:
    Client& m_client;
    Zelk::Threading::Mutex::Guard m_guard;
    bool m_complete = false;
};

namespace
{

// Mask rows use the format number right after the RGBA one of the same channel format.
// Server::serve_bitmap adds the same 1, and both sides have to agree on it.
std::int32_t grey_pixel_format(std::int32_t channel_format)
{
    return ImageBlock::get_rgba_pixel_format(channel_format) + 1;
}

// The rectangle must lie inside the host image; an empty one is accepted by the caller without a request.
bool is_rect_in_range(const Rect& rect, const HostInfo& info)
{
    // With a width of 100, left 10 and right 10 pass and count as empty, while left 100 fails even
    // when right is 100, and right 0 fails too.
    return rect.left >= 0 && rect.left < info.width && rect.right >= 1 && rect.right <= info.width && rect.top >= 0 &&
           rect.top < info.height && rect.bottom >= 1 && rect.bottom <= info.height;
}

Rect to_rect(const Zelk::Graphics::IntRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

// m_transport is declared before m_wire, so the reference the wire takes here is already valid.
// The wire starts unreversed because the server detects a foreign byte order from the raw request
// and version.
Client::Client(Zelk::IO::SlavePipe& pipe)
    : m_transport(std::make_unique<PipeTransport>(pipe)), m_wire(*m_transport, false)
{
    Exchange exchange(*this);
    m_wire.write_u32(CheckVersion);
    m_wire.write_u32(PROTOCOL_VERSION);
    std::uint32_t state = m_wire.read_u32();
    // A small state from a host of the other order arrives with its bytes reversed: 3 is read as
    // 50331648 and reverses back to 3. A state of 0 looks the same in both orders and tells
    // nothing, which is why the server answers a swapped client with ByteOrderSwapped instead of
    // Success.
    const std::uint32_t reversed = Zelk::get_swapped_bytes(state);
    if (reversed >= 1 && reversed <= 65534)
    {
        m_swapped = true;
        // This has to precede raise_failure, since the failure message that follows the state is
        // in the host's order too.
        m_wire.set_reversed(true);
        state = reversed;
    }
    if (state == Declined || state == Failed)
        raise_failure(exchange, L"Version check failed.");
    if (state == ByteOrderSwapped)
    {
        m_swapped = true;
        m_wire.set_reversed(true);
    }
    else if (state != Success)
        throw Zelk::StateError(format(L"Invalid version check response state %u.", state));
    // The host description comes back without a state word in front, so it is read directly.
    m_wire.write_u32(GetHostInfo);
    const HostInfo info = m_wire.read_host_info();
    check_host_info(info);
    m_host_info = info;
    exchange.complete();
}

// Defined here, where PipeTransport is a complete type, as the unique_ptr needs it to delete the
// transport.
Client::~Client() = default;

void Client::check_usable() const
{
    // Nothing resets m_broken, so a client that lost step stays unusable for good.
    if (m_broken)
        throw Zelk::StateError(format(L"Host exchange client %p is unusable after a broken answer of the host.",
                                      static_cast<const void*>(this)));
}

void Client::raise_failure(Exchange& exchange, const std::wstring& text)
{
    // The message completes the answer, so the stream stays in step.
    const std::wstring message = m_wire.read_message();
    // If reading the message throws, this line is not reached and the client becomes broken.
    // Otherwise a host failure costs just this request, and the error joins both texts, as in
    // "Version check failed. Protocol version mismatch (expected 3, got 2)."
    exchange.complete();
    throw Zelk::RuntimeError(message.empty() ? text : text + L" " + message);
}

bool Client::read_answer(Exchange& exchange, const std::wstring& failure, const wchar_t* request)
{
    const std::uint32_t state = m_wire.read_u32();
    if (state == Declined)
    {
        exchange.complete();
        return false;
    }
    if (state == Failed)
        raise_failure(exchange, failure);
    // What follows an unknown state cannot be told, so the exchange is left incomplete and the
    // client becomes broken. ByteOrderSwapped ends up here as well, because it is valid in the
    // handshake alone.
    if (state != Success)
        throw Zelk::StateError(format(L"Invalid %ls response state %u.", request, state));
    return true;
}

bool Client::read_final_answer(Exchange& exchange, const std::wstring& failure, const wchar_t* request)
{
    const bool success = read_answer(exchange, failure, request);
    // A declined answer was already completed by read_answer.
    if (success)
        exchange.complete();
    return success;
}

bool Client::read_histogram(std::shared_ptr<Histogram>& histogram)
{
    Exchange exchange(*this);
    m_wire.write_u32(ReadHistogram);
    if (!read_answer(exchange, L"Failed to read histogram.", L"read histogram data"))
        return false;
    const std::uint32_t size = m_wire.read_u32();
    // The size is checked before the allocation. Throwing here leaves the histogram bytes unread,
    // hence the exchange incomplete.
    if (size > Histogram::get_stream_size(2))
        throw Zelk::StateError(format(L"Invalid histogram data size %u.", size));
    std::vector<std::uint8_t> bytes(size);
    m_wire.read_bytes(bytes.data(), size);
    // All bytes of the answer are in memory now, so a histogram that fails to parse below throws
    // without breaking the client.
    exchange.complete();
    // The stream form must be exactly one histogram.
    Zelk::IO::MemoryStream stream(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    std::shared_ptr<Histogram> result;
    try
    {
        result = std::make_shared<Histogram>(stream, m_swapped);
        // Parsing may succeed and still leave bytes over; the position must equal the received
        // size. Too few bytes show up as an IOError, which is turned into the same StateError.
        if (static_cast<std::uint64_t>(stream.get_position()) != size)
            throw Zelk::StateError(format(L"Invalid histogram data size %u.", size));
    }
    catch (const Zelk::IO::IOError&)
    {
        stream.release();
        throw Zelk::StateError(format(L"Invalid histogram data size %u.", size));
    }
    catch (...)
    {
        stream.release();
        throw;
    }
    stream.release();
    // The caller's pointer is replaced only after the whole check, so a decline or an exception
    // leaves it as it was.
    histogram = std::move(result);
    return true;
}

bool Client::read_additional_data(std::vector<std::uint8_t>& data)
{
    Exchange exchange(*this);
    m_wire.write_u32(ReadAdditionalData);
    if (!read_answer(exchange, L"Failed to read additional data.", L"read additional data"))
        return false;
    const std::uint32_t size = m_wire.read_u32();
    if (size > MAX_ADDITIONAL_DATA_SIZE)
        throw Zelk::StateError(format(L"Invalid additional data size %u.", size));
    std::vector<std::uint8_t> bytes(size);
    m_wire.read_bytes(bytes.data(), size);
    exchange.complete();
    // The caller's data is touched only after the full block has arrived.
    data = std::move(bytes);
    return true;
}

template <class ReadRows>
bool Client::read_block(const Rect& rect, std::uint32_t command, const wchar_t* what, ReadRows read_rows)
{
    if (!is_rect_in_range(rect, m_host_info))
        throw Zelk::ArgumentError(
            format(L"Invalid read %ls rectangle (%i;%i %i;%i).", what, rect.left, rect.top, rect.right, rect.bottom));
    // An empty rectangle succeeds without a request, since the server would refuse it. The range
    // test does not compare the edges with each other, so left 20 with right 10 also ends here.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return true;
    Exchange exchange(*this);
    m_wire.write_u32(command);
    m_wire.write_rect(rect);
    const std::wstring request = std::wstring(L"read ") + what;
    if (!read_answer(exchange,
                     format(L"Failed to read %ls (%i;%i %i;%i).", what, rect.left, rect.top, rect.right, rect.bottom),
                     request.c_str()))
        return false;
    // If this throws midway, the remaining rows stay unread in the pipe and the client is marked
    // broken.
    read_rows();
    exchange.complete();
    return true;
}

bool Client::read_image(ImageBlock& block, bool use_gamma, double gamma)
{
    const Rect rect = to_rect(block.get_rect());
    return read_block(rect, ReadImage, L"image", [&] {
        double ratio = 1.0;
        // A host gamma of 2.2 with a requested 1.1 gives the exponent 2; equal values, or one that
        // is not above 0, keep 1.0.
        if (gamma > 0 && use_gamma && m_host_info.gamma > 0 && std::fabs(m_host_info.gamma - gamma) > 1e-6)
            ratio = m_host_info.gamma / gamma;
        const std::int32_t format_number = ImageBlock::get_rgba_pixel_format(m_host_info.image_format);
        const std::uint64_t row_size =
            static_cast<std::uint64_t>(rect.right - rect.left) * get_image_pixel_size(m_host_info.image_format);
        // m_row is a scratch buffer shared by the row transfers. It may be resized here because
        // the Exchange in read_block already holds the lock.
        m_row.resize(row_size);
        for (std::int32_t row = 0; row < rect.bottom - rect.top; ++row)
        {
            // Rows arrive from the top down without headers, so their size must match what the
            // server computes from the same host description. The row number counts from 0 at the
            // top of the rectangle.
            m_wire.read_rows(m_row.data(), row_size, get_channel_size(m_host_info.image_format));
            block.fetch_scanline(m_row.data(), format_number, row, ratio);
        }
    });
}

bool Client::read_mask(MaskBlock& block)
{
    const Rect rect = to_rect(block.get_rect());
    return read_block(rect, ReadMask, L"mask", [&] {
        const std::int32_t format_number = grey_pixel_format(m_host_info.mask_format);
        const std::uint64_t row_size =
            static_cast<std::uint64_t>(rect.right - rect.left) * get_mask_pixel_size(m_host_info.mask_format);
        m_row.resize(row_size);
        for (std::int32_t row = 0; row < rect.bottom - rect.top; ++row)
        {
            m_wire.read_rows(m_row.data(), row_size, get_channel_size(m_host_info.mask_format));
            block.load_row(m_row.data(), format_number, row, 1.0);
        }
    });
}

template <class BitmapType>
bool Client::write_image(const BitmapType& bitmap, std::int32_t x, std::int32_t y, bool high_precision)
{
    // The sums are taken in 64 bits: x 10 plus a width of 2147483647 would overflow 32 bits and
    // could slip past the range check.
    const std::int64_t right = static_cast<std::int64_t>(x) + bitmap.get_width();
    const std::int64_t bottom = static_cast<std::int64_t>(y) + bitmap.get_height();
    const bool inside = x >= 0 && x < m_host_info.width && y >= 0 && y < m_host_info.height && right >= 1 &&
                        right <= m_host_info.width && bottom >= 1 && bottom <= m_host_info.height;
    if (!inside)
        throw Zelk::ArgumentError(format(high_precision ? L"Invalid write high-precision image rectangle (%i;%i %i;%i)."
                                                        : L"Invalid write low-precision image rectangle (%i;%i %i;%i).",
                                         x, y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)));
    const Rect rect{x, y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    Exchange exchange(*this);
    const std::int32_t format_number = ImageBlock::get_rgba_pixel_format(m_host_info.image_format);
    const std::uint64_t row_size =
        static_cast<std::uint64_t>(bitmap.get_width()) * get_image_pixel_size(m_host_info.image_format);
    m_row.resize(row_size);
    m_wire.write_u32(WriteImage);
    m_wire.write_rect(rect);
    for (std::int32_t row = 0; row < bitmap.get_height(); ++row)
    {
        // Each row is converted to the host's channel format before sending, because the server
        // reads it straight into its own block. The answer is read after the last row; an
        // exception in between leaves the host waiting for rows and the client broken.
        bitmap.store_row(m_row.data(), format_number, row);
        m_wire.write_rows(m_row.data(), row_size, get_channel_size(m_host_info.image_format));
    }
    return read_final_answer(exchange,
                             format(high_precision ? L"Failed to write high-precision image (%i;%i %i;%i)."
                                                   : L"Failed to write low-precision image (%i;%i %i;%i).",
                                    rect.left, rect.top, rect.right, rect.bottom),
                             high_precision ? L"write high-precision image" : L"write low-precision image");
}

bool Client::write_low_precision_image(const Zelk::Graphics::BitmapRGBA_F32& bitmap, std::int32_t x, std::int32_t y)
{
    return write_image(bitmap, x, y, false);
}

bool Client::write_high_precision_image(const Zelk::Graphics::BitmapRGBA_F64& bitmap, std::int32_t x, std::int32_t y)
{
    return write_image(bitmap, x, y, true);
}

bool Client::start_processing(std::int32_t total)
{
    if (m_processing)
        throw Zelk::StateError(L"Cannot start processing while it is already running.");
    Exchange exchange(*this);
    m_wire.write_u32(StartProcessing);
    m_wire.write_i32(total);
    if (!read_final_answer(exchange, L"Failed to start processing.", L"processing start"))
        return false;
    // Set after the host has accepted. A decline or a failure leaves the state unchanged, so the
    // start may be tried again.
    m_processing = true;
    return true;
}

bool Client::update_processing(std::int32_t done)
{
    if (!m_processing)
        throw Zelk::StateError(L"Cannot update while processing is not running.");
    Exchange exchange(*this);
    m_wire.write_u32(UpdateProcessing);
    m_wire.write_i32(done);
    return read_final_answer(exchange, L"Failed to update processing.", L"processing update");
}

bool Client::finish_processing(const std::vector<std::uint8_t>* settings)
{
    if (!m_processing)
        throw Zelk::StateError(L"Cannot finish processing while processing is not running.");
    // Refused before the Exchange is opened: the server applies the same limit, and there it ends
    // the request with an exception.
    if (settings != nullptr && settings->size() > MAX_ADDITIONAL_DATA_SIZE)
        throw Zelk::ArgumentError(format(L"Invalid additional data size %u.", static_cast<unsigned>(settings->size())));
    Exchange exchange(*this);
    m_wire.write_u32(FinishProcessing);
    // The flag tells no settings from empty settings. A null pointer sends just false, while an
    // empty vector sends true and a size of 0.
    m_wire.write_flag(settings != nullptr);
    if (settings != nullptr)
    {
        m_wire.write_u32(static_cast<std::uint32_t>(settings->size()));
        m_wire.write_bytes(settings->data(), settings->size());
    }
    // When the host declines, processing still counts as running, so updates and another finish
    // remain possible.
    if (!read_final_answer(exchange, L"Failed to finish processing.", L"processing finish"))
        return false;
    m_processing = false;
    return true;
}

void Client::cancel_exchange()
{
    // Unlike update and finish, cancelling does not require running processing.
    Exchange exchange(*this);
    m_wire.write_u32(CancelExchange);
    // Declined or done, the exchange is over either way.
    read_final_answer(exchange, L"Failed to cancel exchange.", L"exchange cancel");
    m_processing = false;
}

} // namespace PVNLib::HostXI
