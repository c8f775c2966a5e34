/*
 * Answers the client's requests by running the plug-in's operations and writing their results to
 * the master pipe. process_requests loads the host description once, then polls for request
 * numbers and hands them to serve, which reads the arguments, runs the operation through call and
 * sends the state, followed by any data. A result is checked before Success is written, because
 * after that state the client expects data and a failure can no longer be reported. Requests
 * refused with the stream still in step return normally, while those that cannot go on throw out
 * of process_requests after a failure answer.
 */
#include "PVNLib/HostExchange/HostXIServer.h"

#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBlock.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Pipe.h"

namespace PVNLib::HostXI
{

using Zelk::Strings::format;

// Lets the Wire work on the master pipe, which it refers to without owning, so the pipe must
// outlive the server.
class Server::PipeTransport : public Wire::Transport
{
public:
    explicit PipeTransport(Zelk::IO::MasterPipe& pipe) : m_pipe(pipe) {}
    bool read(std::uint64_t size, void* buffer) override { return m_pipe.read(size, buffer); }
    void write(std::uint64_t size, const void* data) override { m_pipe.write(size, data); }

private:
    Zelk::IO::MasterPipe& m_pipe;
};

// The server sends and reads everything in its own byte order; a client of the other order converts.
Server::Server(Zelk::IO::MasterPipe& pipe)
    : m_pipe(pipe), m_transport(std::make_unique<PipeTransport>(pipe)), m_wire(*m_transport, false)
{
}

// Defined after PipeTransport is complete, so that the transport can be deleted.
Server::~Server() = default;

bool Server::process_requests()
{
    // The description is fetched on the first call and reused. The flag is set last, so if
    // fetching or checking throws, the next call tries again.
    if (!m_host_info_loaded)
    {
        HostInfo info;
        get_host_info(info);
        check_host_info(info);
        m_host_info = info;
        m_host_info_loaded = true;
    }
    bool served = false;
    for (;;)
    {
        std::uint32_t type = 0;
        // Only the request number is polled for; the rest of a request is read by serve through
        // the wire.
        const unsigned result = m_pipe.poll(4, &type);
        if (result == Zelk::IO::MasterPipe::poll_closed)
            return false;
        if (result == Zelk::IO::MasterPipe::poll_empty)
        {
            // One empty poll after a served request clears the flag and polls again; the second in
            // a row returns true. The caller thus gets control back once the client pauses, while
            // false means that the pipe was closed.
            if (!served)
                return true;
            served = false;
            continue;
        }
        if (result != Zelk::IO::MasterPipe::poll_read)
            throw Zelk::StateError(format(L"Invalid asynchronous result %i.", static_cast<int>(result)));
        // A client of the other byte order starting its handshake.
        if (Zelk::get_swapped_bytes(type) == CheckVersion)
            type = CheckVersion;
        // Counted before serving, so a request that ends in an exception is included.
        ++m_served_count;
        serve(type);
        served = true;
    }
}

// Only a failure carries its message. With Declined the text is dropped, as the client reads
// nothing after that state.
void Server::send_state(ResponseState state, const std::wstring& message)
{
    if (state == Failed)
        m_wire.write_failure(message);
    else
        m_wire.write_u32(state);
}

// Runs a plug-in operation; its exception is answered with state 2 and its message, then rethrown.
template <class Operation>
ResponseState Server::call(Operation&& operation, std::wstring& message)
{
    ResponseState state;
    try
    {
        state = operation();
    }
    catch (const Zelk::Exception& error)
    {
        m_wire.write_failure(error.get_message());
        throw;
    }
    catch (...)
    {
        // Without a known message an empty one is sent, and the client then shows just its own
        // text.
        m_wire.write_failure(std::wstring());
        throw;
    }
    return state;
}

// For a plug-in that reported success but delivered missing or unusable data: the client gets a
// failure, and the caller of process_requests gets the same text as a StateError.
void Server::refuse_and_raise(const std::wstring& message)
{
    m_wire.write_failure(message);
    throw Zelk::StateError(message);
}

void Server::serve_histogram()
{
    std::unique_ptr<Histogram> histogram;
    std::wstring message;
    const ResponseState state = call([&] { return read_histogram(histogram, message); }, message);
    // Success without a histogram breaks the operation's contract, so it is refused instead of
    // sending an empty answer.
    if (state == Success && !histogram)
        refuse_and_raise(L"No read histogram data.");
    if (state != Success)
    {
        send_state(state, message);
        return;
    }
    Zelk::IO::MemoryStream stream;
    try
    {
        // Saved to memory first: the size has to precede the bytes, and an error while saving can
        // still be answered as a failure.
        histogram->save(stream);
    }
    catch (const Zelk::Exception& error)
    {
        stream.release();
        m_wire.write_failure(error.get_message());
        throw;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(stream.get_size());
    // The bytes are copied out before the stream is released, so that writing to the pipe no
    // longer depends on it.
    std::vector<std::uint8_t> bytes(stream.get_data(), stream.get_data() + size);
    stream.release();
    m_wire.write_u32(Success);
    m_wire.write_u32(size);
    m_wire.write_bytes(bytes.data(), size);
}

void Server::serve_bitmap(bool mask)
{
    const Rect rect = m_wire.read_rect();
    if (!is_rect_inside(rect, m_host_info))
    {
        // Nothing follows the rectangle of a read request, so the stream stays in step after this
        // failure and serving goes on without an exception.
        m_wire.write_failure(format(mask ? L"Invalid read mask rectangle (%i;%i %i;%i)."
                                         : L"Invalid read image rectangle (%i;%i %i;%i).",
                                    rect.left, rect.top, rect.right, rect.bottom));
        return;
    }
    std::unique_ptr<Zelk::Graphics::BitmapBase> bitmap;
    std::wstring message;
    const ResponseState state =
        call([&] { return mask ? read_mask(rect, bitmap, message) : read_image(rect, bitmap, message); }, message);
    if (state != Success)
    {
        send_state(state, message);
        return;
    }
    if (!bitmap)
        refuse_and_raise(mask ? L"No read mask data." : L"No read image data.");
    // The rows must be exactly the described pixel format and the rectangle's size before anything is sent.
    const std::int32_t channel_format = mask ? m_host_info.mask_format : m_host_info.image_format;
    // The number after the RGBA format is the mask's, matching grey_pixel_format on the client.
    const std::int32_t pixel_format = ImageBlock::get_rgba_pixel_format(channel_format) + (mask ? 1 : 0);
    // For the rectangle (10;20 30;50) the bitmap must be 20 wide and 30 high. The client reads
    // exactly that many rows, so any other size would shift all later answers.
    if (!bitmap->has_pixel_format(pixel_format) || bitmap->get_width() != rect.right - rect.left ||
        bitmap->get_height() != rect.bottom - rect.top)
        refuse_and_raise(mask ? L"Unexpected read mask data." : L"Unexpected read image data.");
    const std::uint64_t row_size = static_cast<std::uint64_t>(bitmap->get_width()) *
                                   (mask ? get_mask_pixel_size(channel_format) : get_image_pixel_size(channel_format));
    m_row.resize(row_size);
    m_wire.write_u32(Success);
    for (std::int32_t row = 0; row < bitmap->get_height(); ++row)
    {
        bitmap->store_scanline(m_row.data(), pixel_format, row, false);
        m_wire.write_rows(m_row.data(), row_size, get_channel_size(channel_format));
    }
}

// Arguments are read in full before a request is refused for the processing state; otherwise their
// bytes would be taken for the next request number.
void Server::serve(std::uint32_t type)
{
    std::wstring message;
    switch (type)
    {
    case GetHostInfo:
        // No state word precedes the description, as the client's constructor expects. It was
        // already checked when loaded.
        m_wire.write_host_info(m_host_info);
        break;
    case ReadHistogram:
        serve_histogram();
        break;
    case ReadAdditionalData:
    {
        std::vector<std::uint8_t> data;
        const ResponseState state = call([&] { return read_additional_data(data, message); }, message);
        // Tested before the state goes out, since the client rejects a larger size and would then
        // be broken.
        if (state == Success && data.size() > MAX_ADDITIONAL_DATA_SIZE)
            refuse_and_raise(format(L"Invalid additional data size %u.", static_cast<unsigned>(data.size())));
        send_state(state, message);
        if (state == Success)
        {
            m_wire.write_u32(static_cast<std::uint32_t>(data.size()));
            m_wire.write_bytes(data.data(), data.size());
        }
        break;
    }
    case ReadImage:
        serve_bitmap(false);
        break;
    case ReadMask:
        serve_bitmap(true);
        break;
    case WriteImage:
    {
        const Rect rect = m_wire.read_rect();
        // The rows that follow cannot be skipped without a valid rectangle: the exchange cannot go on.
        if (!is_rect_inside(rect, m_host_info))
        {
            const std::wstring text =
                format(L"Invalid write image rectangle (%i;%i %i;%i).", rect.left, rect.top, rect.right, rect.bottom);
            m_wire.write_failure(text);
            throw Zelk::ArgumentError(text);
        }
        std::unique_ptr<ImageBlock> block;
        try
        {
            // The block is built in the image's own channel format, so the rows below can be read
            // into it without conversion.
            block = std::make_unique<ImageBlock>(Zelk::Graphics::IntRect{rect.left, rect.top, rect.right, rect.bottom},
                                                 m_host_info.image_format);
        }
        catch (const Zelk::Exception& error)
        {
            m_wire.write_failure(error.get_message());
            throw;
        }
        const std::uint64_t row_size =
            static_cast<std::uint64_t>(rect.right - rect.left) * get_image_pixel_size(m_host_info.image_format);
        // The client sends all its rows before it reads the answer, so they are taken in full
        // before the plug-in runs, even if it then declines.
        for (std::int32_t row = 0; row < rect.bottom - rect.top; ++row)
            m_wire.read_rows(block->get_row(row), row_size, get_channel_size(m_host_info.image_format));
        const ResponseState state = call([&] { return write_image(rect, block->get_bitmap(), message); }, message);
        send_state(state, message);
        break;
    }
    case StartProcessing:
    {
        // Read before the state check, so that a refused start leaves no stray number in the pipe.
        const std::int32_t total = m_wire.read_i32();
        if (m_processing)
        {
            m_wire.write_failure(L"Processing already started.");
            break;
        }
        const ResponseState state = call([&] { return start_processing(total, message); }, message);
        send_state(state, message);
        // The flag follows the plug-in's answer: a decline, a failure or an exception leaves
        // processing stopped.
        if (state == Success)
            m_processing = true;
        break;
    }
    case UpdateProcessing:
    {
        const std::int32_t done = m_wire.read_i32();
        if (!m_processing)
        {
            m_wire.write_failure(L"Processing not started for update.");
            break;
        }
        const ResponseState state = call([&] { return update_processing(done, message); }, message);
        send_state(state, message);
        break;
    }
    case FinishProcessing:
    {
        const bool has_block = m_wire.read_flag();
        std::vector<std::uint8_t> block;
        if (has_block)
        {
            const std::uint32_t size = m_wire.read_u32();
            // Checked before the allocation. The oversized block stays unread, so the request ends
            // with an exception instead of going on to the next one.
            if (size > MAX_ADDITIONAL_DATA_SIZE)
            {
                const std::wstring text = format(L"Invalid additional data size %u.", size);
                m_wire.write_failure(text);
                throw Zelk::ArgumentError(text);
            }
            block.assign(size, 0);
            m_wire.read_bytes(block.data(), size);
        }
        // By now the settings block has been consumed, so this refusal leaves the stream in step.
        if (!m_processing)
        {
            m_wire.write_failure(L"Processing not started for finish.");
            break;
        }
        const ResponseState state =
            call([&] { return finish_processing(has_block ? &block : nullptr, message); }, message);
        send_state(state, message);
        if (state == Success)
            m_processing = false;
        break;
    }
    case CancelExchange:
    {
        // Accepted whether or not processing is running.
        const ResponseState state = call([&] { return cancel_exchange(message); }, message);
        send_state(state, message);
        if (state == Success)
            m_processing = false;
        break;
    }
    case CheckVersion:
    {
        std::uint32_t version = m_wire.read_u32();
        const std::uint32_t reversed = Zelk::get_swapped_bytes(version);
        ResponseState state = Success;
        // A version 3 from a client of the other order is read as 50331648 and reverses to 3, so
        // it is taken as swapped. A version 3 in this order reverses to 50331648, above the limit,
        // and is kept.
        if (reversed <= 65534)
        {
            version = reversed;
            state = ByteOrderSwapped;
        }
        // A mismatch is answered without an exception; the client's constructor throws on it. The
        // server does not convert its answer, so the client has to detect the order from the
        // state.
        if (version != PROTOCOL_VERSION)
            m_wire.write_failure(
                format(L"Protocol version mismatch (expected %u, got %u).", PROTOCOL_VERSION, version));
        else
            m_wire.write_u32(state);
        break;
    }
    default:
    {
        // The length of an unknown request's data is not known, so it cannot be skipped and
        // serving stops with an exception.
        const std::wstring text = format(L"Invalid request type %i.", static_cast<std::int32_t>(type));
        m_wire.write_failure(text);
        throw Zelk::ArgumentError(text);
    }
    }
}

} // namespace PVNLib::HostXI
