// The blur engine of the blur-type components. The component renders its "Source" into a tiled colour cache
// (or reads a raster source directly), blurs it in two separable passes (along a direction, then at right
// angles to it) into callback caches filled cell by cell on demand, and answers each sample by reading the final
// cache: one pixel on a pixel centre, else a bilinear or (for consumers that take derivatives) a cubic B-spline
// mix. Three generations of the engine exist side by side so that stored filters render as they did:
//   1  blurred colours clamped to [0, 1]; the source read clamped in the pass-through case;
//   2  high dynamic range results (the B-spline mix clamps alpha only);
//   3  as 2, with the result centred on the source pixel whatever the source cache's antialiasing.
// The input cache settings (how the source cache renders the source) are stored in the "Source" item; their
// reader and writer are shared with the bitmap cache component.
#pragma once

#include "PVNLibComponents/Blurs/BlurImplementation.h"
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/ColorBitmapCache.h"
#include "PVNLib/Property.h"

#include "Zelk_Core/Object.h"

#include <cstdint>

namespace PVNLib
{

class BlurBase : public FrameCore<Map>
{
public:
    // Bounds of the stored input cache settings: a larger supersampling grid or resolution would make the
    // source cache allocate without limit.
    static constexpr uint32_t MAX_ANTIALIASING = 8;
    static constexpr double MAX_RESOLUTION = 16.0;

    static InputCacheSettings default_input_cache_settings() { return {false, 0, 0.0, 1.0}; }
    // Equal when the flags and the grid are equal and the reals differ by less than 2^-52.
    static bool are_equal(const InputCacheSettings& a, const InputCacheSettings& b);
    // ArgumentError "Invalid input cache settings: ..." for a value out of its range (not finite, antialiasing
    // above 8, jittering outside [0, 1], resolution not in (0, 16]).
    static void check_input_cache_settings(const InputCacheSettings& settings);
    // The settings of the "InputCacheSettings" child of the given input item, the defaults without one;
    // checked as above.
    static InputCacheSettings read_input_cache_settings(const Serialization::DataItem& item);
    // Writes the settings as the "InputCacheSettings" child of the given input item; nothing for the defaults.
    static void write_input_cache_settings(Serialization::DataItem& item, const InputCacheSettings& settings);
    // Declares the "InputCacheSettings" child with its four parameters in an input's schema item.
    static void add_input_cache_settings_schema(Serialization::Schema& item);
    // The rendering options of a source cache for the settings.
    static RenderDraftOptions to_rendering_options(const InputCacheSettings& settings);

    ~BlurBase() override;

    void release() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void store_defaults(Serialization::DataItem& item) const override;
    void adjust_property(Property& property) override;
    Perks get_own_perks() const override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;
    // Read from the caches unless both passes copy their input; then as the source.
    bool is_bitmap_based() const override;
    bool needs_no_antialiasing() const override;
    // Blurs cannot run inside a loop: loops list them with the components that suppress their value.
    bool is_metadata_suppressor(uint32_t kind) const override { return kind == 1; }

    const InputCacheSettings& get_input_cache_settings() const { return m_settings; }
    const BlurImplementation& get_first_pass() const { return m_first; }
    const BlurImplementation& get_second_pass() const { return m_second; }
    bool has_caches() const { return static_cast<bool>(m_result_cache); }

protected:
    BlurBase(ComponentManager* manager, const ComponentCreateParams& params,
             const ComponentInterfaceDescription& description, int generation);

    // Rebuilds the passes and the caches: radii in sample units, angle in degrees.
    void setup_blur(bool gaussian, double radius_x, double radius_y, double angle);
    // The blurred colour at the record's point; false (with the colour (1, 0, 1, 1)) for a point out of reach.
    bool sample_blurred(SampleRecord& record, SamplingContext& context, uint64_t key);
    // LoopsUnsupportedError inside a loop.
    void refuse_loops() const;

    ColorInput m_source;

private:
    void release_caches(Zelk::DeferredException& deferred);
    void compute_cell_sizes(int32_t d, const double (&radius)[2], BitmapCache::Size& a, BitmapCache::Size& b) const;
    void read_pixel(double (&color)[4], int32_t x, int32_t y) const;

    int m_generation;
    double m_tolerance = 0.0;
    int32_t m_sample_offset[2] = {0, 0};
    BlurImplementation m_first;
    BlurImplementation m_second;
    double m_transform_a = 0.0;
    double m_transform_b = 1.0;
    InputCacheSettings m_settings = default_input_cache_settings();
    Zelk::SharedObjectRef<ColorBitmapCache> m_source_cache;
    Zelk::SharedObjectRef<ColorBitmapCache> m_intermediate_cache;
    Zelk::SharedObjectRef<ColorBitmapCache> m_result_cache;
};

// The registered frame of a class on the blur engine: the class's inputs, and the "InputCacheSettings" item
// inside "Source" in its component and defaults schemas.
template <class T>
class BlurFrame : public FrameRegistration<T, BlurBase>
{
public:
    static void create_component_schema(Serialization::Schema& item)
    {
        FrameRegistration<T, BlurBase>::create_component_schema(item);
        BlurBase::add_input_cache_settings_schema(item.get_item(L"Source"));
    }
    static void create_defaults_schema(Serialization::Schema& item)
    {
        FrameRegistration<T, BlurBase>::create_defaults_schema(item);
        BlurBase::add_input_cache_settings_schema(item.get_item(L"Source"));
    }

protected:
    BlurFrame(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : FrameRegistration<T, BlurBase>(manager, params, T::get_class_interface_description(), generation)
    {
    }
};

} // namespace PVNLib
