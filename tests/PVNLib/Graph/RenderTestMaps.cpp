/*
 * Supplies the map, the curve and the fixture that the renderer tests work with. Both classes
 * register themselves at static initialisation, so the fixture can create them by name through its
 * manager. Each sample of the map goes through compute_sample, which runs the one-shot hook, then
 * a planned interrupt, then the bookkeeping, and only then computes the colour; export sampling
 * goes the same way and scales the result per channel. The colour depends on the sample point and
 * the pattern settings alone, so renders that reach a point by different routes can be compared
 * exactly.
 */
#include "RenderTestMaps.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include <cmath>
#include <cstring>

using namespace PVNLib;

namespace ParvaneTests
{

namespace
{

// Runs before main, so the names are known by the time a fixture asks the manager for them.
const bool render_test_classes_registered = [] {
    ComponentRegistrar<RenderTestMap>::register_class();
    ComponentRegistrar<RenderTestCurve>::register_class();
    return true;
}();

// An entry with key 0 ends the stack. If the key is missing, value keeps what it held before.
bool find_int(const MetadataStack* states, uint64_t key, int32_t& value)
{
    if (states == nullptr)
        return false;
    for (const MetadataEntry& entry : states->entries)
    {
        if (entry.key == 0)
            break;
        if (entry.key == key)
        {
            std::memcpy(&value, entry.value, sizeof(value));
            return true;
        }
    }
    return false;
}

} // namespace

RenderTestMap::RenderTestMap(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, get_class_interface_description())
{
}

RenderTestMap::~RenderTestMap()
{
    // Called in this destructor's body, while the map's own members and overrides still exist.
    prepare_destruction();
}

const ClassInfo& RenderTestMap::get_class_info_static()
{
    static const ClassInfo info(L"TestRenderMap", L"Render Test Map", L"Test", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
    return info;
}

void RenderTestMap::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

void RenderTestMap::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    // Dropped first, so that an exception from the base class or the hook leaves the pointer null,
    // which compute_sample then counts as a sample without set-up.
    m_set_up.reset();
    Map::initialize(renderer, flow_values);
    if (on_next_set_up)
    {
        // The hook is taken out and cleared before it runs: it may throw, and the set-up that
        // follows must not run it again.
        std::function<void()> hook = std::move(on_next_set_up);
        on_next_set_up = nullptr;
        hook();
    }
    m_set_up = std::make_unique<int>(1);
}

void RenderTestMap::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack* states,
                                   uint64_t caller_key)
{
    if (m_set_up == nullptr)
        ++samples_without_set_up;
    last_caller_key = caller_key;
    if (on_next_sample)
    {
        // Cleared before the call because the hook may itself render this map and come back here;
        // left in place, it would recurse without end.
        std::function<void()> hook = std::move(on_next_sample);
        on_next_sample = nullptr;
        hook();
    }
    // An interrupted sample has used up its number too, so the retry gets a new one. Samples taken
    // inside the hook come before this one.
    const uint64_t number = samples++;
    if (number == m_interrupt_at)
    {
        const Interrupt interrupt = m_interrupt;
        // Disarmed before raising, so the same plan cannot strike twice.
        m_interrupt = Interrupt::NONE;
        ++interrupts;
        if (interrupt == Interrupt::ABORT)
            get_renderer().get_execution_context().abort_and_raise();
        if (interrupt == Interrupt::SKIP)
            throw RenderingSkipped();
    }
    // Follows the interrupt, so a sample that was cut short is not counted for its pixel. The map
    // and the point list have no lock; use them only in renders on one thread.
    if (count_pixels)
    {
        find_int(states, PIXEL_COLUMN_METADATA_KEY, last_column);
        find_int(states, PIXEL_ROW_METADATA_KEY, last_row);
        ++pixel_samples[{last_column, last_row}];
    }
    const double x = record.x;
    const double y = record.y;
    if (record_points)
        points.emplace_back(x, y);
    switch (pattern)
    {
    case Pattern::GRADIENT:
        record.red = x;
        record.green = y;
        record.blue = 0.25;
        record.alpha = 1.0;
        record.checksum = 1;
        break;
    case Pattern::EDGE:
    {
        const double value = x < edge_x ? 0.0 : 1.0;
        record.red = record.green = record.blue = value;
        record.alpha = 1.0;
        record.checksum = x < edge_x ? 1 : 2;
        break;
    }
    case Pattern::CHECKER:
    {
        // floor instead of a cast keeps cells equal in size across zero: with cell_size 1, x =
        // -0.5 falls in cell -1, while truncation would put it in cell 0.
        const auto cx = static_cast<int64_t>(std::floor(x / cell_size));
        const auto cy = static_cast<int64_t>(std::floor(y / cell_size));
        const bool odd = ((cx + cy) & 1) != 0;
        record.red = record.green = record.blue = odd ? 1.0 : 0.0;
        record.alpha = 1.0;
        record.checksum = odd ? 2 : 1;
        break;
    }
    case Pattern::NOISE:
    {
        const double v = std::sin(x * 12.9898 + y * 78.233) * 43758.5453;
        record.red = v - std::floor(v);
        record.green = std::cos(x * 3.1 - y * 1.7);
        record.blue = x * y;
        record.alpha = 0.5 + 0.25 * std::sin(x + y);
        // Gives 1 to 4, changing every half unit: x = 1.5 gives 4 and x = 2 gives 1 again. These
        // changes are the edges that supersampling looks for.
        record.checksum = static_cast<uint32_t>(static_cast<int64_t>(std::floor(x * 2.0)) & 3) + 1;
        break;
    }
    }
}

void RenderTestMap::sample_export_multidata(ExportRenderingMultidata& data, SamplingContext& context,
                                            const MetadataStack* states, uint64_t sampling_flags)
{
    SampleRecord record;
    record.x = data.x;
    record.y = data.y;
    // One sample serves all channels of a position, however many bits the mask has.
    compute_sample(record, context, states, sampling_flags);
    for (int n = 0; n < ExportRenderingMultidata::SLOT_COUNT; ++n)
    {
        // Slots outside the mask stay untouched. Channel 128 is bit 7, so its slot 7 gets the
        // colour times 8.
        if ((data.mask & (uint64_t(1) << n)) == 0)
            continue;
        ExportRenderingMultidata::Slot& slot = data.slots[n];
        slot.red = record.red * (n + 1);
        slot.green = record.green * (n + 1);
        slot.blue = record.blue * (n + 1);
        slot.alpha = record.alpha;
        slot.checksum = record.checksum + static_cast<uint32_t>(n);
    }
}

RenderTestCurve::RenderTestCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : Curve(manager, params, get_class_interface_description())
{
}

RenderTestCurve::~RenderTestCurve()
{
    prepare_destruction();
}

const ClassInfo& RenderTestCurve::get_class_info_static()
{
    static const ClassInfo info(L"TestRenderCurve", L"Render Test Curve", L"Test", PLACEMENT_CURVES, true,
                                CLASS_TYPE_CURVE);
    return info;
}

void RenderTestCurve::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

void RenderTestCurve::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    record.value = record.t * slope + offset;
}

RenderFixture::RenderFixture() : renderer(nullptr, nullptr, nullptr, nullptr)
{
    // The manager owns the map; this pointer is valid only until the destructor releases the
    // manager.
    map = &create_render_map(L"render");
}

RenderFixture::~RenderFixture()
{
    // The components go before the renderer they were prepared with; the base releases the fresh manager.
    manager->release();
    manager = std::make_unique<ComponentManager>(dispatcher);
    renderer.release();
}

RenderTestMap& RenderFixture::create_render_map(const std::wstring& name)
{
    return dynamic_cast<RenderTestMap&>(*manager->create_component(L"TestRenderMap", name));
}

} // namespace ParvaneTests
