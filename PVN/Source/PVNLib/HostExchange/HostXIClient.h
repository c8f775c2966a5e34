// The application's side of the host exchange: one synchronous exchange per request over the slave pipe, each
// under the client's lock. A request answers true when the host accepted and false when it declined; failures
// reported by the host and broken answers throw. After a broken answer the client refuses further requests.
#pragma once

#include "PVNLib/HostExchange/HostXI.h"
#include "PVNLib/HostExchange/HostXIWire.h"

#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zelk::IO
{
class SlavePipe;
}

namespace PVNLib
{

class Histogram;
class ImageBlock;
class MaskBlock;

namespace HostXI
{

class Client : public Zelk::Features::NonCopyable
{
public:
    // Checks the protocol version, learns the host's byte order and reads and validates the host description.
    explicit Client(Zelk::IO::SlavePipe& pipe);
    ~Client();

    const HostInfo& get_host_info() const { return m_host_info; }
    bool is_processing() const { return m_processing; }
    bool is_swapped() const { return m_swapped; }
    bool is_broken() const { return m_broken; }

    bool read_histogram(std::shared_ptr<Histogram>& histogram);
    bool read_additional_data(std::vector<std::uint8_t>& data);
    // Fills the block's rectangle; with `use_gamma` the host gamma over the requested gamma is applied as the
    // exponent when both are above 0 and differ by more than 1e-6.
    bool read_image(ImageBlock& block, bool use_gamma, double gamma);
    bool read_mask(MaskBlock& block);
    bool write_low_precision_image(const Zelk::Graphics::BitmapRGBA_F32& bitmap, std::int32_t x, std::int32_t y);
    bool write_high_precision_image(const Zelk::Graphics::BitmapRGBA_F64& bitmap, std::int32_t x, std::int32_t y);
    bool start_processing(std::int32_t total);
    bool update_processing(std::int32_t done);
    bool finish_processing(const std::vector<std::uint8_t>* settings);
    void cancel_exchange();

private:
    class PipeTransport;
    class Exchange;

    void check_usable() const;
    [[noreturn]] void raise_failure(Exchange& exchange, const std::wstring& text);
    // Reads the answer state of a request whose data follows a success: true on success (the exchange goes on),
    // false when the host declines (the exchange is complete). A failure raises `failure` with the host's
    // message; another state is a StateError naming `request`.
    bool read_answer(Exchange& exchange, const std::wstring& failure, const wchar_t* request);
    // The same for a request that ends with its answer: the exchange is complete on success too.
    bool read_final_answer(Exchange& exchange, const std::wstring& failure, const wchar_t* request);
    template <class BitmapType>
    bool write_image(const BitmapType& bitmap, std::int32_t x, std::int32_t y, bool high_precision);
    // The request/answer of read_image and read_mask: checks the rectangle, sends the command with it and reads
    // the answer state; on success read_rows() takes the rows. False when the host declines. `what` names the
    // bitmap kind in messages.
    template <class ReadRows>
    bool read_block(const Rect& rect, std::uint32_t command, const wchar_t* what, ReadRows read_rows);

    Zelk::Threading::Mutex m_mutex;
    std::unique_ptr<PipeTransport> m_transport;
    Wire m_wire;
    HostInfo m_host_info;
    bool m_processing = false;
    bool m_swapped = false;
    bool m_broken = false;
    std::vector<std::uint8_t> m_row;
};

} // namespace HostXI

} // namespace PVNLib
