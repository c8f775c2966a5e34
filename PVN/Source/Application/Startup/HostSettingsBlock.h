// The settings block the host editor keeps for the program between runs: a 16-bit length L in machine order,
// then the offline id of the applied filter (L = 0xFFFF: a 16-bit byte count and the id in UTF-8; any other L:
// L characters of 4 bytes, the form of earlier versions), then the filter in its stream form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVN
{

class HostSettingsBlock
{
public:
    static constexpr std::uint16_t UTF8_FORM = 0xFFFF;
    static constexpr std::size_t MAX_ID_BYTES = 0xFFFF;

    // Reads the id at the stream's position (either form); the stream is left at the filter.
    static std::wstring read_offline_id(Zelk::IO::Stream& stream);

    // The head of a block in the UTF-8 form: the marker, the byte count and the id. An id of more than 65535
    // characters fails the check "filter offline id is too large"; false, with nothing written and the reason
    // logged, for a shorter id whose UTF-8 form is longer than 65535 bytes.
    static bool write_head(const std::wstring& offline_id, std::vector<std::uint8_t>& block);
};

} // namespace PVN
