// Base of every component whose output is a colour over the plane: the per-thread cache of the last sample,
// clamped and unclamped cached reads, row samplers, the surface normal of a height map, the stored bound and
// the keys of per-sample shared values.
#pragma once

#include "PVNLib/Graph/ExportRenderingMultidata.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/CheckAtCaller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace PVNLib
{

// True when both coordinates lie strictly inside +-10,000,000.
inline bool is_sample_point_valid(double x, double y)
{
    return std::abs(x) < 10000000.0 && std::abs(y) < 10000000.0;
}

// A component's bound: a rectangle, a size and two pairs of 32-bit integers; its meaning is the business of
// the classes that generate bounds, the map only keeps a copy.
struct MapBound
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double width = 0.0;
    double height = 0.0;
    int32_t first[2] = {1, 1};
    int32_t second[2] = {0, 0};
};

// The dependency states a cached sample was computed with: copies of the passed states whose keys the
// component depends on, in the order passed. Sized once at binding so that saving never allocates.
class SampleCacheStates
{
public:
    // keys: the component's sorted dependency keys, null when it depends on none; buffer_size: their total
    // byte size.
    void setup(const std::vector<uint64_t>* keys, uint64_t buffer_size);

    bool has_keys() const { return m_keys != nullptr; }

    // True when the states the caller passes carry exactly the saved dependency states: the same keys in
    // the same order with byte-equal values, and no other state the component depends on. States the
    // component does not depend on are passed over wherever they stand: compared position by position, a
    // state of an outer loop or pattern ahead of the saved one would make every read of an inner loop's body
    // miss, and a body that reads its Accumulated slave twice would then be computed 2^N times for N passes.
    // A dependency state passed after the saved ones was not there when the entry was computed, so the
    // entry's colour would be wrong for it.
    bool matches(const MetadataStack* states) const
    {
        if (m_keys == nullptr)
            return true;
        std::size_t saved = 0;
        if (states != nullptr)
        {
            for (const MetadataEntry& entry : states->entries)
            {
                if (entry.key == 0)
                    break;
                if (!is_dependency(entry.key))
                    continue;
                if (saved == m_saved.size())
                    return false;
                const Saved& state = m_saved[saved++];
                if (state.key != entry.key || state.size != entry.size ||
                    (state.size != 0 && !same_state(m_buffer.get() + state.position, entry.value, state.size)))
                    return false;
            }
        }
        return saved == m_saved.size();
    }

    // Saves copies of the dependency states among those passed; false when they do not fit the buffer
    // (the caller then keeps the entry from matching).
    bool save(const MetadataStack* states)
    {
        m_saved.clear();
        if (m_keys == nullptr || states == nullptr)
            return true;
        return save_dependencies(*states);
    }

private:
    struct Saved
    {
        uint64_t key;
        uint64_t position;
        uint64_t size;
    };

    // Sorted keys up to this many are scanned: a component depends on few states, and every sample asks.
    static constexpr std::size_t SCANNED_KEYS = 8;

    bool is_dependency(uint64_t key) const
    {
        const uint64_t* first = m_keys->data();
        const uint64_t* last = first + m_keys->size();
        if (m_keys->size() > SCANNED_KEYS)
            return std::binary_search(first, last, key);
        while (first != last && *first < key)
            ++first;
        return first != last && *first == key;
    }
    bool save_dependencies(const MetadataStack& states);

    // One state's bytes copied and compared, the 4- and 8-byte values of the usual states without a call into
    // the C library.
    static void copy_state(uint8_t* to, const void* from, uint64_t size)
    {
        if (size == 4)
            std::memcpy(to, from, 4);
        else if (size == 8)
            std::memcpy(to, from, 8);
        else
            std::memcpy(to, from, size);
    }
    static bool same_state(const uint8_t* saved, const void* value, uint64_t size)
    {
        if (size == 4)
            return std::memcmp(saved, value, 4) == 0;
        if (size == 8)
            return std::memcmp(saved, value, 8) == 0;
        return std::memcmp(saved, value, size) == 0;
    }

    const std::vector<uint64_t>* m_keys = nullptr;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_buffer_size = 0;
    std::vector<Saved> m_saved;
};

// Per-thread cache entries of one samplable component, one per caller key that reaches the component by
// more than one sampling path, and one default entry for every other key.
template <class Entry>
class SampleCache : public Zelk::Features::NonCopyable
{
public:
    explicit SampleCache(const SamplableComponent& component)
    {
        const auto& dependency_keys = component.get_pass_through_keys();
        if (!dependency_keys.empty())
            m_dependency_keys = std::make_unique<std::vector<uint64_t>>(dependency_keys.begin(), dependency_keys.end());
        for (const auto& [key, count] : component.get_key_counts())
            if (count > 1)
                m_keys.push_back(key);
        m_entries = std::make_unique<Entry[]>(m_keys.size() + 1);
        for (std::size_t i = 0; i <= m_keys.size(); ++i)
            m_entries[i].states.setup(m_dependency_keys.get(), component.get_pass_through_size());
    }

    uint64_t get_keyed_entry_count() const { return m_keys.size(); }

    Entry& find(uint64_t caller_key)
    {
        if (!m_keys.empty())
        {
            const auto found = std::lower_bound(m_keys.begin(), m_keys.end(), caller_key);
            if (found != m_keys.end() && *found == caller_key)
                return m_entries[static_cast<std::size_t>(found - m_keys.begin())];
        }
        return m_entries[m_keys.size()];
    }

private:
    std::unique_ptr<std::vector<uint64_t>> m_dependency_keys;
    std::vector<uint64_t> m_keys;
    // Keyed entries in key order, then the default entry.
    std::unique_ptr<Entry[]> m_entries;
};

class Map : public SamplableComponent, public virtual Zelk::Features::NonCopyable
{
public:
    using RowColor = std::array<double, 4>;
    using RowColorFloat = std::array<float, 4>;
    using Normal = std::array<double, 3>;

    struct CacheEntry
    {
        double x = std::numeric_limits<double>::quiet_NaN();
        double y = std::numeric_limits<double>::quiet_NaN();
        double unclamped[4] = {0.0, 0.0, 0.0, 0.0};
        double stored[4] = {0.0, 0.0, 0.0, 0.0};
        uint32_t checksum = 0xFFFFFFFFu;
        SampleCacheStates states;
    };
    using SamplingData = SampleCache<CacheEntry>;

    Map(ComponentManager* manager, const ComponentCreateParams& params,
        const ComponentInterfaceDescription& description);
    ~Map() override;

    void release() override;
    void dispose() override;

    bool depends_on_position() const override { return true; }
    // The class's own computation of one sample (the record's colour and checksum).
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override = 0;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;

    virtual void sample_export(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                               uint64_t caller_key);
    // ---- Added by the renderer (RENDER): several export channels of one sample point at once ----
    // Fills the slot of every channel the map computes and the surface data of the point. The base
    // raises RuntimeError "Simple component doesn't support processing of export rendering multidata.";
    // the root component overrides it.
    virtual void sample_export_multidata(ExportRenderingMultidata& data, SamplingContext& context,
                                         const MetadataStack* states, uint64_t sampling_flags);
    // ---- end of the renderer's addition ----
    // True makes the cached read hand out colours clamped to 0..1.
    virtual bool clamps_output() const { return false; }
    virtual bool can_generate_bounds(const MapBound& bound) const { return false; }
    virtual bool generate_bound() const { return false; }
    virtual bool has_bound() const { return static_cast<bool>(m_bound); }
    virtual const MapBound& get_bound() const;
    virtual bool is_sampled_by_fellow_slave() const;
    // Every kernel channel whose bit the data's mask holds, at the data's point. The base raises RuntimeError
    // "Simple component doesn't support multi-channel data."; the root component overrides it.
    virtual void sample_multichannel(ExportRenderingMultidata& data, SamplingContext& context,
                                     const MetadataStack* states, uint64_t caller_key);

    // The cached reads: the colour of the per-thread cache entry for the caller key, computed when the
    // entry holds another point or other dependency states; the entry's checksum is merged into the
    // record's. sample_cached hands out the stored (clamped when the map clamps) colour,
    // sample_hdr_cached the unclamped one.
    void sample_cached(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t caller_key)
    {
        const CacheEntry& entry = read_entry(record, context, states, caller_key);
        copy_out(record, entry.stored, entry.checksum);
    }

    void sample_hdr_cached(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                           uint64_t caller_key)
    {
        const CacheEntry& entry = read_entry(record, context, states, caller_key);
        copy_out(record, entry.unclamped, entry.checksum);
    }

    // The unit surface normal of the map read as a height field, scaled by height_scale.
    void sample_normal(Normal& normal, SampleRecord& record, SamplingContext& context, uint64_t caller_key,
                       double height_scale);

    // Row samplers: the run starts at the pixel (column, row) and covers the buffer. Upright and flipped
    // rows step by step / sampling scale; rotated rows by the direction (a, b) / sampling scale.
    void sample_row(std::span<RowColor> buffer, uint64_t caller_key, int32_t column, int32_t row, double step);
    void sample_row_flipped(std::span<RowColor> buffer, uint64_t caller_key, int32_t column, int32_t row, double step);
    void sample_row_rotated(std::span<RowColor> buffer, uint64_t caller_key, int32_t column, int32_t row, double a,
                            double b);
    void sample_row_float(std::span<RowColorFloat> buffer, uint64_t caller_key, int32_t column, int32_t row,
                          double step);
    void sample_row_flipped_float(std::span<RowColorFloat> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                  double step);
    void sample_row_rotated_float(std::span<RowColorFloat> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                  double a, double b);
    void sample_row_grey(std::span<double> buffer, uint64_t caller_key, int32_t column, int32_t row, double step);
    void sample_row_flipped_grey(std::span<double> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                 double step);
    void sample_row_rotated_grey(std::span<double> buffer, uint64_t caller_key, int32_t column, int32_t row, double a,
                                 double b);
    void sample_row_grey_float(std::span<float> buffer, uint64_t caller_key, int32_t column, int32_t row, double step);
    void sample_row_flipped_grey_float(std::span<float> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                       double step);
    void sample_row_rotated_grey_float(std::span<float> buffer, uint64_t caller_key, int32_t column, int32_t row,
                                       double a, double b);

    // Key of a per-sample shared value of this component (of its master when it has one).
    uint64_t get_shared_value_key(uint32_t index) const;
    static uint64_t get_shared_value_key(const RenderableComponent* component, uint32_t index);

    // StateError "Component %ls cannot generate bounds" unless can_generate_bounds accepts the record.
    const MapBound& set_bound(const MapBound& bound);
    // ---- Added for the component classes (IMAGEIN): forgets the stored bound, so has_bound answers false ----
    void clear_bound() { m_bound.reset(); }
    // ---- end of the IMAGEIN addition ----

    uint32_t get_sampling_context_slot() const { return m_sampling_context_slot; }
    double get_sampling_delta() const { return m_sampling_delta; }

protected:
    // Forgets the stored bound.
    void reset_bound() { m_bound.reset(); }
    // For a map that reads a data exchange whose image changed under the same cache (a new revision that
    // prepare cannot see): notifies the change, marks the map changed and runs the map initialisation again.
    // Fails the check "is_changed()" with the caller's text when the map still is not marked changed.
    // `source_name` is the one the check's message gives; the line is the caller's.
    void initialize_again_as_changed(Renderer& renderer, const SampleFlowValues& flow_values,
                                     const wchar_t* check_message, const char* source_name,
                                     Zelk::Helpers::CallerPlace where = Zelk::Helpers::CallerPlace::current());

private:
    const CacheEntry& read_entry(const SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                 uint64_t caller_key)
    {
        CacheEntry& entry = static_cast<SamplingData*>(context.get_slot(m_sampling_context_slot))->find(caller_key);
        if (!(entry.x == record.x && entry.y == record.y && entry.states.matches(states)))
            compute_entry(entry, record, context, states, caller_key);
        return entry;
    }

    // A channel as the cached read stores it for a map that clamps: the two selections the processor's minimum
    // and maximum make, so that a NaN channel stores 0.
    static double clamp_stored(double channel)
    {
        const double low = channel > 0.0 ? channel : 0.0;
        return 1.0 < low ? 1.0 : low;
    }

    static void copy_out(SampleRecord& record, const double (&color)[4], uint32_t checksum)
    {
        record.red = color[0];
        record.green = color[1];
        record.blue = color[2];
        record.alpha = color[3];
        record.checksum = merge_sample_checksum(record.checksum, checksum);
    }

    void compute_entry(CacheEntry& entry, const SampleRecord& record, SamplingContext& context,
                       const MetadataStack* states, uint64_t caller_key);

    template <class Output, class Position>
    void sample_run(std::span<Output> buffer, uint64_t caller_key, Position position);

    uint32_t m_sampling_context_slot = 0xFFFFFFFFu;
    bool m_clamps_output = false;
    double m_sampling_delta = std::numeric_limits<double>::quiet_NaN();
    std::unique_ptr<MapBound> m_bound;
};

} // namespace PVNLib
