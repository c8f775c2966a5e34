// A component of a group class with a curve output: its inside is a graph of ordinary components of the
// filter, and its output is what feeds the "Source" of its inner "CurveGroupResult" component.
#pragma once

#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/GroupComponentBase.h"

#include <string>

namespace PVNLib
{

class CurveGroup : public GroupComponent<CustomCurve, CurveGroupRootComponent>
{
public:
    CurveGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
               const ComponentCreateParams& params);
    ~CurveGroup() override;

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    // Position dependent when the root is; without a root, when any connected input's source is.
    bool depends_on_position() const override;

    // Registration as the custom base "CurveGroup".
    static const wchar_t* get_base_class_name() { return L"CurveGroup"; }
    static const wchar_t* get_base_display_name() { return L"Group"; }
    static uint32_t get_class_domain() { return CLASS_DOMAIN_GROUP; }
    static uint32_t get_serialization_kind() { return 1; }
    static uint32_t get_instantiation_kind() { return 0; }
};

} // namespace PVNLib
