// The slave components of a loop: Accumulated (the previous pass's result), Position, Iteration and
// Randomizer (values that depend on the pass). Outside a pass of their loop they show the pass chosen by
// their "IterationPreview" property.
#pragma once

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Map.h"

#include <cstdint>

namespace PVNLib
{

class Loop;

class LoopSlave : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    ~LoopSlave() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override;
    Perks get_own_perks() const override;
    bool can_be_slave_for(const RenderableComponent* master) const override;
    RenderableComponent* set_master_component(RenderableComponent* master) override;
    void collect_samplable_components(std::vector<SamplableComponent*>& components) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    bool clamps_output() const override { return true; }

    Loop* get_loop() const { return m_loop; }
    uint32_t get_iteration_preview() const { return m_iteration_preview; }

    // Schema items shared by the slave classes: the base items, the inputs and "IterationPreview".
    static void add_slave_schema(Serialization::Schema& item, const ComponentInterfaceDescription& description);

protected:
    // One input: its point, the map connected to it for the pass (or none) and its constant.
    struct Input
    {
        ConnectionPoint* point = nullptr;
        Map* map = nullptr;
        double constant[4] = {0.0, 0.0, 0.0, 0.0};
        bool grey = false;
    };

    LoopSlave(ComponentManager* manager, const ComponentCreateParams& params,
              const ComponentInterfaceDescription& description, const wchar_t* missing_loop_message);

    // Reads the input for this sample: the connected map sampled at the record's point, else the constant.
    // Greyscale inputs give (R + G + B) x A / 3 in all four channels.
    static void read_input(const Input& input, SampleRecord& record, SamplingContext& context,
                           const MetadataStack* states, uint64_t caller_key, double value[4]);
    // The pass count of the own loop in the stack, or null when the loop has pushed none.
    const uint32_t* find_pass(const MetadataStack* states) const;
    void refresh_input(Input& input);
    // Clamps a stale preview to the loop's current iteration count.
    uint32_t limit_preview() const;
    void write_magenta(SampleRecord& record) const;

    Loop* m_loop = nullptr;
    mutable uint32_t m_iteration_preview = 1;

private:
    [[noreturn]] void raise_missing_loop() const;

    const wchar_t* m_missing_loop_message;
};

class LoopAccumulated : public LoopSlave, public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr uint32_t NESTING_LIMIT = 3000;

    LoopAccumulated(ComponentManager* manager, const ComponentCreateParams& params);
    ~LoopAccumulated() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    uint32_t get_slavery_type() const override { return 2; }
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;

    // Some other slave of the same loop feeds this one (through its "Initial" input).
    bool is_fed_by_sibling_slave() const;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);

private:
    // The handlers of the "Initial" point's property events: the warning of a sibling slave in its subtree.
    void on_initial_properties_list(ConnectionPoint::GetPropertiesListEventArgs& args);
    void on_initial_property(ConnectionPoint::GetPropertyEventArgs& args);
    void produce_initial(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                         uint64_t caller_key);
    void sample_body(SampleRecord& record, SamplingContext& context, const MetadataStack* states);

    Input m_initial;
    uint32_t m_counter_slot = 0xFFFFFFFFu;
};

// Position, Iteration and Randomizer: one value per pass.
class LoopValueSlave : public LoopSlave, public virtual Zelk::Features::NonCopyable
{
public:
    ~LoopValueSlave() override;

    uint32_t get_slavery_type() const override { return 1; }
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;

protected:
    // The two inputs of the slave, by their names in the description; grey inputs read one number each.
    LoopValueSlave(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description, const wchar_t* missing_loop_message,
                   const wchar_t* first_name, const wchar_t* second_name, bool grey);

    // Writes the value of pass c from the two inputs, read in their order before pass 0 is refused.
    virtual void produce(SampleRecord& record, const double first[4], const double second[4], uint32_t pass) = 0;
    // first + (second - first) x t in all four channels.
    static void write_between(SampleRecord& record, const double first[4], const double second[4], double t);

    Input m_first;
    Input m_second;

private:
    void produce_pass(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t caller_key,
                      uint32_t pass);
};

class LoopPosition : public LoopValueSlave, public virtual Zelk::Features::NonCopyable
{
public:
    LoopPosition(ComponentManager* manager, const ComponentCreateParams& params);
    ~LoopPosition() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);

protected:
    // "Start" and "End".
    void produce(SampleRecord& record, const double first[4], const double second[4], uint32_t pass) override;
};

class LoopIteration : public LoopValueSlave, public virtual Zelk::Features::NonCopyable
{
public:
    LoopIteration(ComponentManager* manager, const ComponentCreateParams& params);
    ~LoopIteration() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);

protected:
    // "Offset" and "Multiplier".
    void produce(SampleRecord& record, const double first[4], const double second[4], uint32_t pass) override;
};

class LoopRandomizer : public LoopValueSlave, public virtual Zelk::Features::NonCopyable
{
public:
    LoopRandomizer(ComponentManager* manager, const ComponentCreateParams& params);
    ~LoopRandomizer() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    Perks get_own_perks() const override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;

    // t in (0, 1] of a pass: a hash of the pass, the render's variation and the component's variation, in
    // wrapping 32-bit unsigned arithmetic.
    static double random_fraction(uint32_t pass, uint32_t render_variation, uint32_t variation);

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);

protected:
    // "Minimum" and "Maximum".
    void produce(SampleRecord& record, const double first[4], const double second[4], uint32_t pass) override;

private:
    uint32_t m_variation = 0;
};

} // namespace PVNLib
