// Cached inputs of a component: one record per input that remembers, for one render pass, what feeds the
// input: the map (or curve) to sample at every point, or the constant in force. The owning component binds
// each record to its point in its constructor, refreshes the records with update() in initialize (only while
// it is changed) and reads them in compute_sample; the reading steps look nothing up by name, take no lock
// and allocate nothing. The records are plain values with no virtual operations.
//
// Every reading step that samples a source merges the source's checksum into the caller's record; the
// map-driven flag and index also merge the choice they made (1 on, 2 off; index + 1), unsalted.
#pragma once

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/SampleFlowMap.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Math.h"

#include <cstddef>
#include <cstdint>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

// The key under which a map input's source is sampled: mixed with the point when its perks ask for that.
inline uint64_t input_sample_key(const ConnectionPoint& point, uint64_t key)
{
    return point.has_perks(POINT_PERK_MIXES_KEY) ? mix_sample_key(key, &point) : key;
}

// The key under which a curve input's curve is sampled: the point's own identity with perk 2, else the
// key mixed with the point with perk 4, else the key itself.
inline uint64_t curve_input_sample_key(const ConnectionPoint& point, uint64_t key)
{
    if (point.has_perks(POINT_PERK_OWN_KEY))
        return reinterpret_cast<uintptr_t>(&point);
    return input_sample_key(point, key);
}

// Grey value of a colour: (red + green + blue) * alpha / 3, in that order.
inline double gray_value(double red, double green, double blue, double alpha)
{
    return (red + green + blue) * alpha / 3.0;
}

inline double gray_value(const SampleRecord& record)
{
    return gray_value(record.red, record.green, record.blue, record.alpha);
}

// A record built by a component to sample one of its inputs: count 1, the caller's point, argument 0,
// checksum 0.
inline SampleRecord fresh_sample_record(const SampleRecord& caller)
{
    return SampleRecord(caller.x, caller.y);
}

// Map-driven readers, for inputs read per sample point whether or not a record holds them.
// The flag a map gives at the caller's point: sampled clamped into a fresh record, on above grey 0.5
// (0.5 itself is off); merges the fresh checksum, then 1 for on or 2 for off. The caller's colour is kept.
inline bool read_map_flag(Map& map, const ConnectionPoint& point, SampleRecord& record, SamplingContext& context,
                          const MetadataStack* states, uint64_t key)
{
    SampleRecord input = fresh_sample_record(record);
    map.sample_cached(input, context, states, input_sample_key(point, key));
    record.checksum = merge_sample_checksum(record.checksum, input.checksum);
    const bool on = gray_value(input) > 0.5;
    record.checksum = merge_sample_checksum(record.checksum, on ? 1u : 2u);
    return on;
}

// The index a map selects at the caller's point within minimum..maximum: sampled unclamped into a fresh
// record, its grey taken to an index (Zelk::Math::grey_to_index), then minimum + the smaller of that index
// and maximum - minimum (unsigned). Merges the fresh checksum, then the unclamped index + 1 (nothing when
// that wraps to 0). The caller's colour is kept.
inline uint32_t read_map_index(Map& map, const ConnectionPoint& point, SampleRecord& record, SamplingContext& context,
                               const MetadataStack* states, uint64_t key, uint32_t minimum, uint32_t maximum)
{
    SampleRecord input = fresh_sample_record(record);
    map.sample_hdr_cached(input, context, states, input_sample_key(point, key));
    record.checksum = merge_sample_checksum(record.checksum, input.checksum);
    const uint32_t n = Zelk::Math::grey_to_index(gray_value(input));
    record.checksum = merge_sample_checksum(record.checksum, n + 1u);
    const uint32_t span = maximum - minimum;
    return minimum + (n < span ? n : span);
}

// Binding helpers shared by the records: the point is looked up by name in the component's constructor.
struct CachedInput
{
    CachedInput() = default;
    explicit CachedInput(ConnectionPoint& input_point) : point(&input_point) {}

    // Whether the point is fed by a map this pass: a samplable source, or a required point (whose warning
    // map stands in while nothing is connected).
    bool is_map_fed() const
    {
        return point->has_samplable_source() || (point->get_flags() & CONNECTION_POINT_REQUIRED) != 0;
    }
    bool keeps_constant() const { return (point->get_flags() & CONNECTION_POINT_EXTERNALLY_FED) != 0; }
    // The refresh rule's first step: clears the map and, for a map-fed point, takes the point's map; true
    // when the point is map-fed (the constant is then left alone).
    bool take_map(Map*& map)
    {
        map = nullptr;
        if (!is_map_fed())
            return false;
        map = point->get_map();
        return true;
    }
    // Stores a freshly read constant; true when it differs (a NaN always does).
    template <class T>
    static bool replace(T& stored, const T& value)
    {
        const bool changed = !(value == stored);
        stored = value;
        return changed;
    }

    ConnectionPoint* point = nullptr;
};

struct ColorInput : CachedInput
{
    ColorInput() = default;
    explicit ColorInput(ConnectionPoint& input_point) : CachedInput(input_point) {}

    // Takes the class's default colour and hands it with the class's defaults item to the point, which
    // prefers the stored defaults when they hold all four channels.
    void apply_default(const Serialization::DataItem* defaults, const RGBAColor& built_in);
    // Refreshes the record from its point: the feeding map, else the colour in force. True when a map was
    // taken or the colour changed.
    bool update();

    // The reading step: leaves the input's colour in the record and merges the map's checksum into it;
    // a constant overwrites the record's colour and leaves the checksum alone.
    void sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                bool hdr) const
    {
        if (map != nullptr)
        {
            const uint64_t input_key = input_sample_key(*point, key);
            if (hdr)
                map->sample_hdr_cached(record, context, states, input_key);
            else
                map->sample_cached(record, context, states, input_key);
            return;
        }
        record.red = color[0];
        record.green = color[1];
        record.blue = color[2];
        record.alpha = color[3];
    }

    double color[4] = {0.0, 0.0, 0.0, 1.0};
    Map* map = nullptr;
};

struct ValueInput : CachedInput
{
    ValueInput() = default;
    explicit ValueInput(ConnectionPoint& input_point) : CachedInput(input_point) {}

    // Stores the class default as the constant and gives it to the point (big value for an HDR point,
    // real value otherwise), which prefers a value stored in the defaults item.
    void apply_default(const Serialization::DataItem* defaults, double built_in);
    // The same, then sets the point's perks (1 makes the point pass the sample key on unmixed).
    void apply_default(const Serialization::DataItem* defaults, double built_in, uint32_t perks)
    {
        apply_default(defaults, built_in);
        point->set_perks(perks);
    }
    // True when a map was taken or the constant changed (a NaN constant always counts as a change).
    bool update();

    // The grey value of the map at the record's point (its colour and checksum left in the record), or
    // the constant with the record untouched.
    double sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                  bool hdr) const
    {
        if (map == nullptr)
            return constant;
        const uint64_t input_key = input_sample_key(*point, key);
        if (hdr)
            map->sample_hdr_cached(record, context, states, input_key);
        else
            map->sample_cached(record, context, states, input_key);
        return gray_value(record);
    }

    double constant = 0.0;
    Map* map = nullptr;
};

struct BoolInput : CachedInput
{
    BoolInput() = default;
    explicit BoolInput(ConnectionPoint& input_point) : CachedInput(input_point) {}

    void apply_default(const Serialization::DataItem* defaults, bool built_in);
    // True when a map was taken or the flag changed.
    bool update();

    // A map-driven flag (read_map_flag), or the constant with nothing merged.
    bool sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        if (map == nullptr)
            return constant;
        return read_map_flag(*map, *point, record, context, states, key);
    }

    bool constant = false;
    Map* map = nullptr;
};

// An integer or list input. The range is read from a samplable point while both ends are equal.
struct IntegerInput : CachedInput
{
    IntegerInput() = default;
    explicit IntegerInput(ConnectionPoint& input_point) : CachedInput(input_point) {}

    void apply_default(const Serialization::DataItem* defaults, uint32_t built_in);
    // True when a map was taken or the constant changed.
    bool update();

    // A map-driven index (read_map_index over the record's range), or the constant with nothing merged.
    uint32_t sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        if (map == nullptr)
            return value;
        return read_map_index(*map, *point, record, context, states, key, minimum, maximum);
    }

    // The cached constant: the selected list index, or the integer.
    uint32_t value = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    Map* map = nullptr;
};

// A curve input: the curve the point supplies this pass, or none (the identity).
struct CurveInput : CachedInput
{
    CurveInput() = default;
    explicit CurveInput(ConnectionPoint& input_point) : CachedInput(input_point) {}

    // Selects the point's curve preset by index (0 is "Linear" on a point that is not required); a stored
    // default in the defaults item wins.
    void apply_default(const Serialization::DataItem* defaults, uint32_t preset_index)
    {
        point->apply_default_unsigned_value(defaults, preset_index);
    }
    // Takes the point's curve (connected, default or preset) when the point has one or is required;
    // true when the curve changed.
    bool update();
    // Takes whatever curve the point supplies (its connected curve, default curve or preset), so that an
    // unconnected point reads its preset; the old curve is dropped first, so a failing lookup leaves none.
    void take()
    {
        curve = nullptr;
        curve = point->get_curve();
    }

    // The curve's value at x for the caller's point (x itself without a curve); the curve's checksum is
    // merged into the record, whose argument and result stay as they were.
    double sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                  double x) const
    {
        if (curve == nullptr)
            return x;
        return sample_curve_input(record, context, states, curve_input_sample_key(*point, key), curve, x);
    }

    // The curve at the caller's own argument, sampled in the caller's record (the value and the curve's
    // checksum land there) under the key as for a map input; without a curve the value is the argument.
    double sample_here(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        if (curve == nullptr)
            record.value = record.t;
        else
            curve->sample_cached(record, context, states, input_sample_key(*point, key));
        return record.value;
    }

    Curve* curve = nullptr;
};

} // namespace PVNLib
