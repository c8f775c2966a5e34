// The plug-in's side of the host exchange: a dispatcher that serves every waiting request over the master pipe
// from ten operations that the plug-in implements. Everything read from the pipe is checked against the host
// description and the protocol's limits before it is used.
#pragma once

#include "PVNLib/HostExchange/HostXI.h"
#include "PVNLib/HostExchange/HostXIWire.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelk::IO
{
class MasterPipe;
}

namespace PVNLib
{

class Histogram;

namespace HostXI
{

class Server : public virtual Zelk::Features::NonCopyable
{
public:
    explicit Server(Zelk::IO::MasterPipe& pipe);
    virtual ~Server();

    // Serves every waiting request; true while the pipe is open, false once the client closed it.
    bool process_requests();
    bool is_processing() const { return m_processing; }
    // Requests served so far (those that failed included).
    std::uint64_t get_served_count() const { return m_served_count; }

protected:
    virtual void get_host_info(HostInfo& info) = 0;
    virtual ResponseState read_histogram(std::unique_ptr<Histogram>& histogram, std::wstring& message) = 0;
    virtual ResponseState read_additional_data(std::vector<std::uint8_t>& data, std::wstring& message) = 0;
    // A new RGBA bitmap of the host image format and of the rectangle's size.
    virtual ResponseState read_image(const Rect& rect, std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap,
                                     std::wstring& message) = 0;
    // A new grey bitmap of the host mask format and of the rectangle's size.
    virtual ResponseState read_mask(const Rect& rect, std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap,
                                    std::wstring& message) = 0;
    virtual ResponseState write_image(const Rect& rect, Zelk::Graphics::BitmapBase& bitmap, std::wstring& message) = 0;
    virtual ResponseState start_processing(std::int32_t total, std::wstring& message) = 0;
    virtual ResponseState update_processing(std::int32_t done, std::wstring& message) = 0;
    virtual ResponseState finish_processing(const std::vector<std::uint8_t>* settings, std::wstring& message) = 0;
    virtual ResponseState cancel_exchange(std::wstring& message) = 0;

private:
    class PipeTransport;

    void serve(std::uint32_t type);
    void send_state(ResponseState state, const std::wstring& message);
    template <class Operation>
    ResponseState call(Operation&& operation, std::wstring& message);
    void serve_bitmap(bool mask);
    void serve_histogram();
    [[noreturn]] void refuse_and_raise(const std::wstring& message);

    Zelk::IO::MasterPipe& m_pipe;
    std::unique_ptr<PipeTransport> m_transport;
    Wire m_wire;
    HostInfo m_host_info;
    bool m_host_info_loaded = false;
    bool m_processing = false;
    std::uint64_t m_served_count = 0;
    std::vector<std::uint8_t> m_row;
};

} // namespace HostXI

} // namespace PVNLib
