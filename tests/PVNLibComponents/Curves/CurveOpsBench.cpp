/*
 * Builds small curve graphs out of registered classes and samples them with known inputs. The two
 * probe components write predictable values and fold a chosen word into the record's checksum, so
 * a test can tell from the result which inputs a curve read. A graph is wired first; start() then
 * collects the components behind the top curve, prepares and initialises them and opens the
 * sampling scope that sample() reads through. sample_on_own_thread() reuses the prepared
 * components under a second scope.
 */
#include "CurveOpsBench.h"

#include "PVNLib/ComponentDefaults.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/RenderTarget.h"
#include "PVNLib/RenderingBlock.h"

#include <thread>

using namespace PVNLib;

namespace ParvaneTests
{

GreyProbeMap::GreyProbeMap(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, get_class_interface_description())
{
}

GreyProbeMap::~GreyProbeMap()
{
    // Runs in the most derived destructor, while the object is still a GreyProbeMap; from a base
    // destructor, virtual calls would no longer reach this class.
    prepare_destruction();
}

void GreyProbeMap::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    record.red = record.green = record.blue = grey;
    record.alpha = 1.0;
    // Merged rather than assigned, so words already in the record still count.
    record.checksum = merge_sample_checksum(record.checksum, checksum);
}

const ClassInfo& GreyProbeMap::get_class_info_static()
{
    // Constructed on the first call, so the reference is valid even during static initialisation.
    static const ClassInfo info(L"TestGreyProbeMap", L"Grey Probe", L"Test", PLACEMENT_NOT_LISTED, false,
                                CLASS_TYPE_MAP);
    return info;
}

void GreyProbeMap::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

ProbeCurve::ProbeCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : Curve(manager, params, get_class_interface_description())
{
}

ProbeCurve::~ProbeCurve()
{
    prepare_destruction();
}

void ProbeCurve::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    // Written only when the curve is computed; a read answered from the cache leaves the earlier
    // argument in place.
    last_argument = record.t;
    // With slope 2 and offset 0.5, t = 0.25 gives 1.0; nothing is clamped.
    record.value = slope * record.t + offset;
    record.checksum = merge_sample_checksum(record.checksum, checksum);
}

const ClassInfo& ProbeCurve::get_class_info_static()
{
    static const ClassInfo info(L"TestProbeCurve", L"Probe Curve", L"Test", PLACEMENT_NOT_LISTED, false,
                                CLASS_TYPE_CURVE);
    return info;
}

void ProbeCurve::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

namespace
{

// The constants exist for their initialisers, which register both probes so that connect_grey()
// and connect_probe() can create them by class name.
const bool grey_registered = ComponentRegistrar<GreyProbeMap>::register_class();
const bool probe_registered = ComponentRegistrar<ProbeCurve>::register_class();

// The lookup result is dereferenced directly, so input must name an existing input of the
// component.
ConnectionPoint& point_of(RenderableComponent& component, const std::wstring& input)
{
    return *component.get_interface().get_connection_point(input);
}

} // namespace

uint32_t read_checksum(std::initializer_list<uint32_t> words)
{
    // Two stages: the words build up the curve's own checksum from 0, then that result is merged
    // into the caller's record, also at 0. For a single word this equals fresh_record_word().
    uint32_t own = 0;
    for (uint32_t word : words)
        own = merge_sample_checksum(own, word);
    return merge_sample_checksum(0, own);
}

CurveOpsBench::CurveOpsBench()
{
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    manager = std::make_unique<ComponentManager>(dispatcher);
    renderer = new Renderer(nullptr, nullptr, nullptr, nullptr);
}

CurveOpsBench::~CurveOpsBench()
{
    // Teardown order matters: the scope goes first because it was opened on the renderer and
    // components released below, and the defaults go last because they were installed before the
    // manager.
    end_pass();
    manager->release();
    manager.reset();
    dispatcher.release();
    renderer->release();
    delete renderer;
    ComponentDefaults::remove_instance();
}

Curve& CurveOpsBench::create(const std::wstring& class_name)
{
    // The cast is to a reference, so a class that is not a curve throws std::bad_cast instead of
    // yielding null.
    return dynamic_cast<Curve&>(*manager->create_component(class_name, manager->generate_component_name(class_name)));
}

void CurveOpsBench::set_value(RenderableComponent& component, const std::wstring& input, double value)
{
    point_of(component, input).set_real_value(value);
}

void CurveOpsBench::set_bool(RenderableComponent& component, const std::wstring& input, bool value)
{
    point_of(component, input).set_bool_value(value);
}

void CurveOpsBench::set_index(RenderableComponent& component, const std::wstring& input, uint32_t value)
{
    point_of(component, input).set_unsigned_value(value);
}

GreyProbeMap& CurveOpsBench::connect_grey(RenderableComponent& component, const std::wstring& input, double grey,
                                       uint32_t checksum)
{
    auto& map = dynamic_cast<GreyProbeMap&>(
        *manager->create_component(L"TestGreyProbeMap", manager->generate_component_name(L"TestGreyProbeMap")));
    map.grey = grey;
    map.checksum = checksum;
    connect(component, input, map);
    return map;
}

ProbeCurve& CurveOpsBench::connect_probe(RenderableComponent& component, const std::wstring& input, double slope,
                                      double offset, uint32_t checksum)
{
    auto& curve = dynamic_cast<ProbeCurve&>(
        *manager->create_component(L"TestProbeCurve", manager->generate_component_name(L"TestProbeCurve")));
    curve.slope = slope;
    curve.offset = offset;
    curve.checksum = checksum;
    connect(component, input, curve);
    return curve;
}

void CurveOpsBench::connect(RenderableComponent& component, const std::wstring& input, RenderableComponent& source)
{
    point_of(component, input).connect(&source);
}

void CurveOpsBench::start(Curve& top, int32_t variation)
{
    // Closes the scope of an earlier start(), so one bench can run several passes.
    end_pass();
    m_top = &top;
    if (variation != 0)
    {
        // The rendering settings take effect with a run: draw the curve once into a small block.
        RenderingSettings settings;
        settings.variation = variation;
        renderer->set_settings(settings);
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 4, 4}, false, false);
        RenderTarget target;
        target.add(1, &block);
        renderer->render(target, top, 0, false, true);
    }
    std::vector<SamplableComponent*> components;
    top.collect_samplable_components(components);
    renderer->reset_sampling_context_slots();
    // Two loops, so that all components are prepared before the first one is initialised.
    for (SamplableComponent* component : components)
        component->prepare(*renderer);
    for (SamplableComponent* component : components)
        component->initialize(*renderer, {});
    m_scope = std::make_unique<Renderer::ThreadSamplingScope>(*renderer, components);
}

SampleRecord CurveOpsBench::sample(double x)
{
    SampleRecord record;
    record.t = x;
    // Needs a preceding start(): m_top and m_scope are null until then.
    m_top->sample_cached(record, m_scope->get_context(), nullptr, 0);
    return record;
}

std::vector<SampleRecord> CurveOpsBench::sample_on_own_thread(const std::vector<double>& xs)
{
    std::vector<SampleRecord> records;
    std::thread worker([&] {
        std::vector<SamplableComponent*> components;
        m_top->collect_samplable_components(components);
        // Sampling state belongs to a thread, so the worker opens its own scope; the components
        // are not prepared again.
        Renderer::ThreadSamplingScope scope(*renderer, components);
        for (double x : xs)
        {
            SampleRecord record;
            record.t = x;
            m_top->sample_cached(record, scope.get_context(), nullptr, 0);
            records.push_back(record);
        }
        scope.close();
    });
    // The lambda captures locals by reference; joining keeps them alive for the worker and makes
    // its records visible here.
    worker.join();
    return records;
}

void CurveOpsBench::end_pass()
{
    // Does nothing when no pass is open, which is the case on the first start().
    if (m_scope)
        m_scope->close();
    m_scope.reset();
}

} // namespace ParvaneTests
