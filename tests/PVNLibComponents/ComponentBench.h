// The component test bench: a component manager over the real registry, a data exchange and a renderer, in
// which any registered component is created by class name, fed by constant maps, probe maps and constant or
// identity curves, and sampled at chosen points in a pass of a chosen size and scale, or rendered for real.
//
//     ComponentBench bench;
//     Curve& curve = bench.create_curve(L"BiasCurve2");
//     bench.point(curve, L"Bias").set_real_value(0.25);         // a constant setting
//     bench.connect_constant(curve, L"Invert", {1, 1, 1, 1});    // or a constant map on an input
//     bench.start_pass(curve, 64, 64);                          // output size, pixels per unit (1 by default)
//     EXPECT_NEAR(bench.curve_value(curve, 0.5), 0.25, 1e-15);  // the cached read at t = 0.5
//
//     Map& map = bench.create_map(L"Offset");
//     bench.connect_probe(map, L"Source");                      // the probe's colour is (x, y, 0, 1), unclamped
//     bench.start_pass(map, 64, 64, 2.0);
//     SampleRecord r = bench.sample(map, 1.5, 2.5, true);       // sample_hdr_cached at (1.5, 2.5)
//     auto pixels = bench.render(map, 8, 8);                    // through the root into a result block
//
// A family test then reads as a table of (settings, point, expected RGBA or curve value) and one loop over
// it. Connecting or changing inputs between passes is fine: start_pass prepares and initialises again.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Strings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneTests
{

using Rgba = std::array<double, 4>;

enum class PictureFormat
{
    PNG8,
    PNG16,
    PFM,
};

// A class or input name as UTF-8, for traces and for searching filter texts.
inline std::string narrow(const std::wstring& text)
{
    return Zelk::Strings::to_utf8(text);
}

// A curve presets item like "CurvePresets.xml" holding the named presets, each a gain curve at its defaults
// (for tests that select "Linear" or only need the names to resolve).
inline PVNLib::Serialization::DataItem make_gain_curve_presets(std::initializer_list<const wchar_t*> names)
{
    using namespace PVNLib::Serialization;
    DataItem presets(L"CurvePresets");
    presets.add_unique_item(L"Index");
    for (const wchar_t* name : names)
    {
        const std::wstring id = std::wstring(name) + L" curve";
        DataItem& entry = presets.get_item(L"Index").add_item(L"CurvePreset");
        entry.add_parameter(TYPE_ID, L"id").set_id(name);
        entry.add_parameter(TYPE_ID, L"source").set_id(id);
        entry.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(Zelk::LocalizedString(name));
        presets.add_item(L"GainCurve2").add_parameter(TYPE_ID, L"id").set_id(id);
    }
    return presets;
}

inline Rgba rgba_of(const PVNLib::SampleRecord& record)
{
    return {record.red, record.green, record.blue, record.alpha};
}

// The bench's curve: the argument itself, a constant, or slope * t + offset; it merges its checksum word into
// every sample (0 merges nothing) and remembers the last argument it computed (for reads on one thread).
class BenchCurve : public PVNLib::CurveFrame<BenchCurve>
{
public:
    enum Kind
    {
        IDENTITY,
        CONSTANT,
        LINEAR,
    };

    BenchCurve(PVNLib::ComponentManager* manager, const PVNLib::ComponentCreateParams& params);
    ~BenchCurve() override;

    void compute_sample(PVNLib::SampleRecord& record, PVNLib::SamplingContext& context,
                        const PVNLib::MetadataStack* states, uint64_t caller_key) override;

    static const PVNLib::ClassInfo& get_class_info_static();
    static PVNLib::ComponentInterfaceDescription get_class_interface_description() { return {}; }

    Kind kind = IDENTITY;
    double constant = 0.0;
    double slope = 1.0;
    double offset = 0.0;
    uint32_t checksum = 0;
    double last_argument = 0.0;
};

class ComponentBench
{
public:
    // curve_presets: the manager's curve presets (an item like "CurvePresets.xml"), kept by the caller; by
    // default only the built-in "Linear".
    explicit ComponentBench(const PVNLib::Serialization::DataItem* curve_presets = nullptr);
    ~ComponentBench();
    ComponentBench(const ComponentBench&) = delete;
    ComponentBench& operator=(const ComponentBench&) = delete;

    // ---- The render job's picture ----
    // A picture whose pixel (x, y) has the colour colour(x, y); PFM keeps no alpha. Until one is set, every
    // render gets a transparent picture of its output size.
    using ColorFunction = std::function<Rgba(int32_t, int32_t)>;
    void set_image(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour);
    void set_mask(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour);

    // ---- Components ----
    // Creates a component of a registered class (named after the class and a counter unless named).
    PVNLib::FilterComponent& create_component(const std::wstring& class_name, const std::wstring& name = L"");
    PVNLib::Map& create_map(const std::wstring& class_name, const std::wstring& name = L"");
    PVNLib::Curve& create_curve(const std::wstring& class_name, const std::wstring& name = L"");
    PVNLib::Map& create(const std::wstring& class_name, const std::wstring& name)
    {
        return create_map(class_name, name);
    }
    PVNLib::RootComponent& root();
    // The named connection point of a component.
    PVNLib::ConnectionPoint& point(PVNLib::FilterComponent& component, const std::wstring& input);

    // ---- Sources ----
    // A map whose colour is the given one everywhere (clamped for plain reads, as is for HDR reads) and
    // whose samples carry the checksum word (0 merges nothing).
    PVNLib::Map& connect_constant(PVNLib::FilterComponent& component, const std::wstring& input, const Rgba& color,
                                  uint32_t checksum = 0);
    // A map of one grey level (alpha 1), never clamped, so that it can feed any value.
    PVNLib::Map& connect_grey(PVNLib::FilterComponent& component, const std::wstring& input, double grey,
                              uint32_t checksum = 0);
    // A map whose colour at (x, y) is (x, y, 0, 1) (clamped for plain reads).
    PVNLib::Map& connect_probe(PVNLib::FilterComponent& component, const std::wstring& input);
    // Curves whose value is c, or the argument itself.
    PVNLib::Curve& connect_constant_curve(PVNLib::FilterComponent& component, const std::wstring& input, double c);
    PVNLib::Curve& connect_identity_curve(PVNLib::FilterComponent& component, const std::wstring& input);
    // A curve whose value is slope * t + offset, merging the checksum word into its samples.
    BenchCurve& connect_linear_curve(PVNLib::FilterComponent& component, const std::wstring& input, double slope = 1.0,
                                     double offset = 0.0, uint32_t checksum = 0);
    void disconnect(PVNLib::FilterComponent& component, const std::wstring& input);

    // ---- Passes and samples ----
    // Prepares and initialises the component and everything it samples for an output of width x height
    // pixels at `size` pixels per unit, and binds them to this thread for sampling.
    void start_pass(PVNLib::SamplableComponent& top, int32_t width, int32_t height, double size = 1.0,
                    bool seamless = false);
    // The same for several components at once (each with everything it samples).
    void start_pass(const std::vector<PVNLib::SamplableComponent*>& tops, int32_t width, int32_t height,
                    double size = 1.0, bool seamless = false);
    void end_pass();
    // The render's variation in the passes and renders that follow.
    int32_t variation = 1;
    // Whether start_pass initialises the components with the pass's sample flow (the shared values their
    // slaves read), as a render does; off, they are initialised with an empty flow.
    bool sample_flow = false;
    // The script options of the passes and renders that follow.
    bool unsafe_scripts_enabled = false;
    uint32_t lua_instructions_limit = 0;
    // Draft rendering (no antialiasing, reduced input caches) in the passes and renders that follow.
    bool antialiasing_off = false;
    // Renders of the root run the full-resolution pass alone, one sample per pixel as a render without
    // antialiasing does, instead of the final pass with its edge search.
    bool full_resolution_pass = false;
    // A map's cached read at (x, y) in the started pass: sample_cached, or sample_hdr_cached.
    PVNLib::SampleRecord sample(PVNLib::Map& map, double x, double y, bool hdr = false, uint64_t key = 0);
    PVNLib::SampleRecord cached(PVNLib::Map& map, double x, double y, bool hdr) { return sample(map, x, y, hdr); }
    // The class's own computation at (x, y), past the cache.
    PVNLib::SampleRecord compute(PVNLib::Map& map, double x, double y);
    // A curve's cached read at argument t and point (x, y): the record holds the value and the checksum.
    PVNLib::SampleRecord sample_curve(PVNLib::Curve& curve, double t, double x = 0.0, double y = 0.0, uint64_t key = 0);
    double curve_value(PVNLib::Curve& curve, double t, double x = 0.0, double y = 0.0)
    {
        return sample_curve(curve, t, x, y).value;
    }
    // The same cached reads at the arguments ts (point (0, 0)), made by a thread of its own with its own
    // sampling context.
    std::vector<PVNLib::SampleRecord> sample_curve_on_own_thread(PVNLib::Curve& curve, const std::vector<double>& ts);
    // The curve's own computation at argument t and point (x, y), past the cache.
    PVNLib::SampleRecord compute_curve(PVNLib::Curve& curve, double t, double x = 0.0, double y = 0.0);

    // ---- Table rows ----
    // What a table row does to the bench and its component before the pass.
    using Settings = std::function<void(ComponentBench&, PVNLib::Map&)>;
    // Creates a map of the class, applies the settings, starts a 4 x 4 pass on it and returns its read at
    // (0.5, 0.5), HDR or plain; the map (handed out through `created` when asked) stays in the pass.
    Rgba sample_row(const std::wstring& class_name, const Settings& settings, bool hdr,
                    PVNLib::Map** created = nullptr);

    // ---- Real renders ----
    // Renders the root's final output over the whole output into a high-precision block.
    std::unique_ptr<PVNLib::RenderingBlock> render_root(int32_t width, int32_t height, bool seamless = false,
                                                        double size = 1.0);
    // Renders the map through the root (connected to its "Source" for the render) and returns the pixels
    // row by row.
    std::vector<Rgba> render(PVNLib::Map& map, int32_t width, int32_t height, double size = 1.0);

    // ---- Filter files ----
    // The manager's components (the bench's own by default) as the text of a filter file with a minimal
    // information item, and such a text read back into its root item, for round trips of saving and loading.
    std::string save_filter_text() { return save_filter_text(*manager); }
    std::string save_filter_text(const PVNLib::ComponentManager& components);
    static std::unique_ptr<PVNLib::Serialization::DataItem> load_filter_text(const std::string& text);
    // A manager loaded from a filter's root item, with the curve presets the bench's manager has.
    std::unique_ptr<PVNLib::ComponentManager> load_components(const PVNLib::Serialization::DataItem& root);
    // The text loaded into a new manager and saved again: equal to the text when the round trip keeps
    // every byte.
    std::string reloaded_filter_text(const std::string& text);

private:
    PVNLib::Serialization::DataItem m_curve_presets;
    // The presets the manager was built with: the caller's, or m_curve_presets.
    const PVNLib::Serialization::DataItem* m_presets = nullptr;

public:
    std::unique_ptr<PVNLib::CacheStorage, void (*)(PVNLib::CacheStorage*)> storage;
    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> manager;
    PVNLib::DataExchange* exchange = nullptr;
    PVNLib::Renderer* renderer = nullptr;
    std::unique_ptr<PVNLib::Renderer::ThreadSamplingScope> scope;

private:
    void apply_settings(int32_t width, int32_t height, bool seamless, double size);
    std::wstring make_name(const std::wstring& class_name);

    uint32_t m_names = 0;
    // Size of the transparent picture in place; -1 once a test set its own.
    int32_t m_blank_width = 0;
    int32_t m_blank_height = 0;
};

} // namespace ParvaneTests
