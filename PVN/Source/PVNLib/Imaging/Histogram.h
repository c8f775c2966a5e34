// Per-channel histogram of a source image: red, green, blue and a grey value mixed from them, with sample counts
// and running means, a stream form exchanged with the host plug-in, and level queries.
#pragma once

#include <cstdint>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib
{

class Histogram
{
public:
    // Bytes of the stream form's header; the four bin arrays of doubles follow.
    static constexpr std::uint64_t HEADER_SIZE = 60;

    // ArgumentError "Unexpected histogram channel format %i." for a format outside 0..5.
    static double get_bin_width(std::int32_t channel_format);
    static std::size_t get_bin_count(std::int32_t channel_format);
    // Size of the stream form of a histogram of that format.
    static std::uint64_t get_stream_size(std::int32_t channel_format);

    explicit Histogram(std::int32_t channel_format);
    // Reads the stream form; `swap` when it was written in the other byte order.
    Histogram(Zelk::IO::Stream& stream, bool swap);

    // Pixels interleaved in the histogram's own channel format; alpha is skipped.
    void add_rgb_pixels(const void* pixels, std::size_t count);
    void add_rgba_pixels(const void* pixels, std::size_t count);
    void add_argb_pixels(const void* pixels, std::size_t count);

    // The level below (low) or above (high) which the fraction of each channel's samples lies.
    void get_low_rgb_levels(double fraction, double& red, double& green, double& blue) const;
    void get_high_rgb_levels(double fraction, double& red, double& green, double& blue) const;
    double get_low_gray_level(double fraction) const;
    double get_high_gray_level(double fraction) const;

    void save(Zelk::IO::Stream& stream) const;

    std::int32_t get_format() const { return m_format; }
    double get_red_count() const { return m_red_count; }
    double get_green_count() const { return m_green_count; }
    double get_blue_count() const { return m_blue_count; }
    double get_gray_count() const { return m_gray_count; }
    double get_red_mean() const { return m_red_mean; }
    double get_green_mean() const { return m_green_mean; }
    double get_blue_mean() const { return m_blue_mean; }
    const std::vector<double>& get_red() const { return m_red; }
    const std::vector<double>& get_green() const { return m_green; }
    const std::vector<double>& get_blue() const { return m_blue; }
    const std::vector<double>& get_gray() const { return m_gray; }

private:
    template <class Channel>
    void add_pixels(const void* pixels, std::size_t count, int red_index, int stride);

    std::int32_t m_format = 0;
    double m_bin_width = 0;
    double m_red_count = 0;
    double m_green_count = 0;
    double m_blue_count = 0;
    double m_gray_count = 0;
    double m_red_mean = 0;
    double m_green_mean = 0;
    double m_blue_mean = 0;
    std::vector<double> m_red;
    std::vector<double> m_green;
    std::vector<double> m_blue;
    std::vector<double> m_gray;
};

} // namespace PVNLib
