// What the neighbourhood components (blurs and percentile filters) share: the "Source" input that they render
// into a tiled colour cache, the input cache settings that say how (edges only, antialiasing, jittering,
// resolution) with their property, storage and schema, and up to three caches bound to each rendering worker.
// The settings reader and writer are shared with the bitmap cache component.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ColorBitmapCache.h"

#include "Zelk_Core/Object.h"

#include <cstdint>

namespace PVNLib
{

class InputCacheBase : public FrameCore<Map>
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
    // The settings a source cache renders with: the given ones, or, for a coarse input (draft rendering, no
    // antialiasing), no edges-only, antialiasing or jittering and a resolution of at most 0.25.
    static InputCacheSettings source_cache_settings(const InputCacheSettings& settings, bool coarse_input);
    // The rendering options of a source cache for the settings.
    static RenderDraftOptions to_rendering_options(const InputCacheSettings& settings);

    ~InputCacheBase() override;

    void release() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void store_defaults(Serialization::DataItem& item) const override;
    void adjust_property(Property& property) override;
    // Every property built for the component passes here: the input's own gets its cache settings link.
    void on_property_created(Property& property) override { adjust_property(property); }
    Perks get_own_perks() const override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;
    bool needs_no_antialiasing() const override;
    // These components cannot run inside a loop: loops list them with the components that suppress their
    // value.
    bool is_metadata_suppressor(uint32_t kind) const override { return kind == 1; }

    const InputCacheSettings& get_input_cache_settings() const { return m_settings; }
    bool has_caches() const { return static_cast<bool>(m_caches[RESULT]); }

protected:
    enum CacheIndex
    {
        RESULT = 0,
        SECOND = 1, // the intermediate pass of a blur, the percentile input of a percentile filter
        SOURCE = 2,
    };

    InputCacheBase(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description);

    // Cell sizes of a source cache and of the result cache it feeds: the result cell starts from the given
    // size, the source cell from the radii in pixels (ceilings limited to 32..512), and per axis one becomes a
    // divisor of the other. They only decide how the work is cut into cells, never the values.
    static void match_cell_sizes(const BitmapCache::Size& result_start, double radius_x, double radius_y,
                                 BitmapCache::Size& source, BitmapCache::Size& result);
    // Releases the caches, the source cache first.
    void release_caches(Zelk::DeferredException& deferred);
    virtual void clear_inputs() = 0;
    // LoopsUnsupportedError inside a loop.
    void refuse_loops() const;
    // The invalid-point colour (1, 0, 1, 1), with the choice 1 merged.
    void mark_invalid(SampleRecord& record) const;

    ColorInput m_source;
    InputCacheSettings m_settings = default_input_cache_settings();
    Zelk::SharedObjectRef<ColorBitmapCache> m_caches[3];
};

// The registered frame of a class on one of these bases: the class's inputs, and the "InputCacheSettings" item
// inside "Source" in its component and defaults schemas. The base's constructor takes the class's interface
// description and the given arguments.
template <class T, class Base>
class InputCacheFrame : public FrameRegistration<T, Base>
{
public:
    static void create_component_schema(Serialization::Schema& item)
    {
        FrameRegistration<T, Base>::create_component_schema(item);
        InputCacheBase::add_input_cache_settings_schema(item.get_item(L"Source"));
    }
    static void create_defaults_schema(Serialization::Schema& item)
    {
        FrameRegistration<T, Base>::create_defaults_schema(item);
        InputCacheBase::add_input_cache_settings_schema(item.get_item(L"Source"));
    }

protected:
    template <class... Arguments>
    InputCacheFrame(ComponentManager* manager, const ComponentCreateParams& params, Arguments... arguments)
        : FrameRegistration<T, Base>(manager, params, T::get_class_interface_description(), arguments...)
    {
    }
};

} // namespace PVNLib
