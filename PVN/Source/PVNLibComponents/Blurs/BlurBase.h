// The blur engine of the blur-type components. The component renders its "Source" into a tiled colour cache
// (or reads a raster source directly), blurs it in two separable passes (along a direction, then at right
// angles to it) into callback caches filled cell by cell on demand, and answers each sample by reading the final
// cache: one pixel on a pixel centre, else a bilinear or (for consumers that take derivatives) a cubic B-spline
// mix. Three generations of the engine exist side by side so that stored filters render as they did:
//   1  blurred colours clamped to [0, 1]; the source read clamped in the pass-through case;
//   2  high dynamic range results (the B-spline mix clamps alpha only);
//   3  as 2, with the result centred on the source pixel whatever the source cache's antialiasing.
#pragma once

#include "PVNLibComponents/Blurs/BlurImplementation.h"
#include "PVNLibComponents/Blurs/InputCacheBase.h"

#include <cstdint>

namespace PVNLib
{

class BlurBase : public InputCacheBase
{
public:
    ~BlurBase() override;

    // Read from the caches unless both passes copy their input; then as the source.
    bool is_bitmap_based() const override;

    const BlurImplementation& get_first_pass() const { return m_first; }
    const BlurImplementation& get_second_pass() const { return m_second; }

protected:
    BlurBase(ComponentManager* manager, const ComponentCreateParams& params,
             const ComponentInterfaceDescription& description, int generation);

    // Rebuilds the passes and the caches: radii in sample units, angle in degrees.
    void setup_blur(bool gaussian, double radius_x, double radius_y, double angle);
    // The blurred colour at the record's point; false (with the colour (1, 0, 1, 1)) for a point out of reach.
    bool sample_blurred(SampleRecord& record, SamplingContext& context, uint64_t key);
    // The row path of sample_blurred; false when the source is read at the points and answers single samples
    // only.
    bool sample_blurred_span(double* rgba, int32_t count, double x, double dx, double y, SamplingContext& context,
                             uint64_t key);
    // The row path of a component that combines the blurred colour with Source's at each point (Sharpen, High
    // Pass): Source's span is read once, then at each point of the run combine(record, read_source) runs on a
    // record holding the blurred colour, read_source(record, hdr) standing for Source's reading step; a point
    // out of reach keeps the invalid colour, as sample_blurred leaves it. False when Source answers single
    // samples only.
    template <class Combine>
    bool combine_blurred_span(double* rgba, int32_t count, double x, double dx, double y, SamplingContext& context,
                              uint64_t key, const Combine& combine)
    {
        if (!m_source.sample_span(rgba, count, x, dx, y, context, key, true))
            return false;
        for (double* pixel = rgba; pixel != rgba + 4 * std::ptrdiff_t(count); pixel += 4, x += dx)
        {
            SampleRecord record;
            record.x = x;
            record.y = y;
            if (sample_blurred(record, context, key))
                combine(record,
                        [this, pixel](SampleRecord& at, bool hdr) { m_source.read_span_point(at, pixel, hdr); });
            pixel[0] = record.red;
            pixel[1] = record.green;
            pixel[2] = record.blue;
            pixel[3] = record.alpha;
        }
        return true;
    }

private:
    void clear_inputs() override;
    void compute_cell_sizes(int32_t d, const double (&radius)[2], BitmapCache::Size& a, BitmapCache::Size& b) const;
    void read_pixel(double (&color)[4], int32_t x, int32_t y) const;
    // The result pixel that sample_blurred reads alone at the point (x, y), when the point falls on a pixel
    // centre (within the tolerance) and is within reach.
    bool centre_pixel(double x, double y, int32_t& column, int32_t& row) const;
    // How many of the points (from + m * step, y), m = 0 .. limit - 1, fall one after the other on the result
    // pixels (column + m * step_column, row + m * step_row) by centre_pixel: two points at a time where SSE2 is
    // there (for a render that is not seamless), by the same operations on the same values.
    int32_t count_centre_run(double from, double step, int32_t limit, double y, int32_t column, int32_t row,
                             int32_t step_column, int32_t step_row) const;
    // Bounds the memory of the caches to the rows in flight of a picture of `width` x `height` output pixels.
    void keep_rows_in_flight(int32_t width, int32_t height, int32_t first_margin, int32_t second_margin,
                             double source_scale_x, double source_scale_y);

    int m_generation;
    double m_tolerance = 0.0;
    int32_t m_sample_offset[2] = {0, 0};
    BlurImplementation m_first;
    BlurImplementation m_second;
    double m_transform_a = 0.0;
    double m_transform_b = 1.0;
};

// The registered frame of a class on the blur engine.
template <class T>
using BlurFrame = InputCacheFrame<T, BlurBase>;

// The frame of a class whose output is the blur itself (Blur, Motion Blur): with a "Radius" of 0 the source is
// read at the sample point (perks 1), otherwise only through the blurred bitmap (perks 2).
template <class T>
class PlainBlurFrame : public BlurFrame<T>
{
public:
    void prepare(Renderer& renderer) override
    {
        BlurFrame<T>::prepare(renderer);
        if (this->is_changed())
            this->m_source.point->set_perks(this->input(L"Radius").get_real_value() == 0.0 ? POINT_PERK_FORWARDS_KEYS
                                                                                           : POINT_PERK_OWN_KEY);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* /*states*/,
                        uint64_t key) override
    {
        this->refuse_loops();
        this->sample_blurred(record, context, key);
    }

    bool compute_span(double* rgba, int32_t count, double x, double dx, double y, SamplingContext& context,
                      uint64_t key) override
    {
        this->refuse_loops();
        return this->sample_blurred_span(rgba, count, x, dx, y, context, key);
    }

protected:
    using BlurFrame<T>::BlurFrame;
};

} // namespace PVNLib
