// A loop: applies the subtree on its "Accumulator" input to its own result a number of times. The passes
// are told apart by an entry of the metadata stack that holds the pass count; the loop's slaves read it.
#pragma once

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"

#include <cstdint>

namespace PVNLib
{

// An Accumulated slave nested more often than the limit on one thread.
class LoopRuntimeError : public RenderWorkflowException
{
public:
    LoopRuntimeError(const std::wstring& component_name, uint32_t limit);
    uint32_t get_limit() const { return m_limit; }
    LoopRuntimeError* clone() const override { return new LoopRuntimeError(*this); }
    [[noreturn]] void raise() const override { throw LoopRuntimeError(*this); }

private:
    uint32_t m_limit;
};

// An Accumulated slave that meets its loop at pass count 0 (inside its own loop's Initial subtree).
class IncorrectLoopOrderError : public RenderWorkflowException
{
public:
    explicit IncorrectLoopOrderError(const std::wstring& component_name);
    IncorrectLoopOrderError* clone() const override { return new IncorrectLoopOrderError(*this); }
    [[noreturn]] void raise() const override { throw IncorrectLoopOrderError(*this); }
};

// A Position, Iteration or Randomizer slave inside the Initial subtree of its own loop.
class IncorrectInitialLoopError : public RenderWorkflowException
{
public:
    explicit IncorrectInitialLoopError(const std::wstring& component_name);
    IncorrectInitialLoopError* clone() const override { return new IncorrectInitialLoopError(*this); }
    [[noreturn]] void raise() const override { throw IncorrectInitialLoopError(*this); }
};

class Loop : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    Loop(ComponentManager* manager, const ComponentCreateParams& params);
    ~Loop() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override;
    void propagate_change(ConnectionPoint* point) override;
    Perks get_own_perks() const override;
    bool can_be_master_for(const RenderableComponent* slave) const override;
    void on_slaves_changed() override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    bool clamps_output() const override { return true; }

    // The current value of the "Iterations" input.
    uint32_t get_iterations_count() const;
    // N as the last initialisation read it.
    uint32_t get_iterations() const { return m_iterations; }
    uint32_t get_accumulated_slaves() const { return m_accumulated_slaves; }
    // The body as the last initialisation read it, and the key its passes are sampled with.
    Map* get_accumulator_map() const { return m_accumulator; }
    uint64_t get_accumulator_key() const { return reinterpret_cast<uint64_t>(m_accumulator_point); }
    // The key of the pass count in the metadata stack (get_shared_value_key(1)): a loop is never a slave, so
    // the key is fixed for its life and worked out once.
    uint64_t get_pass_key() const { return m_pass_key; }

    // ---- Editor warnings ----
    bool has_direct_slave_connection() const;
    bool is_missing_required_slave() const;
    bool has_metadata_suppressors() const;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);

private:
    // The handlers of the "Accumulator" point's property events: the warnings whose condition holds.
    void on_accumulator_properties_list(ConnectionPoint::GetPropertiesListEventArgs& args);
    void on_accumulator_property(ConnectionPoint::GetPropertyEventArgs& args);

    ConnectionPoint* m_accumulator_point;
    uint64_t m_pass_key;
    Map* m_accumulator = nullptr;
    uint32_t m_iterations = 5;
    bool m_change_guard = false;
    uint32_t m_accumulated_slaves = 0;
};

// Builds one of the loop warnings (property type 19): the title as display name, the long text.
Property make_loop_warning(const std::wstring& name, const std::wstring& title, const std::wstring& text,
                           uint32_t interface_id);

} // namespace PVNLib
