#include "PVNCommon/Downloads/UpdateArchiveCheck.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace PVNCommon
{

namespace
{

[[noreturn]] void refuse(const wchar_t* what)
{
    throw Zelk::StateError(std::wstring(L"The downloaded update is not a whole installer archive: ") + what);
}

// An octal number field of a tar header: digits after optional blanks, ended by a blank or NUL. False for
// anything else, and for the base-256 form, which no installer archive needs.
bool octal_field(const std::uint8_t* field, std::size_t length, std::uint64_t& value)
{
    std::size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    value = 0;
    std::size_t digits = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i, ++digits)
    {
        if (value > (UINT64_MAX >> 3))
            return false;
        value = (value << 3) | static_cast<std::uint64_t>(field[i] - '0');
    }
    if (digits == 0)
        return false;
    for (; i < length; ++i)
        if (field[i] != ' ' && field[i] != 0)
            return false;
    return true;
}

} // namespace

struct UpdateArchiveCheck::Inflater
{
    z_stream stream{};
};

UpdateArchiveCheck::UpdateArchiveCheck() : m_inflater(new Inflater)
{
    // 15 + 16: a gzip member with its header and trailer checked (CRC-32 and length).
    if (inflateInit2(&m_inflater->stream, 15 + 16) != Z_OK)
    {
        delete m_inflater;
        throw std::bad_alloc();
    }
}

UpdateArchiveCheck::~UpdateArchiveCheck()
{
    inflateEnd(&m_inflater->stream);
    delete m_inflater;
}

void UpdateArchiveCheck::feed(const std::uint8_t* data, std::size_t size)
{
    z_stream& stream = m_inflater->stream;
    std::uint8_t out[65536];
    while (size > 0)
    {
        if (m_stream_ended)
            refuse(L"there are bytes after its end.");
        const std::size_t piece = std::min<std::size_t>(size, 1u << 30);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(piece);
        while (stream.avail_in > 0 && !m_stream_ended)
        {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                refuse(result == Z_MEM_ERROR ? L"out of memory." : L"its compressed data is damaged.");
            take_unpacked(out, sizeof out - stream.avail_out);
            if (result == Z_STREAM_END)
                m_stream_ended = true;
            else if (stream.avail_out != 0 && stream.avail_in != 0)
                refuse(L"its compressed data is damaged.");
        }
        const std::size_t used = piece - stream.avail_in;
        data += used;
        size -= used;
    }
}

void UpdateArchiveCheck::finish()
{
    // What is still buffered inside the inflater.
    z_stream& stream = m_inflater->stream;
    std::uint8_t out[65536];
    while (!m_stream_ended)
    {
        stream.next_in = nullptr;
        stream.avail_in = 0;
        stream.next_out = out;
        stream.avail_out = sizeof out;
        const int result = inflate(&stream, Z_FINISH);
        take_unpacked(out, sizeof out - stream.avail_out);
        if (result == Z_STREAM_END)
            m_stream_ended = true;
        else if (result == Z_BUF_ERROR && stream.avail_out != 0)
            refuse(L"it is cut short.");
        else if (result != Z_OK && result != Z_BUF_ERROR)
            refuse(L"its compressed data is damaged.");
    }
    if (m_block_fill != 0 || m_data_blocks != 0)
        refuse(L"its last entry is cut short.");
    if (m_entries == 0)
        refuse(L"it holds no files.");
    if (m_zero_blocks < 2)
        refuse(L"it has no end.");
}

void UpdateArchiveCheck::take_unpacked(const std::uint8_t* data, std::size_t size)
{
    m_unpacked += size;
    if (m_unpacked > MAX_UNPACKED_BYTES)
        refuse(L"it unpacks to more than 16 GiB.");
    while (size > 0)
    {
        const std::size_t piece = std::min(size, sizeof m_block - m_block_fill);
        std::memcpy(m_block + m_block_fill, data, piece);
        m_block_fill += piece;
        data += piece;
        size -= piece;
        if (m_block_fill == sizeof m_block)
        {
            m_block_fill = 0;
            take_block(m_block);
        }
    }
}

void UpdateArchiveCheck::take_block(const std::uint8_t* block)
{
    if (m_data_blocks > 0)
    {
        --m_data_blocks;
        return;
    }
    const bool zero = std::all_of(block, block + 512, [](std::uint8_t byte) { return byte == 0; });
    if (m_zero_blocks >= 2)
    {
        // After the end only zero padding may follow.
        if (!zero)
            refuse(L"there is data after its end.");
        return;
    }
    if (zero)
    {
        ++m_zero_blocks;
        return;
    }
    if (m_zero_blocks != 0)
        refuse(L"an entry follows an empty block.");
    // The header's checksum: the sum of its bytes with the checksum field taken as blanks.
    std::uint64_t stored = 0;
    if (!octal_field(block + 148, 8, stored))
        refuse(L"an entry's header is damaged.");
    std::uint64_t sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : block[i];
    if (sum != stored)
        refuse(L"an entry's header is damaged.");
    if (std::memcmp(block + 257, "ustar", 5) != 0)
        refuse(L"an entry's header is not a tar header.");
    std::uint64_t size = 0;
    if (!octal_field(block + 124, 12, size))
        refuse(L"an entry's size is damaged.");
    // Links, folders and the like carry no data blocks, whatever their size field says.
    const std::uint8_t type = block[156];
    const bool has_data =
        type == '0' || type == 0 || type == '7' || type == 'x' || type == 'g' || type == 'L' || type == 'K';
    m_data_blocks = has_data ? (size + 511) / 512 : 0;
    ++m_entries;
}

void UpdateArchiveCheck::check_bytes(const std::uint8_t* data, std::size_t size)
{
    UpdateArchiveCheck check;
    check.feed(data, size);
    check.finish();
}

void UpdateArchiveCheck::check_file(const std::wstring& path)
{
    const std::string native = Zelk::Strings::to_multibyte(path);
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw Zelk::SystemCallError(Zelk::Strings::format(L"::open(file '%ls')", path.c_str()), errno);
    UpdateArchiveCheck check;
    std::vector<std::uint8_t> buffer(1 << 16);
    try
    {
        for (;;)
        {
            const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Zelk::SystemCallError(Zelk::Strings::format(L"::read(file '%ls')", path.c_str()), errno);
            if (got == 0)
                break;
            check.feed(buffer.data(), static_cast<std::size_t>(got));
        }
        check.finish();
    }
    catch (...)
    {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
}

} // namespace PVNCommon
