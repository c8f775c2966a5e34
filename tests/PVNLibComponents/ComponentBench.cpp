#include "ComponentBench.h"

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/RenderTarget.h"
#include "PVNLib/SamplableComponent.h"

#include "Zelk_Core/Strings.h"

#include <filesystem>
#include <stdexcept>

using namespace PVNLib;

namespace ParvaneTests
{

// The bench's sources, built on the component frame like any library class.
class BenchConstantMap : public MapFrame<BenchConstantMap>
{
public:
    BenchConstantMap(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params) {}
    ~BenchConstantMap() override { prepare_destruction(); }

    bool clamps_output() const override { return true; }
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
        static const ClassInfo info(L"BenchConstantMap", L"Bench Constant Map", L"Test", PLACEMENT_NOT_LISTED, false,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

    Rgba color{0.0, 0.0, 0.0, 1.0};
    uint32_t checksum = 0;
};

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

class BenchCurve : public CurveFrame<BenchCurve>
{
public:
    BenchCurve(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params) {}
    ~BenchCurve() override { prepare_destruction(); }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.value = identity ? record.t : constant;
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"BenchCurve", L"Bench Curve", L"Test", PLACEMENT_NOT_LISTED, false,
                                    CLASS_TYPE_CURVE);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }

    bool identity = true;
    double constant = 0.0;
};

} // namespace ParvaneTests

namespace PVNLib
{
using ParvaneTests::BenchConstantMap;
using ParvaneTests::BenchCurve;
using ParvaneTests::BenchProbeMap;
PVN_REGISTER_COMPONENT(BenchConstantMap)
PVN_REGISTER_COMPONENT(BenchProbeMap)
PVN_REGISTER_COMPONENT(BenchCurve)
} // namespace PVNLib

namespace ParvaneTests
{

ComponentBench::ComponentBench()
    : storage(new CacheStorage(64ull << 20, std::filesystem::temp_directory_path().wstring()), [](CacheStorage* s) {
          s->release();
          delete s;
      })
{
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    manager = std::make_unique<ComponentManager>(dispatcher);
    exchange = new DataExchange(storage.get(), false, 1.0);
    renderer = new Renderer(storage.get(), nullptr, exchange, nullptr);
}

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

std::wstring ComponentBench::make_name(const std::wstring& class_name)
{
    return class_name + std::to_wstring(++m_names);
}

FilterComponent& ComponentBench::create_component(const std::wstring& class_name, const std::wstring& name)
{
    return *manager->create_component(class_name, name.empty() ? make_name(class_name) : name);
}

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

ConnectionPoint& ComponentBench::point(FilterComponent& component, const std::wstring& input)
{
    return *dynamic_cast<RenderableComponent&>(component).get_interface().get_connection_point(input);
}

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
    curve.identity = false;
    curve.constant = c;
    point(component, input).connect(&curve);
    return curve;
}

Curve& ComponentBench::connect_identity_curve(FilterComponent& component, const std::wstring& input)
{
    Curve& curve = create_curve(L"BenchCurve");
    point(component, input).connect(&curve);
    return curve;
}

void ComponentBench::disconnect(FilterComponent& component, const std::wstring& input)
{
    point(component, input).connect(nullptr);
}

void ComponentBench::apply_settings(int32_t width, int32_t height, bool seamless, double size)
{
    RenderingSettings settings;
    settings.output_width = width;
    settings.output_height = height;
    settings.seamless = seamless;
    settings.size = size;
    renderer->set_settings(settings);
}

std::unique_ptr<RenderingBlock> ComponentBench::render_root(int32_t width, int32_t height, bool seamless, double size)
{
    end_pass();
    apply_settings(width, height, seamless, size);
    auto block = std::make_unique<RenderingBlock>(RenderingBlock::Rectangle{0, 0, width, height}, true, false);
    RenderTarget target;
    target.add(1, block.get());
    renderer->render(target, root(), 0, RENDER_PASS_FINAL, RENDER_PASS_FINAL, RENDER_PASS_FINAL, false, false, false,
                     true, 1, 0);
    return block;
}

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
    end_pass();
    // A render of the root first puts the renderer's effective settings and context in place.
    render_root(width, height, seamless, size);
    std::vector<SamplableComponent*> components;
    top.collect_samplable_components(components);
    renderer->reset_sampling_context_slots();
    for (SamplableComponent* component : components)
        component->prepare(*renderer);
    for (SamplableComponent* component : components)
        component->initialize(*renderer, {});
    scope = std::make_unique<Renderer::ThreadSamplingScope>(*renderer, components);
}

void ComponentBench::end_pass()
{
    if (scope)
        scope->close();
    scope.reset();
}

SampleRecord ComponentBench::compute(Map& map, double x, double y)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    map.compute_sample(record, scope->get_context(), nullptr, 0);
    return record;
}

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

SampleRecord ComponentBench::sample_curve(Curve& curve, double t, double x, double y, uint64_t key)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    record.t = t;
    curve.sample_cached(record, scope->get_context(), nullptr, key);
    return record;
}

} // namespace ParvaneTests
