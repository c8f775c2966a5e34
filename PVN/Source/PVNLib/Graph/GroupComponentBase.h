// What the map and curve group components share: the class they are an instance of, its "Name" property,
// the group's inner graph and the root component whose input is the group's output. Base is the custom base
// of the output kind (CustomMap or CustomCurve), Root the matching inner result component.
#pragma once

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/CustomComponent.h"
#include "PVNLib/Graph/GroupInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

class TheComponentDispatcher;

template <class Base, class Root>
class GroupComponent : public Base, public virtual Zelk::Features::NonCopyable
{
public:
    GroupComponent(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                   const ComponentCreateParams& params);

    void release() override;
    void dispose() override;

    std::wstring get_display_name() const override;
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    bool is_a_group() const override { return true; }
    GroupInfo& get_group_info() override { return *m_group_info; }
    void propagate_change(ConnectionPoint* point) override;
    Perks collect_perks(PerksMemo& memo) const override;
    void add_to_graph(GraphView& graph) override;
    void collect_samplable_components(std::vector<SamplableComponent*>& components) override;
    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override;
    bool is_bitmap_based_upstream() const override;

    static void create_component_schema(const std::wstring& class_name, Serialization::Schema& item);

protected:
    SamplableComponent* find_root() const;

    // The root as of the last initialize() that saw a change; what compute_sample() reads.
    Root* m_root = nullptr;

private:
    std::unique_ptr<GroupInfo> m_group_info;
};

class CurveGroupRootComponent;
class MapGroupRootComponent;
extern template class GroupComponent<CustomCurve, CurveGroupRootComponent>;
extern template class GroupComponent<CustomMap, MapGroupRootComponent>;

} // namespace PVNLib
