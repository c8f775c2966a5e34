// Fuzz target: the running instance's reader of the request channel. The input is everything one client
// sends (handshake, command documents, filters, links, projects, the end); the reader serves it request by
// request, answering into nothing, and must end in a clear error at the first broken or over-long request.
// What it posts stays in two environments that never run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "PVNCommon/RequestChannel.h"
#include "Zelk_Core/Environment.h"

namespace
{

// The client's bytes; reading past them is the client going away.
class InputSource : public PVNCommon::RequestSource
{
public:
    InputSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    void read(std::uint32_t size, void* buffer) override
    {
        if (size > m_size - m_position)
            throw Zelk::RuntimeError(L"Request channel: connection closed.");
        std::memcpy(buffer, m_data + m_position, size);
        m_position += size;
    }
    void write(std::uint32_t, const void*) override {}

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zelk::OS::Environment application;
    Zelk::OS::Environment target;
    InputSource source(data, size);
    ParvaneFuzz::expect_clear_error([&] { PVNCommon::serve_requests(source, application, target, {}); });
    return 0;
}
