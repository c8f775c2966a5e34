/*
 * Sorts the channels of interleaved pixels into equal-width bins over 0..1 and answers at which
 * level a given fraction of the samples is reached. The channel format chosen at construction
 * fixes the bin width, the number of bins and the sample type the pixels are read as. The three
 * public add methods differ only in pixel layout and all end in add_pixels, which loads the totals
 * into locals and writes them back at the end. Level queries walk the bins from one end, and save
 * writes the layout that the stream constructor reads.
 */
#include "PVNLib/Imaging/Histogram.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Pixel.h"
#include "Zelk_IO/Stream.h"

#include <cmath>
#include <cstring>

namespace PVNLib
{

namespace
{

// Formats 3, 4 and 5 share this width. Float and double samples can lie closer together than one
// bin, so different values may be counted in the same bin.
constexpr double half_bin_width = 1.0 / 65504.0;

template <class Channel>
double normalise(Channel raw, std::int32_t format)
{
    switch (format)
    {
    case 0:
        return static_cast<double>(raw) * (1.0 / 255.0);
    case 1:
        return static_cast<double>(raw) * 0.000030517578125;
    case 2:
        return static_cast<double>(raw) * (1.0 / 65535.0);
    // Formats 4 and 5 come through here unscaled, because their samples are already on the 0..1
    // scale. Format 3 does not come here: add_pixels sends it through read_half.
    default:
        return static_cast<double>(raw);
    }
}

inline double read_half(const Zelk::Graphics::half& value)
{
    return static_cast<double>(static_cast<float>(value));
}

// Sums the bins in the given direction; the first bin whose running sum exceeds the threshold gives the level.
double find_level(const std::vector<double>& bins, double threshold, bool upwards, double bin_width, double none)
{
    double sum = 0;
    const std::size_t n = bins.size();
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::size_t i = upwards ? k : n - 1 - k;
        sum += bins[i];
        // The comparison is strict, so a threshold of 0 skips empty bins and stops at the first
        // one holding a sample. With bins {2, 0, 5, 3} and threshold 2, going upwards the sums are
        // 2, 2, 7, which gives index 2; going downwards the first sum, 3, already gives index 3.
        // The level returned is the lower edge of that bin.
        if (sum > threshold)
            return static_cast<double>(i) * bin_width;
    }
    // Reached when the sum never passes the threshold, as with an empty histogram, where 0 > 0
    // fails for each bin.
    return none;
}

} // namespace

double Histogram::get_bin_width(std::int32_t channel_format)
{
    switch (channel_format)
    {
    case 0:
        return 0.00392156862745098;
    case 1:
        return 0.000030517578125;
    case 2:
        return 1.0 / 65535.0;
    case 3:
    case 4:
    case 5:
        return half_bin_width;
    default:
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected histogram channel format %i.", channel_format));
    }
}

std::size_t Histogram::get_bin_count(std::int32_t channel_format)
{
    // The extra bin receives a value of exactly 1, whose index is 1 / width. For format 1, 1 /
    // width is 32768, so there are 32769 bins and raw value 32768 falls into the last one, index
    // 32768. Without it that sample would be written past the end of the vector.
    return static_cast<std::size_t>(std::ceil(1.0 / get_bin_width(channel_format))) + 1;
}

std::uint64_t Histogram::get_stream_size(std::int32_t channel_format)
{
    // Four arrays of 8-byte doubles take 32 bytes per bin. Format 1 gives 60 + 32 * 32769 =
    // 1048668 bytes.
    return HEADER_SIZE + 32u * static_cast<std::uint64_t>(get_bin_count(channel_format));
}

Histogram::Histogram(std::int32_t channel_format) : m_format(channel_format), m_bin_width(get_bin_width(channel_format))
{
    const std::size_t n = get_bin_count(channel_format);
    m_red.assign(n, 0.0);
    m_green.assign(n, 0.0);
    m_blue.assign(n, 0.0);
    m_gray.assign(n, 0.0);
}

// Reads what save writes: a 60-byte header made of the 4-byte format and seven doubles, then the
// red, green, blue and gray bins. The number of bins is not stored; it follows from the format, so
// a change to a bin width also changes how existing streams are read.
Histogram::Histogram(Zelk::IO::Stream& stream, bool swap)
{
    std::uint8_t header[HEADER_SIZE];
    stream.read(HEADER_SIZE, header);
    // The header has to be swapped before the format is taken from it. The doubles start at
    // offsets 4, 12 and so on up to 52, right behind the 4-byte format.
    if (swap)
    {
        Zelk::swap_4_bytes(header);
        for (std::size_t offset = 4; offset < HEADER_SIZE; offset += 8)
            Zelk::swap_8_bytes(header + offset);
    }
    std::int32_t format;
    double values[7];
    std::memcpy(&format, header, 4);
    // Copied with memcpy because the doubles begin at offset 4 of a byte array, which need not be
    // aligned for a double.
    std::memcpy(values, header + 4, sizeof(values));
    // Throws for a format outside 0..5, so no array is sized or read from an invalid header.
    const double bin_width = get_bin_width(format);
    const std::size_t n = get_bin_count(format);
    std::vector<double> arrays[4];
    for (auto& array : arrays)
    {
        array.resize(n);
        stream.read(n * sizeof(double), array.data());
        if (swap)
            for (double& value : array)
                Zelk::swap_8_bytes(&value);
    }
    m_format = format;
    m_bin_width = bin_width;
    m_red_count = values[0];
    m_green_count = values[1];
    m_blue_count = values[2];
    m_gray_count = values[3];
    m_red_mean = values[4];
    m_green_mean = values[5];
    m_blue_mean = values[6];
    m_red = std::move(arrays[0]);
    m_green = std::move(arrays[1]);
    m_blue = std::move(arrays[2]);
    m_gray = std::move(arrays[3]);
}

namespace
{

// The normalised value, whether it is counted and the bin of each 8-bit raw value, worked out once by the same
// operations as a sample of any other format: raw × (1/255), v ≤ 1, then trunc(v / w).
struct EightBitLevels
{
    double value[256];
    bool counted[256];
    std::size_t bin[256];

    EightBitLevels()
    {
        const double width = Histogram::get_bin_width(0);
        for (int raw = 0; raw < 256; ++raw)
        {
            value[raw] = normalise(static_cast<std::uint8_t>(raw), 0);
            counted[raw] = value[raw] <= 1;
            bin[raw] = static_cast<std::size_t>(value[raw] / width);
        }
    }
};

const EightBitLevels& eight_bit_levels()
{
    // Built on the first call and shared by every histogram afterwards; the language makes the
    // initialisation of a local static run once even if several threads arrive together.
    static const EightBitLevels levels;
    return levels;
}

// One channel's running state, kept in registers over a run of pixels: stores into the bins could otherwise
// alias the mean and the count, and every sample would wait for them to be written and read back.
struct ChannelSums
{
    double mean;
    double count;
    double* bins;

    void add(double v, std::size_t bin)
    {
        // The mean must be updated while count still holds the number of earlier samples. With
        // mean 0.5 and count 1, adding 1 gives (0.5 * 1 + 1) / 2 = 0.75. For the first sample
        // count is 0 and the mean becomes v itself.
        mean = (mean * count + v) / (count + 1);
        bins[bin] += 1;
        count += 1;
    }
};

} // namespace

template <class Channel>
void Histogram::add_pixels(const void* pixels, std::size_t count, int red_index, int stride)
{
    // The same operations in the same order per channel as adding each sample alone (Algorithm 1), so the
    // counts, bins and means are the same to the bit.
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    // The members keep their old values until the loop is done, so two calls on the same histogram
    // must not overlap: the later write-back would replace the counts and means of the other.
    ChannelSums red{m_red_mean, m_red_count, m_red.data()};
    ChannelSums green{m_green_mean, m_green_count, m_green.data()};
    ChannelSums blue{m_blue_mean, m_blue_count, m_blue.data()};
    double gray_count = m_gray_count;
    double* const gray = m_gray.data();
    const double width = m_bin_width;
    const std::int32_t format = m_format;
    const bool upper_only = format <= 2;
    const EightBitLevels* const levels = std::is_same_v<Channel, std::uint8_t> ? &eight_bit_levels() : nullptr;
    ChannelSums* const sums[3] = {&red, &green, &blue};
    for (std::size_t i = 0; i < count; ++i, bytes += stride * sizeof(Channel))
    {
        Channel c[3];
        // Takes three neighbouring channels starting at red_index, so alpha may stand before or
        // after them but not between. red_index and stride count channels, not bytes, and memcpy
        // lets the pixels start at any address.
        std::memcpy(c, bytes + red_index * sizeof(Channel), sizeof(c));
        double v[3];
        for (int k = 0; k < 3; ++k)
        {
            if constexpr (std::is_same_v<Channel, std::uint8_t>)
            {
                v[k] = levels->value[c[k]];
                if (levels->counted[c[k]])
                    sums[k]->add(v[k], levels->bin[c[k]]);
                continue;
            }
            else if constexpr (std::is_same_v<Channel, Zelk::Graphics::half>)
                v[k] = read_half(c[k]);
            else
                v[k] = normalise(c[k], format);
            // Integer samples are unsigned and need only the upper bound; format 1 can exceed it,
            // as raw 40000 becomes about 1.22. Half, float and double samples can be negative or
            // NaN, and NaN fails both comparisons. This test must come before the bin index is
            // computed, since an out-of-range value would index outside the bins.
            const bool counted = upper_only ? v[k] <= 1 : (v[k] >= 0 && v[k] <= 1);
            if (counted)
                sums[k]->add(v[k], static_cast<std::size_t>(v[k] / width));
        }
        // Mixed from all three values, including those just left out of their own channel. Red 1.2
        // with green and blue 0.5 is not counted in red, yet gives a gray of about 0.709, which is
        // counted. So the gray count can differ from the channel counts. No mean is kept for gray.
        const double y = 0.298839 * v[0] + 0.586811 * v[1] + 0.11435 * v[2];
        if (y >= 0 && y <= 1)
        {
            gray[static_cast<std::size_t>(y / width)] += 1;
            gray_count += 1;
        }
    }
    m_red_mean = red.mean;
    m_red_count = red.count;
    m_green_mean = green.mean;
    m_green_count = green.count;
    m_blue_mean = blue.mean;
    m_blue_count = blue.count;
    m_gray_count = gray_count;
}

namespace
{

template <class Function>
void dispatch_format(std::int32_t format, Function&& function)
{
    switch (format)
    {
    case 0:
        // The argument carries only its type; callers use decltype on it to pick the add_pixels
        // instantiation. Formats 1 and 2 share the 16-bit type and are told apart later by the
        // scale in normalise.
        function(std::uint8_t{});
        break;
    case 1:
    case 2:
        function(std::uint16_t{});
        break;
    case 3:
        function(Zelk::Graphics::half{});
        break;
    case 4:
        function(float{});
        break;
    // Only format 5 gets here, because both constructors call get_bin_width, which throws for
    // numbers outside 0..5.
    default:
        function(double{});
        break;
    }
}

} // namespace

void Histogram::add_rgb_pixels(const void* pixels, std::size_t count)
{
    dispatch_format(m_format, [&](auto sample) { add_pixels<decltype(sample)>(pixels, count, 0, 3); });
}

void Histogram::add_rgba_pixels(const void* pixels, std::size_t count)
{
    dispatch_format(m_format, [&](auto sample) { add_pixels<decltype(sample)>(pixels, count, 0, 4); });
}

void Histogram::add_argb_pixels(const void* pixels, std::size_t count)
{
    dispatch_format(m_format, [&](auto sample) { add_pixels<decltype(sample)>(pixels, count, 1, 4); });
}

void Histogram::get_low_rgb_levels(double fraction, double& red, double& green, double& blue) const
{
    // Each channel against its own sample count: out-of-range samples are counted per channel.
    red = find_level(m_red, fraction * m_red_count, true, m_bin_width, 0);
    green = find_level(m_green, fraction * m_green_count, true, m_bin_width, 0);
    blue = find_level(m_blue, fraction * m_blue_count, true, m_bin_width, 0);
}

void Histogram::get_high_rgb_levels(double fraction, double& red, double& green, double& blue) const
{
    // Lower edge of the last bin, returned when the walk from the top never passes the threshold,
    // so an empty histogram reports the top of the scale here and 0 from get_low_rgb_levels.
    const double last = static_cast<double>(m_red.size() - 1) * m_bin_width;
    red = find_level(m_red, fraction * m_red_count, false, m_bin_width, last);
    green = find_level(m_green, fraction * m_green_count, false, m_bin_width, last);
    blue = find_level(m_blue, fraction * m_blue_count, false, m_bin_width, last);
}

double Histogram::get_low_gray_level(double fraction) const
{
    return find_level(m_gray, fraction * m_gray_count, true, m_bin_width, 0);
}

double Histogram::get_high_gray_level(double fraction) const
{
    return find_level(m_gray, fraction * m_gray_count, false, m_bin_width,
                      static_cast<double>(m_gray.size() - 1) * m_bin_width);
}

// The source and line the buffer check names in its message, the same in every build.
constexpr unsigned SAVE_CHECK_LINE = 199;

void Histogram::save(Zelk::IO::Stream& stream) const
{
    // The same formula as get_bin_count, applied to the stored width. A reader derives the array
    // lengths from the format alone, so arrays of another length would shift everything read after
    // them.
    const std::size_t size = static_cast<std::size_t>(std::ceil(1.0 / m_bin_width)) + 1;
    if (!(size == m_red.size() && size == m_green.size() && size == m_blue.size() && size == m_gray.size()))
        Zelk::Helpers::raise_check_failed(
            "size == m_red.size() && size == m_green.size() && size == m_blue.size() && size == m_gray.size()",
            L"incompatible histogram buffer size", "save", "PVN/Source/PVNLib/Histogram", SAVE_CHECK_LINE);
    std::uint8_t header[HEADER_SIZE];
    // The order must match the indices 0 to 6 used by the stream constructor. Values are written
    // in the byte order of the running machine; a reader with the other order passes swap.
    const double values[7] = {m_red_count, m_green_count, m_blue_count, m_gray_count,
                              m_red_mean,  m_green_mean,  m_blue_mean};
    std::memcpy(header, &m_format, 4);
    std::memcpy(header + 4, values, sizeof(values));
    stream.write(HEADER_SIZE, header);
    for (const auto* array : {&m_red, &m_green, &m_blue, &m_gray})
        stream.write(array->size() * sizeof(double), array->data());
}

} // namespace PVNLib
