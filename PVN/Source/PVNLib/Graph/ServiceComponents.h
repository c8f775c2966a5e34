// Service components: component classes that exist only as service instances of a component manager.
#pragma once

#include "PVNLib/Graph/Curve.h"

namespace PVNLib
{

class ClassInfo;

// The identity curve clamped to 0..1: the default curve of unconnected curve inputs and of the reserved
// preset "Linear". Never stored in filter files.
class DefaultCurve : public Curve, public virtual Zelk::Features::NonCopyable
{
public:
    // ArgumentError "Only service instance for component %ls can be created." unless the creation
    // parameters ask for a service instance.
    DefaultCurve(ComponentManager* manager, const ComponentCreateParams& params);
    ~DefaultCurve() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
};

} // namespace PVNLib
