// Small map and curve classes for the renderer tests: a map whose colour and checksum follow the sample
// point, which counts its samples per pixel and can interrupt a render after a number of samples.
#pragma once

#include "ComponentTestClasses.h"

#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <utility>

namespace ParvaneTests
{

class RenderTestMap : public PVNLib::Map
{
public:
    enum class Pattern
    {
        // (x, y, 0.25, 1), checksum 1.
        GRADIENT,
        // Black left of edge_x, white from it on; checksums 1 and 2.
        EDGE,
        // Checker of cells of cell_size sample units; colours and checksums by cell parity.
        CHECKER,
        // A colour from a cheap hash of the point, for comparing renders bit for bit.
        NOISE,
    };

    enum class Interrupt
    {
        NONE,
        // The renderer's execution context is switched off and Aborted raised.
        ABORT,
        // RenderingSkipped is raised.
        SKIP,
    };

    RenderTestMap(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~RenderTestMap() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(PVNLib::SampleRecord& record, PVNLib::SamplingContext& context,
                        const PVNLib::MetadataStack* states, uint64_t caller_key) override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(PVNLib::Serialization::Schema& item);
    static void create_defaults_schema(PVNLib::Serialization::Schema&) {}

    // Interrupts the sample with that number (counted from 0 over the map's life) once.
    void interrupt_at(uint64_t sample, Interrupt kind)
    {
        m_interrupt_at = sample;
        m_interrupt = kind;
    }

    // Several export channels: slot n gets the colour of the pattern times (n + 1) and the checksum plus n.
    void sample_export_multidata(PVNLib::ExportRenderingMultidata& data, PVNLib::SamplingContext& context,
                                 const PVNLib::MetadataStack* states, uint64_t sampling_flags) override;

    bool needs_no_antialiasing() const override { return no_antialiasing; }

    // Drops what the last set-up made, runs on_next_set_up (an exception from it fails the set-up), then makes
    // it again.
    void initialize(PVNLib::Renderer& renderer, const SampleFlowValues& flow_values) override;

    Pattern pattern = Pattern::GRADIENT;
    bool no_antialiasing = false;
    // Called once before the next sample, then cleared.
    std::function<void()> on_next_sample;
    // Called once at the start of the next set-up, then cleared.
    std::function<void()> on_next_set_up;
    // Samples taken while the map had no set-up of its own (the last one failed), where a real component would
    // read a cache that is not there.
    std::atomic<int> samples_without_set_up{0};
    bool record_points = false;
    std::vector<std::pair<double, double>> points;
    double edge_x = 0.0;
    double cell_size = 1.0;
    bool count_pixels = false;
    std::atomic<uint64_t> samples{0};
    // The caller key of the latest sample.
    std::atomic<uint64_t> last_caller_key{0};
    int interrupts = 0;
    // Samples by the pixel column and row of their metadata.
    std::map<std::pair<int32_t, int32_t>, int> pixel_samples;
    int32_t last_column = 0;
    int32_t last_row = 0;

private:
    std::unique_ptr<int> m_set_up;
    uint64_t m_interrupt_at = UINT64_MAX;
    Interrupt m_interrupt = Interrupt::NONE;
};

// A curve whose value is its argument times slope plus offset.
class RenderTestCurve : public PVNLib::Curve
{
public:
    RenderTestCurve(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~RenderTestCurve() override;

    const PVNLib::ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(PVNLib::SampleRecord& record, PVNLib::SamplingContext& context,
                        const PVNLib::MetadataStack* states, uint64_t caller_key) override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(PVNLib::Serialization::Schema& item);
    static void create_defaults_schema(PVNLib::Serialization::Schema&) {}

    double slope = 1.0;
    double offset = 0.0;
};

// A component manager with one test map and a renderer with the given settings.
class RenderFixture : public ModelFixture
{
public:
    RenderFixture();
    ~RenderFixture();

    RenderTestMap& create_render_map(const std::wstring& name);

    PVNLib::Renderer renderer;
    RenderTestMap* map = nullptr;
};

} // namespace ParvaneTests
