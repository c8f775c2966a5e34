// Service curve of a curve control: holds the control's curve as a quadratic point curve and samples it, or,
// while the control's group input is connected, the curve connected there.
#pragma once

#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/PointCurve.h"

namespace PVNLib
{

class ClassInfo;

class CurveControlSamplingSource : public Curve, public virtual Zelk::Features::NonCopyable
{
public:
    // ArgumentError "Only service instance of component %ls can be created." unless the creation parameters
    // ask for a service instance.
    CurveControlSamplingSource(ComponentManager* manager, const ComponentCreateParams& params);
    ~CurveControlSamplingSource() override;

    void release() override;
    void dispose() override {}
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    Perks collect_perks(PerksMemo& memo) const override;
    void add_to_graph(GraphView& graph) override;
    void collect_samplable_components(std::vector<SamplableComponent*>& components) override;
    bool is_bitmap_based_upstream() const override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    const CurveDefinition& get_control_points() const { return m_point_curve.get_definition(); }
    // Replaces the definition and notifies when it differs from the stored one.
    void set_control_points(const CurveDefinition& definition);
    Curve* get_connected_curve() const { return m_connected_curve; }
    // Samples the given curve instead of the own points (none: the own points again); notifies.
    void set_connected_curve(Curve* curve);

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    // Never stored: RuntimeError "Cannot create component schema for the non-serializable component.".
    static void create_component_schema(Serialization::Schema& item);
    // The default curve: three symmetrical points on the diagonal with S-shaped handles.
    static CurveDefinition make_default_definition();

private:
    PointCurveQuadratic m_point_curve;
    Curve* m_connected_curve = nullptr;
};

} // namespace PVNLib
