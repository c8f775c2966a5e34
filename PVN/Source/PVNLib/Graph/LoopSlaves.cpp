/*
 * Computes what a loop's slaves yield at a given pass, read from the metadata stack under the
 * loop's key. Accumulated recurses into the loop's body with the count lowered by one and ends at
 * its Initial input; the value slaves turn the count into a blend of two inputs or a linear
 * number. When the stack has no count, a slave derives one from its preview setting, so it can be
 * shown on its own; without a loop it yields magenta. Inputs are read as initialize() last stored
 * them, and Accumulated also needs its nesting counter bound to the sampling context before it is
 * sampled.
 */
#include "PVNLib/Graph/LoopSlaves.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Loop.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SampleFlowMap.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <algorithm>
#include <memory>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

ClassInfo make_slave_class_info(const wchar_t* class_name, const wchar_t* display_name)
{
    return ClassInfo(class_name, display_name, L"Slaves", 3, false, CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 1, 0, 0, true);
}

void add_color_input(ComponentInterfaceDescription& description, const wchar_t* name)
{
    description.add_descriptor(
        ConnectionPointDescriptor(name, name, CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR, 0, 0));
}

// Unlike the colour inputs these are marked samplable. A connected map may still deliver colour,
// which read_input() folds into one number.
void add_grey_input(ComponentInterfaceDescription& description, const wchar_t* name)
{
    description.add_descriptor(ConnectionPointDescriptor(name, name, CONNECTION_POINT_GRAYSCALE,
                                                         CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE, 0, 0));
}

[[noreturn]] void refuse_preset_schema()
{
    throw Zelk::RuntimeError(L"Preset schema is not supported.");
}

} // namespace

// The class information and the schemas of a slave class: the slave items and the inputs of its interface
// description; slaves have no preset schema.
#define PVNLIB_DEFINE_SLAVE_CLASS(Class, class_name, display_name)                     \
    const ClassInfo& Class::get_class_info_static()                                    \
    {                                                                                  \
        static const ClassInfo info = make_slave_class_info(class_name, display_name); \
        return info;                                                                   \
    }                                                                                  \
    void Class::create_component_schema(Schema& item)                                  \
    {                                                                                  \
        add_slave_schema(item, get_class_interface_description());                     \
    }                                                                                  \
    void Class::create_defaults_schema(Schema& item)                                   \
    {                                                                                  \
        get_class_interface_description().create_schema(item);                         \
    }                                                                                  \
    void Class::create_preset_schema(Schema&)                                          \
    {                                                                                  \
        refuse_preset_schema();                                                        \
    }

// ---- Slave base ----

LoopSlave::LoopSlave(ComponentManager* manager, const ComponentCreateParams& params,
                     const ComponentInterfaceDescription& description, const wchar_t* missing_loop_message)
    : Map(manager, params, description), m_missing_loop_message(missing_loop_message)
{
}

// While this body runs the object still has the dynamic type of this class, which is why the
// derived destructors make the same call themselves. For a LoopPosition it runs at three levels,
// so it has to tolerate repeated calls.
LoopSlave::~LoopSlave()
{
    prepare_destruction();
}

// The message given to the constructor is a format string and must hold two %ls: the component's
// name, then its description.
void LoopSlave::raise_missing_loop() const
{
    throw Zelk::RuntimeError(format(m_missing_loop_message, get_name().c_str(), Zelk::describe_object(this).c_str()));
}

// Lowers a preview that exceeds the loop's present count, even from a const reader. With a preview
// of 5 and Iterations cut to 3 the preview becomes 3, and it stays 3 if Iterations is raised
// again. The loop must be set, so callers test m_loop first.
uint32_t LoopSlave::limit_preview() const
{
    const uint32_t iterations = m_loop->get_iterations_count();
    if (m_iteration_preview > iterations)
        m_iteration_preview = iterations;
    return iterations;
}

void LoopSlave::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    Map::get_properties(properties, interface_id);
    // A slave without a loop leaves the property out of the list, because asking for it by name
    // would throw.
    if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY) && m_loop != nullptr)
        append_property(properties, get_property(L"IterationPreview", interface_id));
}

Property LoopSlave::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name != L"IterationPreview")
        return Map::get_property(name, interface_id);
    if (m_loop == nullptr)
        raise_missing_loop();
    Property property(const_cast<LoopSlave&>(*this), L"IterationPreview", L"Iteration (Preview)", PROPERTY_UNSIGNED, 5,
                      interface_id, false);
    // The limit is applied before the value is written, so the value does not exceed the upper
    // bound set on the next line.
    const uint32_t iterations = limit_preview();
    property.set_unsigned_range(1, iterations);
    property.set_unsigned(m_iteration_preview);
    return property;
}

void LoopSlave::set_property(const Property& property)
{
    if (property.get_name() != L"IterationPreview")
    {
        Map::set_property(property);
        return;
    }
    if (m_loop == nullptr)
        raise_missing_loop();
    const uint32_t iterations = m_loop->get_iterations_count();
    if (m_iteration_preview > iterations)
        m_iteration_preview = iterations;
    else
        m_iteration_preview = property.get_unsigned();
    m_loop->set_property_on_slaves(property, this);
    notify_changed(nullptr);
}

// Stored data without an IterationPreview item leaves the current preview as it is.
void LoopSlave::fetch(FetchItemHolder& holder)
{
    Map::fetch(holder);
    const DataItem& item = holder.get_item();
    if (item.has_item(L"IterationPreview"))
        m_iteration_preview = item.get_item(L"IterationPreview").get_parameter(L"value").get_unsigned();
}

// The item and parameter names must match those in fetch() and add_slave_schema(), where the value
// is declared as required.
void LoopSlave::store(StoreItemHolder& holder) const
{
    Map::store(holder);
    holder.get_item()
        .add_unique_item(L"IterationPreview")
        .add_parameter(TYPE_UNSIGNED, L"value")
        .set_unsigned(m_iteration_preview);
}

void LoopSlave::add_slave_schema(Schema& item, const ComponentInterfaceDescription& description)
{
    FilterComponent::create_component_schema(item);
    description.create_schema(item);
    item.add_item(L"IterationPreview", ITEM_UNIQUE).add_parameter(L"value", TYPE_UNSIGNED, PARAMETER_REQUIRED);
}

// A slave without a loop has no key to ask for, so this raises an error, whereas sampling such a
// slave gives magenta.
void LoopSlave::collect_shared_values(MetadataDeclarationSet&, MetadataDeclarationSet& required) const
{
    if (m_loop == nullptr)
        throw Zelk::RuntimeError(format(L"Missing master component in the slave component %p('%ls')",
                                        static_cast<const void*>(this), Zelk::describe_object(this).c_str()));
    required.insert({m_loop, 1, m_loop->get_shared_value_key(1), METADATA_REQUIRES, 0});
}

Perks LoopSlave::get_own_perks() const
{
    Perks perks{};
    perks[PERK_BASE] = 1;
    return perks;
}

bool LoopSlave::can_be_slave_for(const RenderableComponent* master) const
{
    return master != nullptr && master->get_class_info().get_class_name() == L"Loop";
}

RenderableComponent* LoopSlave::set_master_component(RenderableComponent* master)
{
    RenderableComponent* previous = Map::set_master_component(master);
    // A typed copy of the master, set after the base class has taken it, so an error in the base
    // call leaves the old pointer in place. Null stands for no loop in the tests on m_loop
    // throughout the slaves.
    m_loop = Zelk::checked_cast<Loop>(master);
    return previous;
}

// The loop is collected too, because a slave samples the loop's body without being connected to
// it. That makes a cycle from slave to loop to body and back to the slave; the search at the top
// ends it, and relies on the base call adding this slave before the loop is walked.
void LoopSlave::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    Map::collect_samplable_components(components);
    if (m_loop != nullptr)
        m_loop->collect_samplable_components(components);
}

void LoopSlave::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
}

// Decides once per change between a map and a constant, so sampling does not have to query the
// connection point. A null map means that the constant holds the value; a grey constant fills all
// four channels alike.
void LoopSlave::refresh_input(Input& input)
{
    input.map = input.point->is_connected() ? input.point->get_map() : nullptr;
    if (input.map != nullptr)
        return;
    if (input.grey)
    {
        const double value = input.point->get_big_value();
        std::fill(std::begin(input.constant), std::end(input.constant), value);
    }
    else
    {
        const RGBAColor color = input.point->get_color_value();
        input.constant[0] = color.r;
        input.constant[1] = color.g;
        input.constant[2] = color.b;
        input.constant[3] = color.a;
    }
}

// Delivers four channels from either source. With a connected map the record serves as scratch
// space and is overwritten, while a constant leaves it untouched, so callers must take the result
// from value and not from record.
void LoopSlave::read_input(const Input& input, SampleRecord& record, SamplingContext& context,
                           const MetadataStack* states, uint64_t caller_key, double value[4])
{
    if (input.map == nullptr)
    {
        std::copy(std::begin(input.constant), std::end(input.constant), value);
        return;
    }
    // The key is mixed with the point when the point has perk 4 (the slaves' inputs keep perks 1).
    const uint64_t key =
        input.point->has_perks(POINT_PERK_MIXES_KEY) ? mix_sample_key(caller_key, input.point) : caller_key;
    input.map->sample_hdr_cached(record, context, states, key);
    // Grey is the mean of the colour channels times alpha, repeated in all four: red 0.2, green
    // 0.4, blue 0.6 at alpha 0.5 gives 1.2 * 0.5 / 3 = 0.2.
    if (input.grey)
        std::fill(value, value + 4, (record.red + record.green + record.blue) * record.alpha / 3.0);
    else
    {
        value[0] = record.red;
        value[1] = record.green;
        value[2] = record.blue;
        value[3] = record.alpha;
    }
}

// Null means sampling outside a pass, and callers then fall back to the preview. The key belongs
// to this slave's loop, so with nested loops a slave sees its own loop's count. The pointer refers
// to a variable in the frame that pushed or replaced the entry and is good only while that frame
// runs.
const uint32_t* LoopSlave::find_pass(const MetadataStack* states) const
{
    if (states == nullptr || m_loop == nullptr)
        return nullptr;
    return static_cast<const uint32_t*>(find_metadata(*states, m_loop->get_pass_key()));
}

// An opaque marker colour for cases with no usable result: a slave without a loop, or Accumulated
// entered again with no pass count.
void LoopSlave::write_magenta(SampleRecord& record) const
{
    record.red = 1.0;
    record.green = 0.0;
    record.blue = 1.0;
    record.alpha = 1.0;
}

// ---- Accumulated ----

LoopAccumulated::LoopAccumulated(ComponentManager* manager, const ComponentCreateParams& params)
    : LoopSlave(manager, params, get_class_interface_description(),
                L"Missing loop component in accumulator component %ls ('%ls').")
{
    m_initial.point = get_interface().get_connection_point(L"Initial");
    m_initial.point->set_perks(POINT_PERK_FORWARDS_KEYS);
    // Transparent black is what the first pass starts from unless the defaults or a connection
    // supply something else.
    m_initial.point->apply_default_color_value(params.get_defaults(), RGBAColor{0.0, 0.0, 0.0, 0.0});
    m_initial.point->set_properties_list_handler(
        Zelk::Events::make_invoke_adapter(this, &LoopAccumulated::on_initial_properties_list));
    m_initial.point->set_property_handler(
        Zelk::Events::make_invoke_adapter(this, &LoopAccumulated::on_initial_property));
}

namespace
{

constexpr const wchar_t* SLAVE_IN_ACCUMULATED_WARNING = L"SlaveInAccumulatedWarning";
constexpr const wchar_t* SLAVE_IN_ACCUMULATED_TITLE = L"Slave in Initial Input Warning";
constexpr const wchar_t* SLAVE_IN_ACCUMULATED_TEXT =
    L"Slave components of a Loop cannot be connected to a subtree of the Initial input of the Accumulated slave "
    L"component belonging to the same Loop.";

} // namespace

// Listing and query by name share the same test, as with the loop's own warnings.
void LoopAccumulated::on_initial_properties_list(ConnectionPoint::GetPropertiesListEventArgs& args)
{
    if (is_fed_by_sibling_slave())
        append_property(args.properties, make_loop_warning(SLAVE_IN_ACCUMULATED_WARNING, SLAVE_IN_ACCUMULATED_TITLE,
                                                           SLAVE_IN_ACCUMULATED_TEXT,
                                                           get_property_interface_id(args.interface_mask, 1)));
}

void LoopAccumulated::on_initial_property(ConnectionPoint::GetPropertyEventArgs& args)
{
    if (args.name == SLAVE_IN_ACCUMULATED_WARNING && is_fed_by_sibling_slave())
        args.result = std::make_unique<Property>(make_loop_warning(
            SLAVE_IN_ACCUMULATED_WARNING, SLAVE_IN_ACCUMULATED_TITLE, SLAVE_IN_ACCUMULATED_TEXT, args.interface_id));
}

LoopAccumulated::~LoopAccumulated()
{
    prepare_destruction();
}

// Initial is sampled at pass count 0 when the loop renders, and slaves of the same loop raise an
// error at that count; this finds the layout beforehand. The slave itself is skipped.
bool LoopAccumulated::is_fed_by_sibling_slave() const
{
    if (m_loop == nullptr)
        return false;
    for (const RenderableComponent* slave : m_loop->get_slaves())
        if (slave != this && slave->is_connected_to(this, false))
            return true;
    return false;
}

void LoopAccumulated::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    LoopSlave::initialize(renderer, flow_values);
    // Allocated at each initialisation, changed or not, and before any context is bound, since
    // binding stores the counter under this slot.
    m_counter_slot = renderer.allocate_sampling_context_slot();
    if (is_changed())
        refresh_input(m_initial);
}

void LoopAccumulated::bind_sampling_context(SamplingContext& context)
{
    LoopSlave::bind_sampling_context(context);
    // An existing counter is kept, so binding the same context twice neither leaks it nor resets
    // it.
    if (context.get_slot_checked(m_counter_slot) == nullptr)
        context.set_slot(m_counter_slot, new uint32_t(0));
}

void LoopAccumulated::unbind_sampling_context(SamplingContext& context)
{
    LoopSlave::unbind_sampling_context(context);
    // The context holds the counter as an untyped pointer, so it must be deleted with the type it
    // was created with. Clearing the slot afterwards lets a later bind create a new one and makes
    // a repeated unbind harmless.
    delete static_cast<uint32_t*>(context.get_slot_checked(m_counter_slot));
    context.set_slot(m_counter_slot, nullptr);
}

// The copy back into the record is needed for an unconnected Initial, where read_input() fills
// value alone.
void LoopAccumulated::produce_initial(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                      uint64_t caller_key)
{
    double value[4];
    read_input(m_initial, record, context, states, caller_key, value);
    record.red = value[0];
    record.green = value[1];
    record.blue = value[2];
    record.alpha = value[3];
}

// Uses the same map and key as the loop's own first call, so the passes differ in their metadata
// and not in their key.
void LoopAccumulated::sample_body(SampleRecord& record, SamplingContext& context, const MetadataStack* states)
{
    m_loop->get_accumulator_map()->sample_hdr_cached(record, context, states, m_loop->get_accumulator_key());
}

// A count on the stack means the loop is being rendered: the count is lowered and the body sampled
// again, or Initial at count 1. Without a count this slave is sampled on its own and starts a
// recursion for its preview. The counter tracks nesting per sampling context, so a context must
// not be shared by samples running at the same time.
void LoopAccumulated::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                     uint64_t caller_key)
{
    uint32_t& counter = *static_cast<uint32_t*>(context.get_slot(m_counter_slot));
    ++counter;
    // Every way out restores the nesting counter.
    struct Unwind
    {
        uint32_t& counter;
        ~Unwind() { --counter; }
    } unwind{counter};
    // Tested after unwind exists, so the throw still takes back the increment above.
    if (counter > NESTING_LIMIT)
        throw LoopRuntimeError(get_name(), NESTING_LIMIT);

    if (const uint32_t* found = find_pass(states))
    {
        MetadataStack local(states);
        // The count found belongs to an outer frame, where other branches of that pass still read
        // it, so a copy is lowered instead. The stack entry points at this copy, and the changes
        // below reach nested reads without another replace.
        uint32_t pass = *found;
        replace_metadata(local, m_loop->get_pass_key(), &pass);
        // Must precede the decrement, which would wrap an unsigned 0 to 4294967295.
        if (pass == 0)
            throw IncorrectLoopOrderError(get_name());
        if (pass == 1)
        {
            // Initial lies before the first pass. The 0 makes slaves of this loop report an error
            // there instead of taking a stale count.
            pass = 0;
            produce_initial(record, context, &local, caller_key);
        }
        else
        {
            --pass;
            sample_body(record, context, &local);
        }
    }
    else if (counter >= 2)
    {
        // Nested inside itself, yet no count arrived, for example because a component in between
        // dropped the metadata. Starting the preview again from here would recurse until the
        // nesting limit, so the branch ends at once.
        write_magenta(record);
        return;
    }
    else if (m_loop == nullptr)
    {
        write_magenta(record);
    }
    else if (m_loop->get_iterations() == 1 || m_iteration_preview == 1)
    {
        // The value entering pass 1 is Initial itself. No count is pushed, so slaves found there
        // act as previews of their own.
        produce_initial(record, context, states, caller_key);
    }
    else
    {
        MetadataStack local(states);
        // Shows the value that enters the previewed pass. With N = 5 and a preview of 3 the count
        // is 2: the body runs at 2 and then at 1, so two passes are applied to Initial.
        const uint32_t pass = std::min(m_loop->get_iterations(), m_iteration_preview) - 1;
        push_metadata(local, m_loop->get_pass_key(), &pass);
        sample_body(record, context, &local);
    }
    // Checked on the way out of each level, so a stopped render leaves a deep recursion by
    // exception instead of finishing the remaining passes.
    if (!get_renderer().get_execution_context().is_active())
        throw Zelk::Threading::ExecutionContext::Aborted(&get_renderer().get_execution_context());
}

PVNLIB_DEFINE_SLAVE_CLASS(LoopAccumulated, L"LoopAccumulated", L"Accumulated")

ComponentInterfaceDescription LoopAccumulated::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    add_color_input(description, L"Initial");
    description.set_default_connection(L"Initial", DEFAULT_MAP);
    return description;
}

// ---- Value slaves ----

LoopValueSlave::LoopValueSlave(ComponentManager* manager, const ComponentCreateParams& params,
                               const ComponentInterfaceDescription& description, const wchar_t* missing_loop_message,
                               const wchar_t* first_name, const wchar_t* second_name, bool grey)
    : LoopSlave(manager, params, description, missing_loop_message)
{
    // Both names must occur in the description passed by the derived class, since the points are
    // used right away. The grey flag has to be set before initialize(), which reads the inputs
    // according to it.
    m_first.point = get_interface().get_connection_point(first_name);
    m_second.point = get_interface().get_connection_point(second_name);
    m_first.grey = grey;
    m_second.grey = grey;
    m_first.point->set_perks(POINT_PERK_FORWARDS_KEYS);
    m_second.point->set_perks(POINT_PERK_FORWARDS_KEYS);
}

LoopValueSlave::~LoopValueSlave()
{
    prepare_destruction();
}

void LoopValueSlave::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    LoopSlave::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    refresh_input(m_first);
    refresh_input(m_second);
}

// Both inputs go through the same record, which works because each result is copied out before the
// next read. The count is tested after the reads, so an error from an input is raised first.
void LoopValueSlave::produce_pass(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                  uint64_t caller_key, uint32_t pass)
{
    double first[4];
    double second[4];
    read_input(m_first, record, context, states, caller_key, first);
    read_input(m_second, record, context, states, caller_key, second);
    // Count 0 occurs when this slave feeds Initial of its own loop. It has to stop here: in
    // LoopPosition, pass - 1u would wrap to a huge number.
    if (pass == 0)
        throw IncorrectInitialLoopError(get_name());
    produce(record, first, second, pass);
}

// Straight blend of all four channels, alpha included, with t from 0 for first to 1 for second.
// From 0.2 to 0.6 at t = 0.25 gives 0.2 + 0.4 * 0.25 = 0.3.
void LoopValueSlave::write_between(SampleRecord& record, const double first[4], const double second[4], double t)
{
    record.red = first[0] + (second[0] - first[0]) * t;
    record.green = first[1] + (second[1] - first[1]) * t;
    record.blue = first[2] + (second[2] - first[2]) * t;
    record.alpha = first[3] + (second[3] - first[3]) * t;
}

void LoopValueSlave::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                    uint64_t caller_key)
{
    if (const uint32_t* found = find_pass(states))
    {
        produce_pass(record, context, states, caller_key, *found);
        return;
    }
    if (m_loop == nullptr)
    {
        write_magenta(record);
        return;
    }
    // Outside a pass of the loop: the preview pass, through the cached read of this slave.
    MetadataStack local(states);
    // With N = 5 and a preview of 8 the pass is 5. The repeated read then finds this count and
    // takes the first branch, so it does not come here again.
    const uint32_t pass = std::min(m_loop->get_iterations(), m_iteration_preview);
    push_metadata(local, m_loop->get_pass_key(), &pass);
    sample_hdr_cached(record, context, &local, caller_key);
}

// ---- Position ----

LoopPosition::LoopPosition(ComponentManager* manager, const ComponentCreateParams& params)
    : LoopValueSlave(manager, params, get_class_interface_description(),
                     L"Missing loop component in percentage component %ls ('%ls').", L"Start", L"End", false)
{
    m_first.point->apply_default_color_value(params.get_defaults(), RGBAColor{0.0, 0.0, 0.0, 1.0});
    m_second.point->apply_default_color_value(params.get_defaults(), RGBAColor{1.0, 1.0, 1.0, 1.0});
}

LoopPosition::~LoopPosition()
{
    prepare_destruction();
}

// Spreads the passes evenly from Start to End. With N = 5, pass 1 gives 0, pass 3 gives 2 / 4 =
// 0.5 and pass 5 gives 1. A single pass takes Start, which avoids 0 / 0.
void LoopPosition::produce(SampleRecord& record, const double first[4], const double second[4], uint32_t pass)
{
    const uint32_t passes = m_loop->get_iterations();
    const double t = passes == 1 ? 0.0 : static_cast<double>(pass - 1u) / static_cast<double>(passes - 1u);
    write_between(record, first, second, t);
}

PVNLIB_DEFINE_SLAVE_CLASS(LoopPosition, L"LoopPosition", L"Position")

ComponentInterfaceDescription LoopPosition::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    add_color_input(description, L"Start");
    add_color_input(description, L"End");
    return description;
}

// ---- Iteration ----

LoopIteration::LoopIteration(ComponentManager* manager, const ComponentCreateParams& params)
    : LoopValueSlave(manager, params, get_class_interface_description(),
                     L"Missing loop component in iterator component %ls ('%ls').", L"Offset", L"Multiplier", true)
{
    // With these defaults the slave yields the bare pass number, counted from 1.
    m_first.point->apply_default_big_value(params.get_defaults(), 0.0);
    m_second.point->apply_default_big_value(params.get_defaults(), 1.0);
}

LoopIteration::~LoopIteration()
{
    prepare_destruction();
}

// Grey inputs carry the same number in all four channels, so channel 0 is enough. Offset 10 and
// Multiplier 2 give 16 at pass 3; the result is not limited to 1.
void LoopIteration::produce(SampleRecord& record, const double first[4], const double second[4], uint32_t pass)
{
    const double v = first[0] + second[0] * static_cast<double>(pass);
    record.red = v;
    record.green = v;
    record.blue = v;
    record.alpha = 1.0;
}

PVNLIB_DEFINE_SLAVE_CLASS(LoopIteration, L"LoopIteration", L"Iteration")

ComponentInterfaceDescription LoopIteration::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    add_grey_input(description, L"Offset");
    add_grey_input(description, L"Multiplier");
    return description;
}

// ---- Randomizer ----

LoopRandomizer::LoopRandomizer(ComponentManager* manager, const ComponentCreateParams& params)
    : LoopValueSlave(manager, params, get_class_interface_description(),
                     L"Missing loop component in randomizer component %ls ('%ls').", L"Minimum", L"Maximum", false)
{
    // The default range runs from black to white, both opaque, so alpha stays 1 and only the
    // brightness varies.
    m_first.point->apply_default_color_value(params.get_defaults(), RGBAColor{0.0, 0.0, 0.0, 1.0});
    m_second.point->apply_default_color_value(params.get_defaults(), RGBAColor{1.0, 1.0, 1.0, 1.0});
    get_interface().get_connection_point(L"Variation")->apply_default_unsigned_value(params.get_defaults(), 1);
}

LoopRandomizer::~LoopRandomizer()
{
    prepare_destruction();
}

// The base perks are extended rather than replaced, so the slave keeps PERK_BASE.
Perks LoopRandomizer::get_own_perks() const
{
    Perks perks = LoopValueSlave::get_own_perks();
    perks[PERK_RANDOMIZABLE] = 1;
    return perks;
}

void LoopRandomizer::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    LoopValueSlave::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    // The previous variation stays in use when the interface has no such point.
    if (get_interface().has_connection_point(L"Variation"))
        m_variation = get_interface().get_connection_point(L"Variation")->get_unsigned_value();
}

// A hash, not a generator with state: the same pass and variations give the same fraction in any
// order and on any thread. There is no position among the inputs, so one pass has one fraction for
// the whole image.
double LoopRandomizer::random_fraction(uint32_t pass, uint32_t render_variation, uint32_t variation)
{
    // Shifting the render variation by 16 bits keeps it clear of pass counts up to the loop's
    // limit of 1000. The arithmetic is unsigned throughout, so overflow wraps in a defined way.
    uint32_t n = (pass + (render_variation << 16)) ^ (variation * 521u);
    n ^= n << 13;
    const uint32_t h = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    // Equals 1 - h / 2^31, so the result lies above 0 and reaches 1 at h = 0. Pass 521 with render
    // variation 0 and variation 1 makes n = 0 and h = 1376312589, which gives about 0.359.
    return (static_cast<double>(h) * -0x1p-30 + 2.0) * 0.5;
}

// One fraction drives all four channels, so the result lies on the line between Minimum and
// Maximum instead of varying per channel. The render's variation is read at each sample, the
// slave's own at initialisation.
void LoopRandomizer::produce(SampleRecord& record, const double first[4], const double second[4], uint32_t pass)
{
    const double t = random_fraction(pass, static_cast<uint32_t>(get_last_settings().variation), m_variation);
    write_between(record, first, second, t);
}

PVNLIB_DEFINE_SLAVE_CLASS(LoopRandomizer, L"LoopRandomizer", L"Randomizer")

ComponentInterfaceDescription LoopRandomizer::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    add_color_input(description, L"Minimum");
    add_color_input(description, L"Maximum");
    ConnectionPointDescriptor variation(L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0, 0, 0);
    variation.set_unsigned_range(1, 30000);
    description.add_descriptor(variation);
    return description;
}

namespace
{
// Registration happens as a side effect of initialising this constant, before the classes can be
// created by name. The chain stops at the first call that returns false, and the classes after it
// are then not registered.
const bool registered =
    ComponentRegistrar<Loop>::register_class() && ComponentRegistrar<LoopAccumulated>::register_class() &&
    ComponentRegistrar<LoopPosition>::register_class() && ComponentRegistrar<LoopIteration>::register_class() &&
    ComponentRegistrar<LoopRandomizer>::register_class();
}

} // namespace PVNLib
