// A small bench for curve components: creates curves by class name through the registry, sets input
// constants, connects grey maps and probe curves, runs one pass (prepare and initialize) and samples x -> y
// through the cached read.
#pragma once

#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/ComponentManager.h"
#include "PVNLib/Curve.h"
#include "PVNLib/Map.h"
#include "PVNLib/Renderer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneTests
{

// A map of one grey level (alpha 1), never clamped, so that it can feed any value; merges its own checksum.
class GreyProbeMap : public PVNLib::Map
{
public:
    GreyProbeMap(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~GreyProbeMap() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(PVNLib::SampleRecord& record, PVNLib::SamplingContext& context,
                        const PVNLib::MetadataStack* states, uint64_t caller_key) override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(PVNLib::Serialization::Schema& item);
    static void create_defaults_schema(PVNLib::Serialization::Schema&) {}

    double grey = 0.0;
    uint32_t checksum = 0;
};

// A curve whose value is slope * t + offset; it remembers the last argument it computed and merges its own
// checksum.
class ProbeCurve : public PVNLib::Curve
{
public:
    ProbeCurve(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~ProbeCurve() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(PVNLib::SampleRecord& record, PVNLib::SamplingContext& context,
                        const PVNLib::MetadataStack* states, uint64_t caller_key) override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(PVNLib::Serialization::Schema& item);
    static void create_defaults_schema(PVNLib::Serialization::Schema&) {}

    double slope = 1.0;
    double offset = 0.0;
    uint32_t checksum = 0;
    double last_argument = 0.0;
};

// The checksum that a cached read from a fresh record hands out for a curve whose own sample merged these
// words in order (the read merges the curve's checksum once more into the caller's record).
uint32_t read_checksum(std::initializer_list<uint32_t> words);
// What a probe that merges w contributes to a record it is read at (its cached entry's checksum), and to a
// record that reads it through a fresh record of its own (a curve at another argument, a flag, an index).
inline uint32_t same_record_word(uint32_t w)
{
    return PVNLib::merge_sample_checksum(0, w);
}
inline uint32_t fresh_record_word(uint32_t w)
{
    return PVNLib::merge_sample_checksum(0, PVNLib::merge_sample_checksum(0, w));
}

class CurveOpsBench
{
public:
    CurveOpsBench();
    ~CurveOpsBench();

    PVNLib::Curve& create(const std::wstring& class_name);

    void set_value(PVNLib::RenderableComponent& component, const std::wstring& input, double value);
    void set_bool(PVNLib::RenderableComponent& component, const std::wstring& input, bool value);
    void set_index(PVNLib::RenderableComponent& component, const std::wstring& input, uint32_t value);
    GreyProbeMap& connect_grey(PVNLib::RenderableComponent& component, const std::wstring& input, double grey,
                               uint32_t checksum = 0);
    ProbeCurve& connect_probe(PVNLib::RenderableComponent& component, const std::wstring& input, double slope = 1.0,
                              double offset = 0.0, uint32_t checksum = 0);
    void connect(PVNLib::RenderableComponent& component, const std::wstring& input, PVNLib::RenderableComponent& source);

    // Prepares and initialises the curve and everything above it with the given rendering variation, and
    // binds them to this thread.
    void start(PVNLib::Curve& top, int32_t variation = 0);
    // The cached read of the started curve at x, from a fresh record (checksum 0) under the key 0.
    PVNLib::SampleRecord sample(double x);
    double value(double x) { return sample(x).value; }
    // The same reads of the started pass made by a thread of its own, with its own sampling context.
    std::vector<PVNLib::SampleRecord> sample_on_own_thread(const std::vector<double>& xs);

    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> manager;
    PVNLib::Renderer* renderer = nullptr;

private:
    void end_pass();

    PVNLib::Curve* m_top = nullptr;
    std::unique_ptr<PVNLib::Renderer::ThreadSamplingScope> m_scope;
};

} // namespace ParvaneTests
