// The per-channel stores of one pass over one render target: one processor record per (channel, block)
// pair, the store rules of colours, elements and done bits, and the two samplers through which the passes
// sample a map (one channel through sample_export, several through sample_export_multidata). Shared by the
// block processors, the undersampling pass and the supersampling and edge view processors.
#pragma once

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/ExportRenderingMultidata.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SamplingContext.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Graphics/Pixel.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace PVNLib
{

using PixelF64 = Zelk::Graphics::PixelOfFormat<Zelk::Graphics::PixelFormat::RGBA_F64>;
using PixelF32 = Zelk::Graphics::PixelOfFormat<Zelk::Graphics::PixelFormat::RGBA_F32>;

// The surface of a sample point: specular exponent and normal.
struct SurfaceData
{
    double exponent = 0.0;
    double normal_x = 0.0;
    double normal_y = 0.0;
    double normal_z = 1.0;
};

// The surface data travels in a sample record's four further result words as doubles, in the order
// exponent, normal x, normal y, normal z.
inline SurfaceData get_sample_surface(const SampleRecord& record)
{
    SurfaceData surface;
    surface.exponent = std::bit_cast<double>(record.further_results[0]);
    surface.normal_x = std::bit_cast<double>(record.further_results[1]);
    surface.normal_y = std::bit_cast<double>(record.further_results[2]);
    surface.normal_z = std::bit_cast<double>(record.further_results[3]);
    return surface;
}

inline void set_sample_surface(SampleRecord& record, const SurfaceData& surface)
{
    record.further_results[0] = std::bit_cast<uint64_t>(surface.exponent);
    record.further_results[1] = std::bit_cast<uint64_t>(surface.normal_x);
    record.further_results[2] = std::bit_cast<uint64_t>(surface.normal_y);
    record.further_results[3] = std::bit_cast<uint64_t>(surface.normal_z);
}

// Two elements lie on different sides of a discontinuity.
inline bool elements_differ(uint32_t first, uint32_t second)
{
    return first != second;
}

inline bool elements_differ(const EdgeElement& first, const EdgeElement& second)
{
    if (first.checksum != second.checksum)
        return true;
    // The larger exponent; a NaN in either counts as not 0.
    double p = first.exponent > second.exponent ? first.exponent : second.exponent;
    if (std::isnan(first.exponent) || std::isnan(second.exponent))
        p = std::numeric_limits<double>::quiet_NaN();
    if (p == 0.0)
        return false;
    const double d =
        (first.normal_x * second.normal_x + first.normal_y * second.normal_y) + first.normal_z * second.normal_z;
    return d <= 0.0 || std::pow(d, p) <= 0.25;
}

template <class Element>
Element make_element(uint32_t checksum, const SurfaceData& surface, bool surface_independent);

template <>
inline uint32_t make_element<uint32_t>(uint32_t checksum, const SurfaceData&, bool)
{
    return checksum;
}

template <>
inline EdgeElement make_element<EdgeElement>(uint32_t checksum, const SurfaceData& surface, bool surface_independent)
{
    if (surface_independent)
        return EdgeElement{checksum, 0.0, 0.0, 0.0, 1.0};
    return EdgeElement{checksum, surface.exponent, surface.normal_x, surface.normal_y, surface.normal_z};
}

// The bitmap of a block that holds pixels of a format.
template <class Pixel>
struct BlockBitmap;

template <>
struct BlockBitmap<PixelF64>
{
    using type = RenderingBlock::HighPrecisionBitmap;
    static type& of(RenderingBlock& block) { return block.get_high_precision_bitmap(); }
};

template <>
struct BlockBitmap<PixelF32>
{
    using type = RenderingBlock::LowPrecisionBitmap;
    static type& of(RenderingBlock& block) { return block.get_low_precision_bitmap(); }
};

template <class Pixel>
inline void store_color(Pixel* pixel, const double* color)
{
    using Channel = typename Pixel::channel_type;
    pixel->channels[0] = static_cast<Channel>(color[0]);
    pixel->channels[1] = static_cast<Channel>(color[1]);
    pixel->channels[2] = static_cast<Channel>(color[2]);
    pixel->channels[3] = static_cast<Channel>(color[3]);
}

// True when the channel's layout reads none of the kernel channels whose content depends on the surface.
bool is_surface_independent(const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask);

// Fields every processor record has.
template <class Pixel>
struct ProcessorRecordBase
{
    ProcessorRecordBase(ExportChannelsMask mask, RenderingBlock& record_block,
                        const RenderingSettings::ChannelsSettings& settings)
        : channel_index(ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask)), block(&record_block),
          bitmap(&BlockBitmap<Pixel>::of(record_block)), surface_independent(is_surface_independent(settings, mask))
    {
    }

    Pixel* row(int32_t index) const { return bitmap->get_row(index); }

    int32_t channel_index;
    RenderingBlock* block;
    typename BlockBitmap<Pixel>::type* bitmap;
    Pixel* pixel_cursor = nullptr;
    bool surface_independent;
};

template <class Pixel, class Element>
struct SinglePassProcessor : ProcessorRecordBase<Pixel>
{
    SinglePassProcessor(ExportChannelsMask mask, RenderingBlock& block,
                        const RenderingSettings::ChannelsSettings& settings)
        : ProcessorRecordBase<Pixel>(mask, block, settings), progressive_info(block.get_progressive_info<Element>())
    {
    }

    ProgressiveInfo<Element>* progressive_info;
};

template <class Pixel, class Element>
struct UndersamplingProcessor : ProcessorRecordBase<Pixel>
{
    UndersamplingProcessor(ExportChannelsMask mask, RenderingBlock& block,
                           const RenderingSettings::ChannelsSettings& settings)
        : ProcessorRecordBase<Pixel>(mask, block, settings), progressive_info(block.get_progressive_info<Element>())
    {
    }

    ProgressiveInfo<Element>* progressive_info;
    Element* element_cursor = nullptr;
};

template <class Pixel, class Element>
struct FirstPassProcessor : ProcessorRecordBase<Pixel>
{
    FirstPassProcessor(ExportChannelsMask mask, RenderingBlock& block,
                       const RenderingSettings::ChannelsSettings& settings);

    int32_t bitmap_width;
    int32_t bitmap_height;
    DirtyBitmap* dirty_bitmap;
    ProgressiveInfo<Element>* progressive_info;
    std::vector<Element> element_rows;
    Element* row_a;
    Element* row_b;
    Element* above = nullptr;
    Element* current = nullptr;
    Element* left = nullptr;
};

template <class Pixel, class Element>
struct SuperSamplingProcessor : ProcessorRecordBase<Pixel>
{
    SuperSamplingProcessor(ExportChannelsMask mask, RenderingBlock& block,
                           const RenderingSettings::ChannelsSettings& settings, const RenderParams& params,
                           bool edges_only)
        : ProcessorRecordBase<Pixel>(mask, block, settings), accumulator(static_cast<std::size_t>(block.get_width())),
          taken_flags(static_cast<std::size_t>(block.get_width())), sample_weight(params.get_sample_weight()),
          dirty_bitmap(edges_only ? &block.get_dirty_bitmap() : nullptr)
    {
    }

    std::vector<std::array<double, 4>> accumulator;
    uint64_t pixel_counter = 0;
    std::vector<uint8_t> taken_flags;
    std::array<double, 4>* accumulator_cursor = nullptr;
    Pixel* row_start = nullptr;
    double sample_weight;
    DirtyBitmap* dirty_bitmap;
    bool taken = true;
};

template <class Pixel, class Element>
struct EdgeProcessor : ProcessorRecordBase<Pixel>
{
    EdgeProcessor(ExportChannelsMask mask, RenderingBlock& block, const RenderingSettings::ChannelsSettings& settings)
        : ProcessorRecordBase<Pixel>(mask, block, settings)
    {
    }
};

template <class Pixel, class Element>
FirstPassProcessor<Pixel, Element>::FirstPassProcessor(ExportChannelsMask mask, RenderingBlock& block,
                                                       const RenderingSettings::ChannelsSettings& settings)
    : ProcessorRecordBase<Pixel>(mask, block, settings), bitmap_width(this->bitmap->get_width()),
      bitmap_height(this->bitmap->get_height()), dirty_bitmap(&block.get_dirty_bitmap()),
      progressive_info(block.get_progressive_info<Element>())
{
    const DirtyBitmap::Size size{block.get_width(), block.get_height()};
    if (!(size == dirty_bitmap->get_size()))
        Zelk::Helpers::raise_check_failed_at("size == dirty_bitmap.get_size()", L"dirty bitmap size mismatch",
                                             "FirstPassProcessor", RENDERER_CHECK_SOURCE);
    const std::size_t row_size = static_cast<std::size_t>(block.get_width()) + 2;
    element_rows.assign(2 * row_size, Element{});
    row_a = element_rows.data();
    row_b = element_rows.data() + row_size;
}

// One record per (channel, block) pair of a render target, in the target's order.
template <class Target, template <class, class> class Processor, class Pixel, class Element>
class SampleRecipe : public Zelk::Features::NonCopyable
{
public:
    using Record = Processor<Pixel, Element>;

    SampleRecipe(Target& target, const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask /*mask*/)
    {
        m_records.reserve(target.size());
        target.for_each([&](RenderingBlock& block, ExportChannelsMask pair_mask) {
            m_records.emplace_back(pair_mask, block, settings);
        });
    }

    SampleRecipe(Target& target, const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask /*mask*/,
                 const RenderParams& params, bool edges_only)
    {
        m_records.reserve(target.size());
        target.for_each([&](RenderingBlock& block, ExportChannelsMask pair_mask) {
            m_records.emplace_back(pair_mask, block, settings, params, edges_only);
        });
    }

    std::vector<Record>& get_records() { return m_records; }
    Record& front() { return m_records.front(); }
    typename std::vector<Record>::iterator begin() { return m_records.begin(); }
    typename std::vector<Record>::iterator end() { return m_records.end(); }
    std::size_t size() const { return m_records.size(); }

private:
    std::vector<Record> m_records;
};

// The metadata stack of the passes' samples: cleared before every sample, then the global pixel column and row
// pushed under their keys.
class PixelMetadata : public Zelk::Features::NonCopyable
{
public:
    void set(int32_t column, int32_t row)
    {
        m_column = column;
        m_row = row;
        // Every sample starts from an empty stack of 32 free entries and pushes its pixel's column and row.
        m_stack = MetadataStack{};
        push_metadata(m_stack, PIXEL_COLUMN_METADATA_KEY, &m_column);
        push_metadata(m_stack, PIXEL_ROW_METADATA_KEY, &m_row);
    }

    const MetadataStack* get_stack() const { return &m_stack; }

private:
    MetadataStack m_stack;
    int32_t m_column = 0;
    int32_t m_row = 0;
};

// Samples one channel through the map's sample_export.
class SingleChannelSampler : public Zelk::Features::NonCopyable
{
public:
    static constexpr bool multi = false;

    SingleChannelSampler(Map& map, uint64_t sampling_flags, SamplingContext& context, ExportChannelsMask mask)
        : m_map(map), m_flags(sampling_flags), m_context(context), m_mask(mask)
    {
    }

    // The record set-up is that of a fresh sample: mask, point, third coordinate 0, checksum 0.
    void sample(double x, double y, int32_t column, int32_t row, ExportChannelsMask /*request*/)
    {
        m_record.leading_word = m_mask;
        m_record.x = x;
        m_record.y = y;
        m_record.t = 0.0;
        m_record.checksum = 0;
        set_sample_surface(m_record, SurfaceData{});
        m_metadata.set(column, row);
        m_map.sample_export(m_record, m_context, m_metadata.get_stack(), m_flags);
        m_color[0] = m_record.red;
        m_color[1] = m_record.green;
        m_color[2] = m_record.blue;
        m_color[3] = m_record.alpha;
    }

    const double* get_color(int32_t /*channel_index*/) const { return m_color; }
    uint32_t get_checksum(int32_t /*channel_index*/) const { return m_record.checksum; }
    SurfaceData get_surface() const { return get_sample_surface(m_record); }

private:
    Map& m_map;
    uint64_t m_flags;
    SamplingContext& m_context;
    ExportChannelsMask m_mask;
    SampleRecord m_record;
    PixelMetadata m_metadata;
    double m_color[4] = {0.0, 0.0, 0.0, 0.0};
};

// Samples all channels of a position at once through the map's sample_export_multidata.
class MultiChannelSampler : public Zelk::Features::NonCopyable
{
public:
    static constexpr bool multi = true;

    MultiChannelSampler(Map& map, uint64_t sampling_flags, SamplingContext& context, ExportChannelsMask mask)
        : m_map(map), m_flags(sampling_flags), m_context(context), m_mask(mask), m_data(new ExportRenderingMultidata)
    {
    }

    void sample(double x, double y, int32_t column, int32_t row, ExportChannelsMask request)
    {
        ExportRenderingMultidata& data = *m_data;
        for (ExportRenderingMultidata::Slot& slot : data.slots)
            slot.checksum = 0;
        data.mask = request;
        data.x = x;
        data.y = y;
        data.normal_x = 0.0;
        data.normal_y = 0.0;
        data.normal_z = 1.0;
        data.exponent = 0.0;
        m_metadata.set(column, row);
        m_map.sample_export_multidata(data, m_context, m_metadata.get_stack(), m_flags);
    }

    ExportChannelsMask get_mask() const { return m_mask; }
    const double* get_color(int32_t channel_index) const { return &m_data->slots[channel_index].red; }
    uint32_t get_checksum(int32_t channel_index) const { return m_data->slots[channel_index].checksum; }
    SurfaceData get_surface() const
    {
        return SurfaceData{m_data->exponent, m_data->normal_x, m_data->normal_y, m_data->normal_z};
    }

private:
    Map& m_map;
    uint64_t m_flags;
    SamplingContext& m_context;
    ExportChannelsMask m_mask;
    std::unique_ptr<ExportRenderingMultidata> m_data;
    PixelMetadata m_metadata;
};

// What every pass reads of the renderer that prepared the map.
struct PassEnvironment
{
    explicit PassEnvironment(Map& map);

    Renderer& renderer;
    Zelk::Threading::ExecutionContext& execution_context;
    const RenderingSettings::ChannelsSettings& channels;
    double sampling_step;
};

// Everything a pass over a target shares: the map and how it is sampled, the target and its origin (the lead
// block's top-left pixel), the render's parameters and the renderer's environment. The renderer builds one per
// render call and hands it to the pass functions by reference.
struct PassContext
{
    PassContext(Map& map, uint64_t sampling_flags, SamplingContext& context, ExportChannelsMask mask, int32_t x0,
                int32_t y0, RenderTarget& target, const RenderParams& params);

    Map& map;
    uint64_t sampling_flags;
    SamplingContext& context;
    ExportChannelsMask mask;
    int32_t x0;
    int32_t y0;
    RenderTarget& target;
    const RenderParams& params;
    PassEnvironment environment;
};

// Whether the passes record surface elements for the map: only for the root component of a surface filter.
bool uses_surface_elements(const Map& map);

// Calls the function with a Pixel, an Element and a Sampler type for a pass over the target: the pixel format
// of the first block, the element kind of the map, one channel or several.
template <class Function>
decltype(auto) dispatch_pass_variant(const Map& map, const RenderTarget& target, ExportChannelsMask mask,
                                     Function&& function)
{
    const bool high = target.get_lead_block().is_high_precision();
    const bool surface = uses_surface_elements(map);
    const bool single = ExportRenderingInfo::ExportChannelInfo::count_channels(mask) == 1;
    if (high)
    {
        if (surface)
            return single ? function.template operator()<PixelF64, EdgeElement, SingleChannelSampler>()
                          : function.template operator()<PixelF64, EdgeElement, MultiChannelSampler>();
        return single ? function.template operator()<PixelF64, uint32_t, SingleChannelSampler>()
                      : function.template operator()<PixelF64, uint32_t, MultiChannelSampler>();
    }
    if (surface)
        return single ? function.template operator()<PixelF32, EdgeElement, SingleChannelSampler>()
                      : function.template operator()<PixelF32, EdgeElement, MultiChannelSampler>();
    return single ? function.template operator()<PixelF32, uint32_t, SingleChannelSampler>()
                  : function.template operator()<PixelF32, uint32_t, MultiChannelSampler>();
}

// The records a pass stores its samples through: the recipe of a pass over several channels, or, for a pass over
// one channel, which builds no recipe and writes that channel's block directly, the one record of that block.
template <class Recipe>
class PassRecords : public Zelk::Features::NonCopyable
{
public:
    using Record = typename Recipe::Record;

    explicit PassRecords(std::unique_ptr<Recipe> recipe) : m_recipe(std::move(recipe)) {}

    template <class... Arguments>
    explicit PassRecords(std::in_place_t, Arguments&&... arguments)
        : m_single(std::in_place, std::forward<Arguments>(arguments)...)
    {
    }

    std::span<Record> get_records()
    {
        if (m_recipe)
            return std::span<Record>(m_recipe->get_records());
        return std::span<Record>(&*m_single, 1);
    }

private:
    std::unique_ptr<Recipe> m_recipe;
    std::optional<Record> m_single;
};

// The records of a pass: a recipe of one record per pair of the target for several channels, the record of the
// mask's block alone for one channel.
template <template <class, class> class Processor, class Pixel, class Element, class Sampler, class... Extra>
PassRecords<SampleRecipe<RenderTarget, Processor, Pixel, Element>> make_pass_records(
    RenderTarget& target, const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask,
    Extra&&... extra)
{
    using Recipe = SampleRecipe<RenderTarget, Processor, Pixel, Element>;
    if constexpr (Sampler::multi)
        return PassRecords<Recipe>(std::make_unique<Recipe>(target, settings, mask, std::forward<Extra>(extra)...));
    else
        return PassRecords<Recipe>(std::in_place, mask, target.get_block(mask), settings,
                                   std::forward<Extra>(extra)...);
}

} // namespace PVNLib
