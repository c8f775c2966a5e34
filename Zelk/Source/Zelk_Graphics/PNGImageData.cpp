#include "Zelk_Graphics/PNGImageData.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/FileFormatPNG.h"

#include <png.h>
#include <zlib.h>

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace Zelk::Graphics
{

namespace
{

constexpr std::uint32_t largest_chunk_length = 0x7FFFFFFF;
constexpr std::size_t input_bytes = std::size_t(256) << 10;
// Rows are inflated and unfiltered about this many bytes at a time.
constexpr std::size_t batch_bytes = std::size_t(1) << 20;

[[noreturn]] void fail(const std::string& message)
{
    throw PNGError(Zelk::Strings::widen(message) + L".");
}

bool is_idat(const std::uint8_t* type)
{
    return std::memcmp(type, "IDAT", 4) == 0;
}

// The data of the IDAT chunks in a row, each chunk's CRC checked at its end. After the last of them the header of
// the chunk that follows is kept.
class ImageDataChunks
{
public:
    ImageDataChunks(const PNGImageData::Read& read, const PNGImageData::View& view, std::uint32_t first_length)
        : m_read(read), m_view(view), m_left(first_length),
          m_crc(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4)))
    {
    }

    // Points `data` at up to `most` bytes of the data, valid until the next call; 0 once the IDAT chunks ended.
    std::size_t next(const std::uint8_t*& data, std::size_t most)
    {
        while (m_left == 0)
        {
            if (m_ended)
                return 0;
            end_chunk();
        }
        most = std::min<std::size_t>(most, m_left);
        std::size_t length = m_view(data, most);
        if (length == 0)
        {
            m_copy.resize(input_bytes);
            length = std::min(most, m_copy.size());
            m_read(m_copy.data(), length);
            data = m_copy.data();
        }
        m_crc = static_cast<std::uint32_t>(crc32(m_crc, data, static_cast<uInt>(length)));
        m_left -= static_cast<std::uint32_t>(length);
        return length;
    }

    // Reads past what is left of the IDAT chunks; then the header of the chunk after them is `following`.
    void skip_rest()
    {
        const std::uint8_t* data = nullptr;
        while (next(data, input_bytes) != 0)
        {
        }
    }

    const std::uint8_t* following() const { return m_following.data(); }

private:
    void end_chunk()
    {
        std::array<std::uint8_t, 4> stored;
        m_read(stored.data(), stored.size());
        if (png_get_uint_32(stored.data()) != m_crc)
            fail("IDAT: CRC error");
        m_read(m_following.data(), m_following.size());
        if (png_get_uint_32(m_following.data()) > largest_chunk_length)
            fail("PNG unsigned integer out of range");
        if (!is_idat(m_following.data() + 4))
        {
            m_ended = true;
            return;
        }
        m_left = png_get_uint_32(m_following.data());
        m_crc = static_cast<std::uint32_t>(crc32(0, m_following.data() + 4, 4));
    }

    const PNGImageData::Read& m_read;
    const PNGImageData::View& m_view;
    std::vector<std::uint8_t> m_copy; // the data read where the file gives no view of them
    std::uint32_t m_left;
    std::uint32_t m_crc;
    bool m_ended = false;
    std::array<std::uint8_t, 8> m_following{};
};

// The zlib stream of the IDAT chunks, inflated raw: its header and its Adler-32 are read here, and the checksum
// is computed over each batch of rows rather than by zlib.
class ImageDataStream
{
public:
    explicit ImageDataStream(ImageDataChunks& chunks) : m_chunks(chunks)
    {
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            fail("zlib initialization failed");
    }

    ~ImageDataStream() { inflateEnd(&m_stream); }
    ImageDataStream(const ImageDataStream&) = delete;
    ImageDataStream& operator=(const ImageDataStream&) = delete;

    // The zlib header, which says how the data are compressed.
    void read_header()
    {
        std::array<std::uint8_t, 2> header;
        take(header.data(), header.size());
        const unsigned method = header[0] & 0x0F, window = header[0] >> 4;
        if ((unsigned(header[0]) << 8 | header[1]) % 31 != 0)
            fail("IDAT: incorrect header check");
        if (method != Z_DEFLATED)
            fail("IDAT: unknown compression method");
        if (window > 7)
            fail("IDAT: invalid window size");
        if ((header[1] & 0x20) != 0)
            fail("IDAT: need dictionary");
    }

    // Inflates exactly `length` bytes into `data`. After a failure, produced() says how many came before it.
    void inflate_into(std::uint8_t* data, std::size_t length)
    {
        if (produce(data, length) != length)
            fail("Not enough image data");
        m_adler = PNGImageData::adler32(m_adler, data, length);
    }

    std::size_t produced() const { return m_produced; }

    // Inflates what the stream holds beyond the rows (its data are not used) and checks the stream's Adler-32.
    void finish()
    {
        std::vector<std::uint8_t> scratch(input_bytes);
        while (!m_ended)
        {
            const std::size_t produced = produce(scratch.data(), scratch.size());
            m_adler = PNGImageData::adler32(m_adler, scratch.data(), produced);
        }
        std::array<std::uint8_t, 4> stored;
        take(stored.data(), stored.size());
        if (png_get_uint_32(stored.data()) != m_adler)
            fail("IDAT: incorrect data check");
    }

private:
    // zlib reads the data where they are (it does not write to its input).
    bool refill()
    {
        const std::uint8_t* data = nullptr;
        m_stream.avail_in = static_cast<uInt>(m_chunks.next(data, input_bytes));
        m_stream.next_in = const_cast<Bytef*>(data);
        return m_stream.avail_in != 0;
    }

    // Bytes of the stream that zlib does not read: its header and its checksum.
    void take(std::uint8_t* data, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i)
        {
            if (m_stream.avail_in == 0 && !refill())
                fail("Not enough image data");
            data[i] = *m_stream.next_in++;
            --m_stream.avail_in;
        }
    }

    // Inflates up to `length` bytes, fewer only where the deflate data end; IDAT chunks that end first are damage.
    std::size_t produce(std::uint8_t* data, std::size_t length)
    {
        std::size_t& produced = m_produced;
        produced = 0;
        while (produced < length && !m_ended)
        {
            if (m_stream.avail_in == 0 && !refill())
                fail("Not enough image data");
            // A row may hold more bytes than zlib's counts.
            const std::size_t room = std::min<std::size_t>(length - produced, std::size_t(1) << 30);
            m_stream.next_out = data + produced;
            m_stream.avail_out = static_cast<uInt>(room);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            produced += room - m_stream.avail_out;
            if (result == Z_STREAM_END)
                m_ended = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                fail(std::string("IDAT: ") + (m_stream.msg != nullptr ? m_stream.msg : "damaged compressed data"));
        }
        return produced;
    }

    ImageDataChunks& m_chunks;
    z_stream m_stream{};
    bool m_ended = false;
    std::uint32_t m_adler = 1;
    std::size_t m_produced = 0;
};

// Reads the chunks after the image data up to IEND, as libpng does: their data are not used; a critical chunk
// must be one that may follow the image data and pass its CRC check.
void read_closing_chunks(const PNGImageData::Read& read, const std::uint8_t* first_header)
{
    std::array<std::uint8_t, 8> header;
    std::memcpy(header.data(), first_header, header.size());
    std::vector<std::uint8_t> scratch(std::size_t(64) << 10);
    for (;;)
    {
        const std::uint8_t* type = header.data() + 4;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        for (const char c : name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                fail("invalid chunk type");
        const bool critical = (type[0] & 0x20) == 0;
        const bool end = name == "IEND";
        if (critical && !end && !is_idat(type))
            fail(name + (name == "IHDR" || name == "PLTE" ? ": out of place" : ": unknown critical chunk"));
        std::uint32_t left = png_get_uint_32(header.data());
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, 4));
        while (left != 0)
        {
            const std::size_t length = std::min<std::size_t>(left, scratch.size());
            read(scratch.data(), length);
            crc = static_cast<std::uint32_t>(crc32(crc, scratch.data(), static_cast<uInt>(length)));
            left -= static_cast<std::uint32_t>(length);
        }
        std::array<std::uint8_t, 4> stored;
        read(stored.data(), stored.size());
        if (critical && png_get_uint_32(stored.data()) != crc)
            fail(name + ": CRC error");
        if (end)
            return;
        read(header.data(), header.size());
        if (png_get_uint_32(header.data()) > largest_chunk_length)
            fail("PNG unsigned integer out of range");
    }
}

// ---- Unfiltering ----
//
// The filters of a row work on bytes `Pixel` apart (the pixel's size); the left neighbour of the row's first
// pixel and the row above the first row are zeros. Each pixel is worked as one vector of sixteen-bit lanes.

using Lanes = std::int16_t __attribute__((vector_size(16)));

// A pixel's bytes as the low bytes of a word, and back, in whole loads and stores of 1, 2, 4 or 8 bytes: a copy
// of 3 or 6 bytes into a word in memory is stored in pieces and read back whole, which the processor cannot
// forward from its store buffer, and that stall on every pixel cost more than the filter's arithmetic.
template <unsigned Pixel>
std::uint64_t read_pixel_bytes(const std::uint8_t* data)
{
    static_assert(Pixel == 3 || Pixel == 4 || Pixel == 6 || Pixel == 8);
    if constexpr (Pixel == 3)
    {
        std::uint16_t low;
        std::memcpy(&low, data, 2);
        return std::uint64_t(low) | (std::uint64_t(data[2]) << 16);
    }
    else if constexpr (Pixel == 6)
    {
        std::uint32_t low;
        std::uint16_t high;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 2);
        return std::uint64_t(low) | (std::uint64_t(high) << 32);
    }
    else if constexpr (Pixel == 4)
    {
        std::uint32_t word;
        std::memcpy(&word, data, 4);
        return word;
    }
    else
    {
        std::uint64_t word;
        std::memcpy(&word, data, 8);
        return word;
    }
}

template <unsigned Pixel>
void write_pixel_bytes(std::uint8_t* data, std::uint64_t bytes)
{
    if constexpr (Pixel == 3)
    {
        const auto low = static_cast<std::uint16_t>(bytes);
        std::memcpy(data, &low, 2);
        data[2] = static_cast<std::uint8_t>(bytes >> 16);
    }
    else if constexpr (Pixel == 6)
    {
        const auto low = static_cast<std::uint32_t>(bytes);
        const auto high = static_cast<std::uint16_t>(bytes >> 32);
        std::memcpy(data, &low, 4);
        std::memcpy(data + 4, &high, 2);
    }
    else if constexpr (Pixel == 4)
    {
        const auto word = static_cast<std::uint32_t>(bytes);
        std::memcpy(data, &word, 4);
    }
    else
    {
        std::memcpy(data, &bytes, 8);
    }
}

// A pixel's bytes as lanes, and back (the lanes hold bytes).
template <unsigned Pixel>
Lanes load(const std::uint8_t* data)
{
    return reinterpret_cast<Lanes>(_mm_unpacklo_epi8(
        _mm_cvtsi64_si128(static_cast<long long>(read_pixel_bytes<Pixel>(data))), _mm_setzero_si128()));
}

template <unsigned Pixel>
void store(std::uint8_t* data, Lanes lanes)
{
    const __m128i packed = _mm_packus_epi16(reinterpret_cast<__m128i>(lanes), reinterpret_cast<__m128i>(lanes));
    write_pixel_bytes<Pixel>(data, static_cast<std::uint64_t>(_mm_cvtsi128_si64(packed)));
}

template <unsigned Pixel>
void unfilter_sub(std::uint8_t* row, std::size_t length)
{
    Lanes left = {};
    for (std::size_t i = 0; i < length; i += Pixel)
    {
        left = (load<Pixel>(row + i) + left) & 0xFF;
        store<Pixel>(row + i, left);
    }
}

void unfilter_up(std::uint8_t* row, const std::uint8_t* above, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
}

template <unsigned Pixel>
void unfilter_average(std::uint8_t* row, const std::uint8_t* above, std::size_t length)
{
    Lanes left = {};
    for (std::size_t i = 0; i < length; i += Pixel)
    {
        left = (load<Pixel>(row + i) + ((left + load<Pixel>(above + i)) >> 1)) & 0xFF;
        store<Pixel>(row + i, left);
    }
}

template <unsigned Pixel>
void unfilter_paeth(std::uint8_t* row, const std::uint8_t* above, std::size_t length)
{
    Lanes left = {}, upper_left = {};
    for (std::size_t i = 0; i < length; i += Pixel)
    {
        const Lanes up = load<Pixel>(above + i);
        // The predictor nearest to left + up - upper left, in the order left, up, upper left on ties.
        const Lanes from_left = up - upper_left, from_up = left - upper_left;
        const Lanes distance_left = from_left < 0 ? -from_left : from_left;
        const Lanes distance_up = from_up < 0 ? -from_up : from_up;
        const Lanes sum = from_left + from_up;
        const Lanes distance_upper_left = sum < 0 ? -sum : sum;
        const Lanes take_left = (distance_left <= distance_up) & (distance_left <= distance_upper_left);
        const Lanes take_up = distance_up <= distance_upper_left;
        const Lanes predictor = take_left ? left : (take_up ? up : upper_left);
        left = (load<Pixel>(row + i) + predictor) & 0xFF;
        store<Pixel>(row + i, left);
        upper_left = up;
    }
}

template <unsigned Pixel>
void unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t length)
{
    switch (filter)
    {
    case 0:
        return;
    case 1:
        return unfilter_sub<Pixel>(row, length);
    case 2:
        return unfilter_up(row, above, length);
    case 3:
        return unfilter_average<Pixel>(row, above, length);
    case 4:
        return unfilter_paeth<Pixel>(row, above, length);
    default:
        fail("bad adaptive filter value");
    }
}

void unfilter_row(unsigned pixel_bytes, std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above,
                  std::size_t length)
{
    switch (pixel_bytes)
    {
    case 3:
        return unfilter<3>(filter, row, above, length);
    case 4:
        return unfilter<4>(filter, row, above, length);
    case 6:
        return unfilter<6>(filter, row, above, length);
    default:
        return unfilter<8>(filter, row, above, length);
    }
}

// ---- Adler-32 ----

constexpr std::uint32_t adler_base = 65521;
// The most bytes summed before the sums are reduced, 32 at a time (zlib's NMAX, 5552, rounded down).
constexpr std::size_t adler_block = 5536;

__attribute__((target("avx2"))) std::uint64_t lanes_sum(__m256i lanes)
{
    alignas(32) std::uint32_t values[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(values), lanes);
    std::uint64_t sum = 0;
    for (const std::uint32_t value : values)
        sum += value;
    return sum;
}

__attribute__((target("avx2"))) std::uint32_t adler32_wide(std::uint32_t adler, const std::uint8_t* data,
                                                           std::size_t length)
{
    std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (length >= 32)
    {
        const std::size_t block = std::min(length, adler_block) & ~std::size_t(31);
        // Per lane: the bytes' sum, the sum of those sums before each 32 bytes, and the bytes weighted by
        // their distance from the end of their 32 bytes.
        __m256i byte_sums = zero, earlier_sums = zero, weighted = zero;
        for (std::size_t at = 0; at < block; at += 32)
        {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
            earlier_sums = _mm256_add_epi32(earlier_sums, byte_sums);
            byte_sums = _mm256_add_epi32(byte_sums, _mm256_sad_epu8(bytes, zero));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
        }
        s2 = (s2 + s1 * block + 32 * lanes_sum(earlier_sums) + lanes_sum(weighted)) % adler_base;
        s1 = (s1 + lanes_sum(byte_sums)) % adler_base;
        data += block;
        length -= block;
    }
    for (std::size_t i = 0; i < length; ++i)
    {
        s1 += data[i];
        s2 += s1;
    }
    return static_cast<std::uint32_t>((s2 % adler_base) << 16 | (s1 % adler_base));
}

bool has_avx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

} // namespace

std::uint32_t PNGImageData::adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length)
{
    if (has_avx2())
        return adler32_wide(adler, data, length);
    // zlib's own, in pieces its length type holds.
    uLong value = adler;
    while (length != 0)
    {
        const std::size_t piece = std::min<std::size_t>(length, std::size_t(1) << 30);
        value = ::adler32(value, data, static_cast<uInt>(piece));
        data += piece;
        length -= piece;
    }
    return static_cast<std::uint32_t>(value);
}

PNGImageData::PNGImageData(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned depth)
    : m_width(width), m_height(height), m_pixel_bytes(channels * depth / 8), m_depth(depth)
{
}

void PNGImageData::decode(const Read& read, const View& view, std::uint32_t first_length, const Row& row) const
{
    ImageDataChunks chunks(read, view, first_length);
    ImageDataStream stream(chunks);
    stream.read_header();
    const std::size_t row_bytes = std::size_t(m_width) * m_pixel_bytes;
    const std::size_t stored_bytes = row_bytes + 1; // with the filter type before the row
    const std::size_t batch_rows =
        std::max<std::size_t>(1, std::min<std::size_t>(batch_bytes / stored_bytes, m_height));
    std::vector<std::uint8_t> batch(batch_rows * stored_bytes);
    // The last row of the batch before, unfiltered, for the first row of the next.
    std::vector<std::uint8_t> above(stored_bytes, 0);
    // Hands on a row of the batch, which no row after it needs any more.
    const auto hand_on = [&](std::size_t r, std::uint32_t y) {
        std::uint8_t* pixels = batch.data() + r * stored_bytes + 1;
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (m_depth == 16)
            for (std::size_t i = 0; i < row_bytes; i += 2)
                std::swap(pixels[i], pixels[i + 1]);
#endif
        row(pixels, y + static_cast<std::uint32_t>(r));
    };
    for (std::uint32_t y = 0; y < m_height;)
    {
        const std::size_t rows = std::min<std::size_t>(batch_rows, m_height - y);
        // The rows before damage are handed on, as a reader a row at a time would have.
        std::size_t complete = rows;
        std::exception_ptr failure;
        try
        {
            stream.inflate_into(batch.data(), rows * stored_bytes);
        }
        catch (const PNGError&)
        {
            failure = std::current_exception();
            complete = stream.produced() / stored_bytes;
        }
        // A row is handed on once the row after it is unfiltered; a row that cannot be is the first damage.
        for (std::size_t r = 0; r < complete; ++r)
        {
            std::uint8_t* stored = batch.data() + r * stored_bytes;
            const std::uint8_t* stored_above = r == 0 ? above.data() : stored - stored_bytes;
            try
            {
                unfilter_row(m_pixel_bytes, stored[0], stored + 1, stored_above + 1, row_bytes);
            }
            catch (const PNGError&)
            {
                failure = std::current_exception();
                complete = r;
                break;
            }
            if (r != 0)
                hand_on(r - 1, y);
        }
        if (complete != 0)
        {
            std::memcpy(above.data(), batch.data() + (complete - 1) * stored_bytes, stored_bytes);
            hand_on(complete - 1, y);
        }
        if (failure)
            std::rethrow_exception(failure);
        y += static_cast<std::uint32_t>(rows);
    }
    stream.finish();
    chunks.skip_rest();
    read_closing_chunks(read, chunks.following());
}

} // namespace Zelk::Graphics
