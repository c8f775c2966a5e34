// Cached inputs of a component: one record per input that remembers, for one render pass, what feeds the
// input: the map to sample at every point, or the constant in force. The owning component refreshes its
// records with update() in initialize (only while it is changed) and reads them in compute_sample; the
// reading steps take no lock and allocate nothing.
#pragma once

#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/ControlValues.h"
#include "PVNLib/Map.h"
#include "PVNLib/SampleFlowMap.h"
#include "PVNLib/SamplingContext.h"

#include <cstdint>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

// Flag bits of an input descriptor that the records read.
constexpr uint32_t INPUT_FLAG_HDR = 0x4;
constexpr uint32_t INPUT_FLAG_REQUIRED = 0x8;
constexpr uint32_t INPUT_FLAG_SAMPLABLE = 0x10;
constexpr uint32_t INPUT_FLAG_KEEP_CONSTANT = 0x20;
// Perk of a connection point: mix the point into the sample key before sampling its source.
constexpr uint32_t INPUT_PERK_MIXES_KEY = 4;

// The key under which an input's source is sampled: mixed with the point when its perks ask for that.
inline uint64_t input_sample_key(const ConnectionPoint& point, uint64_t key)
{
    return point.has_perks(INPUT_PERK_MIXES_KEY) ? mix_sample_key(key, &point) : key;
}

// Grey level of a colour: (red + green + blue) * alpha / 3, in that order.
inline double grey_level(double red, double green, double blue, double alpha)
{
    return (red + green + blue) * alpha / 3.0;
}

struct ColorInput
{
    explicit ColorInput(ConnectionPoint& input_point) : point(&input_point) {}

    // Takes the built-in default colour and hands it with the class's defaults item to the point, which
    // prefers the stored defaults when they hold all four channels.
    void apply_default(const Serialization::DataItem* defaults, const RGBAColor& built_in);
    // Refreshes the record from its point: the feeding map, else the colour in force.
    void update();

    // The reading step: leaves the input's colour in the record and merges the map's checksum into it.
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

    ConnectionPoint* point;
    double color[4] = {0.0, 0.0, 0.0, 1.0};
    Map* map = nullptr;
};

struct ValueInput
{
    explicit ValueInput(ConnectionPoint& input_point) : point(&input_point) {}

    // True when the map was taken or the constant changed.
    bool update();

    // The grey level of the map at the record's point (its colour and checksum left in the record), or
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
        return grey_level(record.red, record.green, record.blue, record.alpha);
    }

    ConnectionPoint* point;
    double constant = 0.0;
    Map* map = nullptr;
};

struct BoolInput
{
    explicit BoolInput(ConnectionPoint& input_point) : point(&input_point) {}

    // True when the map or the flag changed.
    bool update();

    // A map-driven flag is on above grey 0.5; the choice is folded into the record's checksum (1 on,
    // 2 off). The record's colour is left alone.
    bool sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        if (map == nullptr)
            return constant;
        SampleRecord input;
        input.x = record.x;
        input.y = record.y;
        map->sample_cached(input, context, states, input_sample_key(*point, key));
        record.checksum = merge_sample_checksum(record.checksum, input.checksum);
        const bool on = grey_level(input.red, input.green, input.blue, input.alpha) > 0.5;
        record.checksum = merge_sample_checksum(record.checksum, on ? 1u : 2u);
        return on;
    }

    ConnectionPoint* point;
    bool constant = false;
    Map* map = nullptr;
};

struct IntegerInput
{
    explicit IntegerInput(ConnectionPoint& input_point) : point(&input_point) {}

    // True when the map or the constant changed.
    bool update();

    // A map-driven index is the rounded grey level above the minimum, limited to the maximum; the rounded
    // level plus 1 is folded into the record's checksum. The record's colour is left alone.
    uint32_t sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                    uint64_t key) const
    {
        if (map == nullptr)
            return constant;
        SampleRecord input;
        input.x = record.x;
        input.y = record.y;
        map->sample_hdr_cached(input, context, states, input_sample_key(*point, key));
        record.checksum = merge_sample_checksum(record.checksum, input.checksum);
        const uint32_t n = round_grey_index(grey_level(input.red, input.green, input.blue, input.alpha));
        if (n != 0xFFFFFFFFu)
            record.checksum = merge_sample_checksum(record.checksum, n + 1u);
        const uint32_t span = static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum);
        return n < span ? static_cast<uint32_t>(minimum) + n : static_cast<uint32_t>(maximum);
    }

    // Rounds halves away from zero; a negative result or NaN gives 0; the low 32 bits of the whole number.
    static uint32_t round_grey_index(double grey);

    ConnectionPoint* point;
    uint32_t constant = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    Map* map = nullptr;
};

} // namespace PVNLib
