// The percentile engine of Median, Minimum, Maximum and Percentile: per output pixel and channel, a percentile
// of the source over a square window (constant, or per pixel from a percentile map). The source (and a
// percentile map) are rendered into tiled caches, result cells are computed whole by the kernels of
// PercentileImplementation, and a sample reads the result cache: one pixel on a pixel centre, else a bilinear or
// cubic B-spline mix. With supersampling the result has twice the resolution and a pixel is the mean of 2 x 2.
#pragma once

#include "PVNLibComponents/Blurs/InputCacheBase.h"
#include "PVNLibComponents/Blurs/PercentileImplementation.h"

namespace PVNLib
{

class PercentileBase : public InputCacheBase
{
public:
    ~PercentileBase() override;

    void prepare(Renderer& renderer) override;
    // Read from the result cache unless the radius is 0 (then as the source); never while supersampling.
    bool is_bitmap_based() const override;

    const PercentileImplementation& get_implementation() const { return m_implementation; }

protected:
    PercentileBase(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description);

    // Rebuilds the caches and picks the kernel; radius in sample units. ArgumentError when the working radius
    // exceeds the kernels' limit.
    void initialize_percentile(const ValueInput* percentile_input, bool high_precision_histogram, bool supersampling,
                               double percentile, double radius);
    void sample_percentile(SampleRecord& record, SamplingContext& context, uint64_t key);

private:
    void clear_inputs() override;
    void read_pixel(double (&color)[4], int32_t x, int32_t y) const;

    double m_tolerance = 0.0;
    int32_t m_margin = 0;
    double m_size = 1.0;
    bool m_supersampling = false;
    PercentileImplementation m_implementation;
};

template <class T>
using PercentileFrame = InputCacheFrame<T, PercentileBase>;

} // namespace PVNLib
