// The curve tests' fixture over the component bench: the curve presets the classes ask for, curves created
// through the registry by class name, grey-function maps and curves connected to their inputs, and one pass
// over everything created, in which the curves are computed or read through their caches.
#pragma once

#include "../ComponentBench.h"

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace ParvaneTests
{

// A map whose grey level is a function of the sample point; it merges BENCH_MAP_CHECKSUM into each sample
// and counts its samples.
class BenchMap : public PVNLib::MapFrame<BenchMap>
{
public:
    static constexpr uint32_t BENCH_MAP_CHECKSUM = 0x5Au;

    BenchMap(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~BenchMap() override;

    void compute_sample(PVNLib::SampleRecord& record, PVNLib::SamplingContext& context,
                        const PVNLib::MetadataStack* states, uint64_t caller_key) override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }

    std::function<double(double, double)> grey = [](double, double) { return 0.0; };
    int samples = 0;
};

// A bench map's checksum as merged into a checksum by a value input (the map sampled at the caller's record)
// and by a boolean or integer input (the map sampled in a fresh record, whose checksum is merged).
uint32_t value_map_checksum(uint32_t checksum);
uint32_t bool_map_checksum(uint32_t checksum);

// The checksum that a cached read from a fresh record hands out for a curve whose own sample merged these
// words in order (the read merges the curve's checksum once more into the caller's record).
uint32_t read_checksum(std::initializer_list<uint32_t> words);
// What a source that merges w contributes to a record it is read at (its cached entry's checksum), and to a
// record that reads it through a fresh record of its own (a curve at another argument, a flag, an index).
inline uint32_t same_record_word(uint32_t w)
{
    return PVNLib::merge_sample_checksum(0, w);
}
inline uint32_t fresh_record_word(uint32_t w)
{
    return PVNLib::merge_sample_checksum(0, PVNLib::merge_sample_checksum(0, w));
}

// The curve presets that the curve classes look up, each built from a curve class of its own.
PVNLib::Serialization::DataItem make_bench_curve_presets();

// Holds the presets the bench's manager is built with (constructed before the bench).
struct BenchCurvePresets
{
    PVNLib::Serialization::DataItem curve_presets = make_bench_curve_presets();
};

class CurveBench : public ::testing::Test, protected BenchCurvePresets, public ComponentBench
{
protected:
    CurveBench();

    PVNLib::Curve& create(const std::wstring& class_name);
    void set_value(PVNLib::Curve& curve, const std::wstring& input, double value);
    void set_bool(PVNLib::Curve& curve, const std::wstring& input, bool value);
    void set_unsigned(PVNLib::Curve& curve, const std::wstring& input, uint32_t value);
    // A constant or probe map connected to the input.
    BenchMap& connect_map(PVNLib::Curve& curve, const std::wstring& input, std::function<double(double, double)> grey);
    BenchMap& connect_map(PVNLib::Curve& curve, const std::wstring& input, double grey);

    // Prepares and initialises every component created so far and binds them to this thread.
    void start();
    // The curve's own computation at x, past the cache.
    double value(PVNLib::Curve& curve, double x) { return compute_curve(curve, x).value; }
    // A LinearCurve2 that gives the value everywhere.
    PVNLib::Curve& constant_curve(double value);

private:
    int m_count = 0;
    std::vector<PVNLib::SamplableComponent*> m_created;
};

} // namespace ParvaneTests
