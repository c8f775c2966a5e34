/*
 * Builds a small render job around a component manager, so that a test can create components, wire
 * their inputs to known sources and sample them directly. A test creates and connects components,
 * calls start_pass, samples, and then calls end_pass. start_pass renders the root once, prepares
 * and initializes the components reachable from the given tops, and opens the sampling scope that
 * the sampling methods on the calling thread use. Pictures reach the data exchange as encoded
 * files in memory, so they pass through the real readers. The text helpers at the end save
 * components and load them again for round trips.
 */
#include "ComponentBench.h"

#include "support/FilterText.h"

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Graph/SampleFlowMap.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/ServiceComponents.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPFM.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/MemoryStream.h"

#include <cmath>

#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace ParvaneTests
{

// The bench's sources, built on the component frame like any library class.
class BenchConstantMap : public MapFrame<BenchConstantMap>
{
public:
    BenchConstantMap(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params) {}
    // Called from the most derived destructor, while the object is still whole; once a base
    // destructor runs, overrides of this class can no longer be reached.
    ~BenchConstantMap() override { prepare_destruction(); }

    // Set per instance, so one class can stand for a clamped or an unclamped source.
    bool clamps_output() const override { return clamps; }
    // The colour is overwritten, but the checksum is merged into what the record already holds, so
    // a test can see that this source was evaluated.
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.red = color[0];
        record.green = color[1];
        record.blue = color[2];
        record.alpha = color[3];
        record.checksum = merge_sample_checksum(record.checksum, checksum);
    }

    static const ClassInfo& get_class_info_static()
    {
        // A local static is built once, on first use, and every instance returns the same object.
        static const ClassInfo info(L"BenchConstantMap", L"Bench Constant Map", L"Test", PLACEMENT_NOT_LISTED, false,
                                    CLASS_TYPE_MAP);
        return info;
    }
    // An empty description: this source has no inputs and ends the chain of components.
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

    Rgba color{0.0, 0.0, 0.0, 1.0};
    uint32_t checksum = 0;
    bool clamps = true;
};

// Shows where a component samples its input by returning the position as colour: a sample at
// (0.25, 0.75) comes back as 0.25, 0.75, 0, 1. The record's checksum stays as it was.
class BenchProbeMap : public MapFrame<BenchProbeMap>
{
public:
    BenchProbeMap(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params) {}
    ~BenchProbeMap() override { prepare_destruction(); }

    bool clamps_output() const override { return true; }
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.red = record.x;
        record.green = record.y;
        record.blue = 0.0;
        record.alpha = 1.0;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"BenchProbeMap", L"Bench Probe Map", L"Test", PLACEMENT_NOT_LISTED, false,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
};

BenchCurve::BenchCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
{
}

BenchCurve::~BenchCurve()
{
    prepare_destruction();
}

void BenchCurve::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    // Kept so that a test can read which argument a component handed to its curve. Each evaluation
    // overwrites it.
    last_argument = record.t;
    switch (kind)
    {
    case IDENTITY:
        record.value = record.t;
        break;
    case CONSTANT:
        record.value = constant;
        break;
    case LINEAR:
        // With slope 2 and offset 0.5, t = 0.25 gives 1.0. The result is not limited to 0..1.
        record.value = slope * record.t + offset;
        break;
    }
    record.checksum = merge_sample_checksum(record.checksum, checksum);
}

const ClassInfo& BenchCurve::get_class_info_static()
{
    static const ClassInfo info(L"BenchCurve", L"Bench Curve", L"Test", PLACEMENT_NOT_LISTED, false, CLASS_TYPE_CURVE);
    return info;
}

} // namespace ParvaneTests

namespace PVNLib
{
using ParvaneTests::BenchConstantMap;
using ParvaneTests::BenchCurve;
using ParvaneTests::BenchProbeMap;
// Registration lets create_component find these classes by name, just like library classes. The
// using declarations above make the unqualified names visible inside PVNLib.
PVN_REGISTER_COMPONENT(BenchConstantMap)
PVN_REGISTER_COMPONENT(BenchProbeMap)
PVN_REGISTER_COMPONENT(BenchCurve)
} // namespace PVNLib

namespace ParvaneTests
{

namespace
{

template <class Bitmap, class Channel>
void fill(Bitmap& bitmap, int32_t width, int32_t height, int channels, double scale,
          const ComponentBench::ColorFunction& colour)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // Called once per pixel, row by row from y = 0, so a function that keeps state sees a
            // fixed order.
            const std::array<double, 4> c = colour(x, y);
            for (int i = 0; i < channels; ++i)
                bitmap.get_row(y)[x].channels[i] =
                    scale == 0.0 ? static_cast<Channel>(c[i]) : static_cast<Channel>(std::lround(c[i] * scale));
        }
}

// The picture as a file in memory, handed to the reader.
void read_picture(PictureFormat format, int32_t width, int32_t height, const ComponentBench::ColorFunction& colour,
                  const std::function<void(Zelk::IO::Stream&)>& reader)
{
    Zelk::IO::MemoryStream file;
    switch (format)
    {
    case PictureFormat::PNG8:
    {
        G::BitmapRGBA_U8 bitmap(width, height);
        fill<G::BitmapRGBA_U8, uint8_t>(bitmap, width, height, 4, 255.0, colour);
        G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
        break;
    }
    case PictureFormat::PNG16:
    {
        G::BitmapRGBA_U16 bitmap(width, height);
        fill<G::BitmapRGBA_U16, uint16_t>(bitmap, width, height, 4, 65535.0, colour);
        G::write_png(bitmap, file, G::png_rgba, G::png_channel_16_bits, G::png_compression_default);
        break;
    }
    case PictureFormat::PFM:
    {
        // This format has three channels here, so the colour function's alpha is dropped. Values
        // are stored as floats without rounding, which lets colours above 1 through.
        G::BitmapRGB_F32 bitmap(width, height);
        fill<G::BitmapRGB_F32, float>(bitmap, width, height, 3, 0.0, colour);
        G::write_pfm(bitmap, file, true);
        break;
    }
    }
    // The reader gets a second stream made from the written bytes, and file is released after it
    // on both paths.
    Zelk::IO::MemoryStream stream(file.get_data(), file.get_size());
    // Both streams need release whether or not the reader succeeds. An exception is passed on
    // afterwards, so the test still sees why a picture was refused.
    try
    {
        reader(stream);
    }
    catch (...)
    {
        stream.release();
        file.release();
        throw;
    }
    stream.release();
    file.release();
}

} // namespace

ComponentBench::ComponentBench(const Serialization::DataItem* curve_presets)
    : m_curve_presets(L"CurvePresets"),
      storage(new CacheStorage(64ull << 20, std::filesystem::temp_directory_path().wstring()), [](CacheStorage* s) {
          s->release();
          delete s;
      })
{
    // Installed before the manager exists and removed as the last step of the destructor, so the
    // defaults are in place for the manager's whole life.
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    m_curve_presets.add_unique_item(L"Index");
    // Without presets from the caller, the bench's own item with an empty Index is used. Just the
    // pointer is kept, and load_components uses it again later, so a caller's item must outlive
    // the bench.
    m_presets = curve_presets != nullptr ? curve_presets : &m_curve_presets;
    manager = std::make_unique<ComponentManager>(dispatcher, m_presets);
    exchange = new DataExchange(storage.get(), false, 1.0);
    // The renderer is given the storage and the exchange, so both have to exist by now.
    renderer = new Renderer(storage.get(), nullptr, exchange, nullptr);
}

// Takes things down from user to used: the open pass refers to the renderer, the manager to the
// dispatcher, and the renderer to the exchange. Each object gets its release call before it is
// destroyed.
ComponentBench::~ComponentBench()
{
    end_pass();
    manager->release();
    manager.reset();
    dispatcher.release();
    renderer->release();
    delete renderer;
    exchange->release();
    delete exchange;
    ComponentDefaults::remove_instance();
}

// One counter serves all classes, so two unnamed components of the same class get different names.
std::wstring ComponentBench::make_name(const std::wstring& class_name)
{
    return class_name + std::to_wstring(++m_names);
}

FilterComponent& ComponentBench::create_component(const std::wstring& class_name, const std::wstring& name)
{
    return *manager->create_component(class_name, name.empty() ? make_name(class_name) : name);
}

// The cast is to a reference, so a class that is not a map throws std::bad_cast here instead of
// failing later.
Map& ComponentBench::create_map(const std::wstring& class_name, const std::wstring& name)
{
    return dynamic_cast<Map&>(create_component(class_name, name));
}

Curve& ComponentBench::create_curve(const std::wstring& class_name, const std::wstring& name)
{
    return dynamic_cast<Curve&>(create_component(class_name, name));
}

RootComponent& ComponentBench::root()
{
    return dynamic_cast<RootComponent&>(manager->get_root_map());
}

// The component must be renderable and the input must exist: the lookup result is dereferenced
// directly.
ConnectionPoint& ComponentBench::point(FilterComponent& component, const std::wstring& input)
{
    return *dynamic_cast<RenderableComponent&>(component).get_interface().get_connection_point(input);
}

// Each call creates a new source, so two inputs never share one. The returned map can be connected
// elsewhere too.
Map& ComponentBench::connect_constant(FilterComponent& component, const std::wstring& input, const Rgba& color,
                                      uint32_t checksum)
{
    auto& source = dynamic_cast<BenchConstantMap&>(create_component(L"BenchConstantMap"));
    source.color = color;
    source.checksum = checksum;
    point(component, input).connect(&source);
    return source;
}

Map& ComponentBench::connect_probe(FilterComponent& component, const std::wstring& input)
{
    Map& source = create_map(L"BenchProbeMap");
    point(component, input).connect(&source);
    return source;
}

Curve& ComponentBench::connect_constant_curve(FilterComponent& component, const std::wstring& input, double c)
{
    auto& curve = dynamic_cast<BenchCurve&>(create_component(L"BenchCurve"));
    curve.kind = BenchCurve::CONSTANT;
    curve.constant = c;
    point(component, input).connect(&curve);
    return curve;
}

// Like connect_constant with three equal channels and alpha 1, but the source reports its output
// as unclamped, for greys outside 0..1.
Map& ComponentBench::connect_grey(FilterComponent& component, const std::wstring& input, double grey, uint32_t checksum)
{
    // The cast back holds because connect_constant creates a BenchConstantMap and returns that
    // very object.
    auto& source =
        dynamic_cast<BenchConstantMap&>(connect_constant(component, input, {grey, grey, grey, 1.0}, checksum));
    source.clamps = false;
    return source;
}

// The checksum is merged in at each evaluation of the curve, which lets a test tell from the
// result whether the curve was read.
BenchCurve& ComponentBench::connect_linear_curve(FilterComponent& component, const std::wstring& input, double slope,
                                                 double offset, uint32_t checksum)
{
    auto& curve = dynamic_cast<BenchCurve&>(create_component(L"BenchCurve"));
    curve.kind = BenchCurve::LINEAR;
    curve.slope = slope;
    curve.offset = offset;
    curve.checksum = checksum;
    point(component, input).connect(&curve);
    return curve;
}

Curve& ComponentBench::connect_identity_curve(FilterComponent& component, const std::wstring& input)
{
    // kind is not set here, unlike in the constant and linear variants: this relies on the value a
    // new BenchCurve starts with.
    Curve& curve = create_curve(L"BenchCurve");
    point(component, input).connect(&curve);
    return curve;
}

void ComponentBench::disconnect(FilterComponent& component, const std::wstring& input)
{
    point(component, input).connect(nullptr);
}

// variation, the script options and antialiasing_off are bench members read at this point, so a
// change to them takes effect at the next render or pass, not in one already open.
void ComponentBench::apply_settings(int32_t width, int32_t height, bool seamless, double size)
{
    RenderingSettings settings;
    settings.output_width = width;
    settings.output_height = height;
    settings.seamless = seamless;
    settings.size = size;
    settings.variation = variation;
    settings.unsafe_scripts_enabled = unsafe_scripts_enabled;
    settings.lua_instructions_limit = lua_instructions_limit;
    settings.antialiasing_off = antialiasing_off;
    renderer->set_settings(settings);
}

void ComponentBench::set_image(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour)
{
    read_picture(format, width, height, colour, [&](Zelk::IO::Stream& stream) { exchange->set_image(stream); });
    // Marks the picture as the test's own, which stops render_root from replacing it with a blank
    // one.
    m_blank_width = -1;
}

// Leaves m_blank_width alone: a mask by itself does not stop render_root from supplying the blank
// picture.
void ComponentBench::set_mask(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour)
{
    read_picture(format, width, height, colour, [&](Zelk::IO::Stream& stream) { exchange->set_mask(stream); });
}

std::unique_ptr<RenderingBlock> ComponentBench::render_root(int32_t width, int32_t height, bool seamless, double size)
{
    // An open sampling scope belongs to the previous settings, so it is closed before the renderer
    // gets new ones.
    end_pass();
    // Without a picture of its own the render job gets a transparent one of the output's size.
    if (m_blank_width >= 0 && (m_blank_width != width || m_blank_height != height))
    {
        set_image(PictureFormat::PNG8, width, height, [](int32_t, int32_t) { return Rgba{0.0, 0.0, 0.0, 0.0}; });
        // Must follow set_image, which has just reset the width to -1. With the size recorded, a
        // blank 8 x 8 picture is kept for the next 8 x 8 render and replaced for a 4 x 4 one.
        m_blank_width = width;
        m_blank_height = height;
    }
    apply_settings(width, height, seamless, size);
    auto block = std::make_unique<RenderingBlock>(RenderingBlock::Rectangle{0, 0, width, height}, true, false);
    RenderTarget target;
    target.add(1, block.get());
    // Start, end and current pass are all set to this value, so exactly one pass is requested.
    const RenderPass pass = full_resolution_pass ? 1 : RENDER_PASS_FINAL;
    renderer->render(
        target, root(),
        PVNLib::MapRenderRequest{.start_pass = pass, .end_pass = pass, .pass = pass, .prepare_components = true});
    return block;
}

// Connects the map to the root's Source just for this render and clears the input afterwards. The
// pixels come back row by row, so (x, y) is at index y * width + x: in a picture 4 wide, (1, 2) is
// at 9.
std::vector<Rgba> ComponentBench::render(Map& map, int32_t width, int32_t height, double size)
{
    ConnectionPoint& source = point(root(), L"Source");
    source.connect(&map);
    const auto block = render_root(width, height, false, size);
    source.connect(nullptr);
    std::vector<Rgba> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const auto& pixel = block->get_high_precision_bitmap().get_row(y)[x];
            pixels.push_back({pixel.channels[0], pixel.channels[1], pixel.channels[2], pixel.channels[3]});
        }
    return pixels;
}

void ComponentBench::start_pass(SamplableComponent& top, int32_t width, int32_t height, double size, bool seamless)
{
    start_pass(std::vector<SamplableComponent*>{&top}, width, height, size, seamless);
}

// Opens a pass over several top components at once. Settings, connections and pictures should be
// in place before the call, because preparation and initialization happen here.
void ComponentBench::start_pass(const std::vector<SamplableComponent*>& tops, int32_t width, int32_t height,
                                double size, bool seamless)
{
    end_pass();
    // A render of the root first puts the renderer's effective settings and context in place.
    render_root(width, height, seamless, size);
    std::vector<SamplableComponent*> components;
    for (SamplableComponent* top : tops)
        top->collect_samplable_components(components);
    renderer->reset_sampling_context_slots();
    // Separate loops, so that every component is prepared before the first one is initialized.
    for (SamplableComponent* component : components)
        component->prepare(*renderer);
    if (sample_flow)
    {
        // All components join the graph before compute runs, since the flow values depend on the
        // whole graph. Each component then receives its own values; with sample_flow off it
        // receives an empty list.
        SampleFlowMap flow_map;
        for (SamplableComponent* component : components)
            component->add_to_graph(flow_map);
        flow_map.compute();
        for (SamplableComponent* component : components)
            component->initialize(*renderer, flow_map.get_flow_values(component));
    }
    else
        for (SamplableComponent* component : components)
            component->initialize(*renderer, {});
    // Opened last, when the components are ready. The sampling methods take their context from it,
    // so they need a pass that is still open.
    scope = std::make_unique<Renderer::ThreadSamplingScope>(*renderer, components);
}

// Can be called with no pass open, as start_pass and the destructor do; it then changes nothing.
void ComponentBench::end_pass()
{
    if (scope)
        scope->close();
    scope.reset();
}

// Calls compute_sample directly, bypassing the cached entry points, so the map itself is evaluated
// on each call. The record starts fresh, so its checksum holds what this evaluation added.
SampleRecord ComponentBench::compute(Map& map, double x, double y)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    map.compute_sample(record, scope->get_context(), nullptr, 0);
    return record;
}

// Goes through the cached entry points, the HDR one on request. The key is handed on, so a test
// can repeat one key or change it at the same position.
SampleRecord ComponentBench::sample(Map& map, double x, double y, bool hdr, uint64_t key)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    if (hdr)
        map.sample_hdr_cached(record, scope->get_context(), nullptr, key);
    else
        map.sample_cached(record, scope->get_context(), nullptr, key);
    return record;
}

namespace
{

SampleRecord curve_record(double t, double x, double y)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    record.t = t;
    return record;
}

} // namespace

SampleRecord ComponentBench::sample_curve(Curve& curve, double t, double x, double y, uint64_t key)
{
    SampleRecord record = curve_record(t, x, y);
    curve.sample_cached(record, scope->get_context(), nullptr, key);
    return record;
}

// Samples the curve under a sampling scope opened on a second thread, next to the pass of the
// calling thread. The curve must already be initialized by start_pass, since nothing is prepared
// here.
std::vector<SampleRecord> ComponentBench::sample_curve_on_own_thread(Curve& curve, const std::vector<double>& ts)
{
    std::vector<SampleRecord> records;
    std::thread worker([&] {
        std::vector<SamplableComponent*> components;
        curve.collect_samplable_components(components);
        Renderer::ThreadSamplingScope own_scope(*renderer, components);
        for (double t : ts)
        {
            SampleRecord record = curve_record(t, 0.0, 0.0);
            curve.sample_cached(record, own_scope.get_context(), nullptr, 0);
            records.push_back(record);
        }
        own_scope.close();
    });
    // records is written by the worker alone and read after join, so it needs no lock.
    worker.join();
    return records;
}

SampleRecord ComponentBench::compute_curve(Curve& curve, double t, double x, double y)
{
    SampleRecord record = curve_record(t, x, y);
    curve.compute_sample(record, scope->get_context(), nullptr, 0);
    return record;
}

// The settings run before the pass starts, so the connections they make are part of it. The pass
// is left open and created receives the map, so the caller can go on sampling it.
Rgba ComponentBench::sample_row(const std::wstring& class_name, const Settings& settings, bool hdr, Map** created)
{
    Map& map = create_map(class_name);
    settings(*this, map);
    start_pass(map, 4, 4);
    if (created != nullptr)
        *created = &map;
    return rgba_of(sample(map, 0.5, 0.5, hdr));
}

std::string ComponentBench::save_filter_text(const ComponentManager& components)
{
    Serialization::DataItem root(L"Filter");
    components.save(root);
    // The custom classes (script classes) the components belong to, ahead of them in the file.
    if (dispatcher.has_custom_classes())
        dispatcher.save_custom_classes(root, components);
    Serialization::DataItem& information = root.add_unique_item(L"Information");
    // Author, name and version are fixed, so two saved texts differ just where their components
    // do.
    information.add_parameter(Serialization::TYPE_ID, L"author").set_id(L"tester");
    information.add_parameter(Serialization::TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"Test"));
    information.add_parameter(Serialization::TYPE_UNSIGNED, L"major_version").set_unsigned(1);
    information.add_parameter(Serialization::TYPE_UNSIGNED, L"minor_version").set_unsigned(0);
    return write_filter_text(dispatcher, components, root);
}

std::unique_ptr<Serialization::DataItem> ComponentBench::load_filter_text(const std::string& text)
{
    return read_filter_text(text);
}

// The new manager shares the bench's dispatcher and presets, so it must not outlive the bench, and
// the caller calls release on it before letting it go.
std::unique_ptr<ComponentManager> ComponentBench::load_components(const Serialization::DataItem& root)
{
    return std::make_unique<ComponentManager>(dispatcher, m_presets, root);
}

// Loads the text and saves it again; comparing the result with the input shows whether anything
// was lost on the way.
std::string ComponentBench::reloaded_filter_text(const std::string& text)
{
    // The parsed tree is a temporary that lives until the end of this statement: long enough for
    // the manager's constructor, but gone before the save.
    const std::unique_ptr<ComponentManager> loaded = load_components(*load_filter_text(text));
    const std::string again = save_filter_text(*loaded);
    loaded->release();
    return again;
}

} // namespace ParvaneTests
