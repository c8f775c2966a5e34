// A component of a group class with a colour output: its inside is a graph of ordinary components of the
// filter, and its output is what feeds the "Source" of its inner "MapGroupResult" component.
#pragma once

#include "PVNLib/Graph/GroupComponentBase.h"
#include "PVNLib/Graph/Map.h"

#include <string>

namespace PVNLib
{

class MapGroup : public GroupComponent<CustomMap, MapGroupRootComponent>
{
public:
    MapGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
             const ComponentCreateParams& params);
    ~MapGroup() override;

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    bool clamps_output() const override { return true; }

    // Registration as the custom base "MapGroup".
    static const wchar_t* get_base_class_name() { return L"MapGroup"; }
    static const wchar_t* get_base_display_name() { return L"Group"; }
    static uint32_t get_class_domain() { return CLASS_DOMAIN_GROUP; }
    static uint32_t get_serialization_kind() { return 1; }
    static uint32_t get_instantiation_kind() { return 0; }
};

} // namespace PVNLib
