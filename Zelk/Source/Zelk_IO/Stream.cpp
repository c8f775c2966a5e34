// Stream base and the text readers over any stream.
#include "Zelk_IO/Stream.h"

#include <algorithm>
#include <cstring>

namespace Zelk::IO
{

Stream::~Stream()
{
    prepare_destruction();
}

namespace
{

// Reads text up to a delimiter in rounds of at most 63 bytes, then leaves the
// stream after the delimiter (or after the text when none was found).
std::string read_delimited(Stream& stream, std::size_t max_length, bool stop_at_blank)
{
    constexpr std::uint64_t chunk = 63;
    // The start position stays fixed through all rounds; each round ends by seeking to an offset
    // counted from it.
    const std::int64_t start = stream.get_position();
    const std::uint64_t size = stream.get_size();
    // A position at or past the end, or a negative one, leaves nothing to read: the loop stops at
    // once and the result is empty.
    const std::uint64_t remaining =
        (start >= 0 && static_cast<std::uint64_t>(start) < size) ? size - static_cast<std::uint64_t>(start) : 0;

    std::string text;
    for (;;)
    {
        std::uint64_t n = remaining - std::min<std::uint64_t>(remaining, text.size());
        // Two bytes more than the maximum leave room for a "\r\n" behind a text of exactly that
        // length. With a maximum of 10, the first round asks for up to 12 bytes.
        if (max_length != 0)
            n = std::min<std::uint64_t>(n, max_length + 2 - std::min<std::uint64_t>(max_length + 2, text.size()));
        if (n == 0)
            break;
        n = std::min(n, chunk);

        char buffer[chunk + 1];
        stream.read(n, buffer);
        buffer[n] = '\0';
        if (buffer[0] == '\0')
            break;

        const std::size_t length = std::strlen(buffer); // a zero byte ends the search
        std::size_t delimiter = length;
        for (std::size_t i = 0; i < length; ++i)
        {
            if (buffer[i] == '\n' || (stop_at_blank && buffer[i] == ' '))
            {
                delimiter = i;
                break;
            }
        }

        std::uint64_t skip = 0;
        bool last = false;
        if (delimiter < length)
        {
            skip = 1;
            std::size_t end = delimiter;
            if (buffer[delimiter] == '\n' && delimiter > 0 && buffer[delimiter - 1] == '\r')
            {
                end = delimiter - 1;
                skip = 2;
            }
            text.append(buffer, end);
            last = true;
        }
        else
        {
            text.append(buffer, length);
        }

        // Too long a text is cut, and the rest stays unread: a maximum of 3 on "abcde" gives
        // "abc", and the next read starts at 'd'.
        if (max_length != 0 && text.size() > max_length)
        {
            text.resize(max_length);
            skip = 0;
            last = true;
        }

        // The round read ahead, so the position goes back to just behind the used bytes. For
        // "ab\r\ncd" at offset 0, all six bytes were read, the text is "ab", `skip` is 2 and the
        // stream ends up at 4.
        stream.seek(start + static_cast<std::int64_t>(text.size() + skip), Stream::seek_from_start);
        if (last)
            break;
    }
    return text;
}

} // namespace

std::string read_line(Stream& stream, std::size_t max_length)
{
    return read_delimited(stream, max_length, false);
}

std::string read_token(Stream& stream, std::size_t max_length)
{
    return read_delimited(stream, max_length, true);
}

} // namespace Zelk::IO
