// Fuzz target: the body of a downloaded program update, checked before it is kept. The check reads the bytes
// whole and in pieces of the sizes the first byte gives: both ways pass or both refuse (the first fault found
// may differ), and a body that passes is one gzip member whose tar archive ends, so that a copy one byte
// shorter never passes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "PVNCommon/Downloads/UpdateArchiveCheck.h"

namespace
{

// The check's message, or empty when the bytes pass.
std::wstring refusal(const std::uint8_t* data, std::size_t size, std::size_t piece)
{
    std::wstring message;
    try
    {
        PVNCommon::UpdateArchiveCheck check;
        for (std::size_t at = 0; at < size; at += piece)
            check.feed(data + at, std::min(piece, size - at));
        check.finish();
    }
    catch (const Zelk::StateError& error)
    {
        message = error.get_message();
    }
    return message;
}

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "update_body: %s\n", text);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + data[0] % 61;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    const std::wstring whole = refusal(body, length, length == 0 ? 1 : length);
    if (refusal(body, length, piece).empty() != whole.empty())
        fault("the body read in pieces is judged otherwise than read whole");
    if (whole.empty() && length > 0 && refusal(body, length - 1, length).empty())
        fault("a body one byte short passes");
    return 0;
}
