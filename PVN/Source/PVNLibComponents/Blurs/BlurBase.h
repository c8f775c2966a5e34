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
    // The first generation; BlurBase2 and BlurBase3 name the later ones.
    BlurBase(ComponentManager* manager, const ComponentCreateParams& params,
             const ComponentInterfaceDescription& description, int generation = 1);

    // Rebuilds the passes and the caches: radii in sample units, angle in degrees.
    void setup_blur(bool gaussian, double radius_x, double radius_y, double angle);
    // The blurred colour at the record's point; false (with the colour (1, 0, 1, 1)) for a point out of reach.
    bool sample_blurred(SampleRecord& record, SamplingContext& context, uint64_t key);

private:
    void clear_inputs() override;
    void compute_cell_sizes(int32_t d, const double (&radius)[2], BitmapCache::Size& a, BitmapCache::Size& b) const;
    void read_pixel(double (&color)[4], int32_t x, int32_t y) const;

    int m_generation;
    double m_tolerance = 0.0;
    int32_t m_sample_offset[2] = {0, 0};
    BlurImplementation m_first;
    BlurImplementation m_second;
    double m_transform_a = 0.0;
    double m_transform_b = 1.0;
};

// The registered frame of a class on the blur engine.
template <class T, class Base = BlurBase>
using BlurFrame = InputCacheFrame<T, Base>;

// The frame of a class whose output is the blur itself (Blur, Motion Blur): with a "Radius" of 0 the source is
// read at the sample point (perks 1), otherwise only through the blurred bitmap (perks 2).
template <class T, class Base = BlurBase>
class PlainBlurFrame : public BlurFrame<T, Base>
{
public:
    void prepare(Renderer& renderer) override
    {
        BlurFrame<T, Base>::prepare(renderer);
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

protected:
    using BlurFrame<T, Base>::BlurFrame;
};

} // namespace PVNLib
