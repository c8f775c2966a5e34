// A component of a group class with a colour output: its inside is a graph of ordinary components of the
// filter, and its output is what feeds the "Source" of its inner "MapGroupResult" component.
#pragma once

#include "PVNLib/ClassInfo.h"
#include "PVNLib/GroupInfo.h"
#include "PVNLib/Map.h"

#include <memory>
#include <string>

namespace PVNLib
{

class MapGroupRootComponent;
class TheComponentDispatcher;

class MapGroup : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    MapGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
             const ComponentCreateParams& params);
    ~MapGroup() override;

    void release() override;
    void dispose() override;

    const ClassInfo& get_class_info() const override { return m_class_info; }
    std::wstring get_display_name() const override;
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    bool is_custom_component() const override { return true; }
    bool is_a_group() const override { return true; }
    GroupInfo& get_group_info() override { return *m_group_info; }
    void propagate_change(ConnectionPoint* point) override;
    Perks collect_perks(PerksMemo& memo) const override;
    void add_to_graph(GraphView& graph) override;
    void collect_samplable_components(std::vector<SamplableComponent*>& components) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    bool is_bitmap_based_upstream() const override;
    bool clamps_output() const override { return true; }

    // Registration as the custom base "MapGroup".
    static const wchar_t* get_base_class_name() { return L"MapGroup"; }
    static const wchar_t* get_base_display_name() { return L"Group"; }
    static uint32_t get_class_type() { return CLASS_TYPE_MAP; }
    static uint32_t get_class_domain() { return CLASS_DOMAIN_GROUP; }
    static uint32_t get_serialization_kind() { return 1; }
    static uint32_t get_instantiation_kind() { return 0; }
    static void create_component_schema(const std::wstring& class_name, Serialization::Schema& item);

private:
    SamplableComponent* find_root() const;

    TheComponentDispatcher& m_dispatcher;
    ClassInfo m_class_info;
    MapGroupRootComponent* m_root = nullptr;
    std::unique_ptr<GroupInfo> m_group_info;
};

} // namespace PVNLib
