// Rows of the host document between its interleaved RGB, CMYK or Lab samples (8, 16 or 32 bits) and the
// application's RGBA pixels, through the host's colour-space suite or, at 8 bits, its colour-services callback.
#pragma once

#include "Plugin/HostInterface.h"

#include <cstdint>
#include <vector>

namespace PVNLib
{
class Histogram;
}

namespace PVN_Plugin
{

class HostColorConverter
{
public:
    // `model` and `depth` as the local application decided them at prepare; the suite (or null) and the
    // callback (or null) as the host gave them. Prepare admits no other combination than those converted here.
    HostColorConverter(std::int32_t model, std::int32_t depth, const FilterHost::ColorSpaceSuite* suite,
                       FilterHost::ColorServicesProc services);

    // Host samples per pixel.
    std::int32_t get_host_samples() const { return m_host_samples; }

    // One host row of `width` pixels into RGBA pixels; alpha becomes opaque.
    void read_row(const void* host, void* rgba, std::int32_t width);
    // Red, green and blue of RGBA pixels into one host row.
    void write_row(const void* rgba, void* host, std::int32_t width);
    // One host row added to the histogram, whose channel format is that of the depth.
    void add_to_histogram(const void* host, std::int32_t width, PVNLib::Histogram& histogram);

private:
    template <class Sample>
    void read_samples(const Sample* host, Sample* rgba, std::int32_t width);
    template <class Sample>
    void write_samples(const Sample* rgba, Sample* host, std::int32_t width);
    template <class Sample>
    void convert(FilterHost::ColorSpace from, FilterHost::ColorSpace to, Sample* colors, std::int32_t count);
    // One 8-bit colour through the callback: three or four samples in, three or four out.
    void convert_with_services(FilterHost::ColorSpace from, FilterHost::ColorSpace to, const std::uint8_t* in,
                               std::uint8_t* out);
    FilterHost::ColorSpace get_space() const;

    std::int32_t m_model;
    std::int32_t m_depth;
    std::int32_t m_host_samples;
    const FilterHost::ColorSpaceSuite* m_suite;
    FilterHost::ColorServicesProc m_services;
    std::vector<std::uint8_t> m_row;
};

} // namespace PVN_Plugin
