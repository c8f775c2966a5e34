/*
 * Converts rows between the host's samples and RGBA, and adds host rows to a histogram as RGB. The
 * public methods choose the sample type by depth, and the templates then choose the path by model:
 * 0 is copied, 1 is CMYK and 2 is Lab. With a suite, colours go through convert as groups of four
 * components, so three-component colours are moved by one place around the call. Without one,
 * 8-bit colours go singly through the callback, and other depths raise a StateError. The histogram
 * path keeps its converted row in m_row, which the next call overwrites.
 */
#include "Plugin/HostColorConverter.h"

#include "PVNLib/Imaging/Histogram.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstring>
#include <type_traits>

namespace PVN_Plugin
{

using FilterHost::ColorSpace;
using Zelk::Strings::format;

namespace
{

// The opaque alpha of a sample type: 8 bits, the host's 16-bit scale, floats.
template <class Sample>
constexpr Sample opaque()
{
    // Full opacity at 16 bits is 32768, not 65535; a type that is neither of the two integers
    // takes the float value.
    if constexpr (std::is_same_v<Sample, std::uint8_t>)
        return 255;
    else if constexpr (std::is_same_v<Sample, std::uint16_t>)
        return 32768;
    else
        return 1.0f;
}

} // namespace

// Only model 1 has four samples per pixel. The suite is kept as a pointer, so it has to outlive
// the converter.
HostColorConverter::HostColorConverter(std::int32_t model, std::int32_t depth, const FilterHost::ColorSpaceSuite* suite,
                                       FilterHost::ColorServicesProc services)
    : m_model(model), m_depth(depth), m_host_samples(model == 1 ? 4 : 3), m_suite(suite), m_services(services)
{
}

ColorSpace HostColorConverter::get_space() const
{
    // A model other than 1 and 2 counts as RGB; the callers here ask only after they have handled
    // model 0.
    return m_model == 1 ? FilterHost::space_cmyk : m_model == 2 ? FilterHost::space_lab : FilterHost::space_rgb;
}

// Converts `count` colours in place; `colors` holds four samples for each, laid out as the suite
// expects them.
template <class Sample>
void HostColorConverter::convert(ColorSpace from, ColorSpace to, Sample* colors, std::int32_t count)
{
    std::int32_t error = 0;
    // The choice is made at compile time because the suite has a separate procedure and colour
    // type for each integer depth. The float version consists of the throw alone, yet it must
    // exist since the row methods are also instantiated for floats.
    if constexpr (std::is_same_v<Sample, std::uint8_t>)
    {
        if (m_suite == nullptr || m_suite->Convert8 == nullptr)
            throw Zelk::StateError(L"The host's colour-space suite cannot convert 8-bit colours.");
        error = m_suite->Convert8(from, to, reinterpret_cast<FilterHost::Color8*>(colors),
                                  static_cast<std::int16_t>(count));
    }
    else if constexpr (std::is_same_v<Sample, std::uint16_t>)
    {
        if (m_suite == nullptr || m_suite->Convert16 == nullptr)
            throw Zelk::StateError(L"The host's colour-space suite cannot convert 16-bit colours.");
        error = m_suite->Convert16(from, to, reinterpret_cast<FilterHost::Color16*>(colors),
                                   static_cast<std::int16_t>(count));
    }
    else
        throw Zelk::StateError(L"The host converts no 32-bit colours.");
    if (error != 0)
        throw Zelk::RuntimeError(format(L"The host's colour conversion failed (error %i).", error));
}

// All input samples are copied into the record before the call, and the host's answer is read from
// the same components afterwards. With RGB as the target only three samples are written, so an
// alpha beside them stays as it was.
void HostColorConverter::convert_with_services(ColorSpace from, ColorSpace to, const std::uint8_t* in,
                                               std::uint8_t* out)
{
    if (m_services == nullptr)
        throw Zelk::StateError(L"The host has no colour services.");
    FilterHost::ColorServicesInfo info;
    info.infoSize = sizeof(FilterHost::ColorServicesInfo);
    info.selector = FilterHost::color_services_convert;
    info.sourceSpace = from;
    info.resultSpace = to;
    const int in_count = from == FilterHost::space_cmyk ? 4 : 3;
    for (int k = 0; k < in_count; ++k)
        info.colorComponents[k] = in[k];
    m_services(&info);
    const int out_count = to == FilterHost::space_cmyk ? 4 : 3;
    // The components are 16 bits wide, so the low byte is taken back as the 8-bit sample.
    for (int k = 0; k < out_count; ++k)
        out[k] = static_cast<std::uint8_t>(info.colorComponents[k] & 0xFF);
}

template <class Sample>
void HostColorConverter::read_samples(const Sample* host, Sample* rgba, std::int32_t width)
{
    // RGB is tested first because it needs neither the suite nor the callback.
    if (m_model == 0)
    {
        for (std::int32_t i = 0; i < width; ++i)
        {
            rgba[4 * i] = host[3 * i];
            rgba[4 * i + 1] = host[3 * i + 1];
            rgba[4 * i + 2] = host[3 * i + 2];
            rgba[4 * i + 3] = opaque<Sample>();
        }
    }
    else if (m_suite != nullptr && m_model == 2)
    {
        for (std::int32_t i = 0; i < width; ++i)
        {
            // The leading 0 fills the unused component: host samples 10, 20, 30 become {0, 10, 20,
            // 30}, and the result is read from places 1 to 3 again.
            Sample color[4] = {0, host[3 * i], host[3 * i + 1], host[3 * i + 2]};
            convert(FilterHost::space_lab, FilterHost::space_rgb, color, 1);
            rgba[4 * i] = color[1];
            rgba[4 * i + 1] = color[2];
            rgba[4 * i + 2] = color[3];
            rgba[4 * i + 3] = opaque<Sample>();
        }
    }
    else if (m_suite != nullptr)
    {
        // CMYK takes as many bytes as RGBA: the row is converted in place, then the colour moves to the front.
        std::memcpy(rgba, host, static_cast<std::size_t>(width) * 4 * sizeof(Sample));
        convert(FilterHost::space_cmyk, FilterHost::space_rgb, rgba, width);
        for (std::int32_t i = 0; i < width; ++i)
        {
            // The ascending order matters, as each sample is read before its place is overwritten:
            // {0, 10, 20, 30} becomes {10, 20, 30, opaque}.
            rgba[4 * i] = rgba[4 * i + 1];
            rgba[4 * i + 1] = rgba[4 * i + 2];
            rgba[4 * i + 2] = rgba[4 * i + 3];
            rgba[4 * i + 3] = opaque<Sample>();
        }
    }
    else if constexpr (std::is_same_v<Sample, std::uint8_t>)
    {
        // The callback works on bytes, so this branch is compiled for 8-bit samples only; the
        // other types get the throw below.
        for (std::int32_t i = 0; i < width; ++i)
        {
            // The host pointer advances by four samples for CMYK and three for Lab, while the RGBA
            // side always advances by four.
            convert_with_services(get_space(), FilterHost::space_rgb, host + m_host_samples * i, rgba + 4 * i);
            rgba[4 * i + 3] = opaque<Sample>();
        }
    }
    else
        throw Zelk::StateError(L"The host has no colour-space suite.");
}

// Mirrors read_samples branch by branch; the alpha of the RGBA pixels is not used.
template <class Sample>
void HostColorConverter::write_samples(const Sample* rgba, Sample* host, std::int32_t width)
{
    if (m_model == 0)
    {
        for (std::int32_t i = 0; i < width; ++i)
        {
            host[3 * i] = rgba[4 * i];
            host[3 * i + 1] = rgba[4 * i + 1];
            host[3 * i + 2] = rgba[4 * i + 2];
        }
    }
    else if (m_suite != nullptr && m_model == 2)
    {
        for (std::int32_t i = 0; i < width; ++i)
        {
            Sample color[4] = {0, rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
            convert(FilterHost::space_rgb, FilterHost::space_lab, color, 1);
            host[3 * i] = color[1];
            host[3 * i + 1] = color[2];
            host[3 * i + 2] = color[3];
        }
    }
    else if (m_suite != nullptr)
    {
        // A CMYK host row has room for four samples per pixel, so the row itself serves as the
        // conversion buffer and `rgba` stays unchanged.
        for (std::int32_t i = 0; i < width; ++i)
        {
            host[4 * i] = 0;
            host[4 * i + 1] = rgba[4 * i];
            host[4 * i + 2] = rgba[4 * i + 1];
            host[4 * i + 3] = rgba[4 * i + 2];
        }
        // CMYK fills components 0 to 3, which is already the host's order, so nothing has to be
        // moved afterwards.
        convert(FilterHost::space_rgb, FilterHost::space_cmyk, host, width);
    }
    else if constexpr (std::is_same_v<Sample, std::uint8_t>)
    {
        for (std::int32_t i = 0; i < width; ++i)
            convert_with_services(FilterHost::space_rgb, get_space(), rgba + 4 * i, host + m_host_samples * i);
    }
    else
        throw Zelk::StateError(L"The host has no colour-space suite.");
}

void HostColorConverter::read_row(const void* host, void* rgba, std::int32_t width)
{
    // A depth other than 8 and 16 is read as floats.
    if (m_depth == 8)
        read_samples(static_cast<const std::uint8_t*>(host), static_cast<std::uint8_t*>(rgba), width);
    else if (m_depth == 16)
        read_samples(static_cast<const std::uint16_t*>(host), static_cast<std::uint16_t*>(rgba), width);
    else
        read_samples(static_cast<const float*>(host), static_cast<float*>(rgba), width);
}

void HostColorConverter::write_row(const void* rgba, void* host, std::int32_t width)
{
    // The depth has to describe both buffers, since the untyped pointers carry no sample size of
    // their own.
    if (m_depth == 8)
        write_samples(static_cast<const std::uint8_t*>(rgba), static_cast<std::uint8_t*>(host), width);
    else if (m_depth == 16)
        write_samples(static_cast<const std::uint16_t*>(rgba), static_cast<std::uint16_t*>(host), width);
    else
        write_samples(static_cast<const float*>(rgba), static_cast<float*>(host), width);
}

void HostColorConverter::add_to_histogram(const void* host, std::int32_t width, PVNLib::Histogram& histogram)
{
    const std::size_t pixels = static_cast<std::size_t>(width);
    if (m_model == 0)
    {
        // RGB rows go to the histogram directly, without a copy in m_row.
        histogram.add_rgb_pixels(host, pixels);
        return;
    }
    // The argument serves only to carry the sample type; its value is not used.
    const auto convert_row = [&](auto sample) {
        using Sample = decltype(sample);
        const auto* samples = static_cast<const Sample*>(host);
        // The size is in bytes: 100 pixels of 16 bits need 100 * 4 * 2 = 800. The pointer is taken
        // after the resize because growing may move the buffer.
        m_row.resize(pixels * 4 * sizeof(Sample));
        auto* colors = reinterpret_cast<Sample*>(m_row.data());
        if (m_model == 2)
            for (std::size_t i = 0; i < pixels; ++i)
            {
                // Lab is padded to four components as in read_samples; CMYK below has four already
                // and is copied whole. Working on a copy keeps the host's row intact.
                colors[4 * i] = 0;
                colors[4 * i + 1] = samples[3 * i];
                colors[4 * i + 2] = samples[3 * i + 1];
                colors[4 * i + 3] = samples[3 * i + 2];
            }
        else
            std::memcpy(colors, samples, pixels * 4 * sizeof(Sample));
        convert(get_space(), FilterHost::space_rgb, colors, width);
        // The suite leaves RGB in components 1 to 3, so the row is added in that four-sample
        // layout without moving the colours forward.
        histogram.add_argb_pixels(colors, pixels);
    };
    // Only the integer depths reach the suite; a float row that is not RGB ends in the throw at
    // the end.
    if (m_suite != nullptr && m_depth == 8)
        convert_row(std::uint8_t());
    else if (m_suite != nullptr && m_depth == 16)
        convert_row(std::uint16_t());
    else if (m_depth == 8)
    {
        // The callback path packs three samples per pixel without padding, so 100 pixels take 300
        // bytes, and the row is added as plain RGB.
        const auto* samples = static_cast<const std::uint8_t*>(host);
        m_row.resize(pixels * 3);
        for (std::size_t i = 0; i < pixels; ++i)
            convert_with_services(get_space(), FilterHost::space_rgb, samples + m_host_samples * i, &m_row[3 * i]);
        histogram.add_rgb_pixels(m_row.data(), pixels);
    }
    else
        throw Zelk::StateError(L"The host has no colour-space suite.");
}

} // namespace PVN_Plugin
