/*
 * Provides a curve that returns its argument limited to 0..1, creatable only as a service
 * instance, and registers its class during static initialisation.
 */
#include "PVNLib/Graph/ServiceComponents.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

DefaultCurve::DefaultCurve(ComponentManager* manager, const ComponentCreateParams& params)
    : Curve(manager, params, ComponentInterfaceDescription())
{
    if (!params.is_service())
    {
        // The description reads this object, so it is built before release().
        const std::wstring reference = Zelk::describe_object(this);
        release();
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Only service instance for component %ls can be created.", reference.c_str()));
    }
}

DefaultCurve::~DefaultCurve()
{
    // Called here because virtual calls from a base destructor would no longer reach this class.
    prepare_destruction();
}

void DefaultCurve::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                  uint64_t caller_key)
{
    const double x = record.t;
    // An argument of 1.5 gives 1, 0.25 stays 0.25 and -0.3 gives 0; NaN fails both comparisons and
    // also gives 0.
    record.value = x > 1.0 ? 1.0 : (x >= 0.0 ? x : 0.0);
}

const ClassInfo& DefaultCurve::get_class_info_static()
{
    static const ClassInfo info(L"DefaultCurve", L"DefaultCurve", L"ServiceComponents", PLACEMENT_NOT_LISTED, false,
                                CLASS_TYPE_CURVE, CLASS_DOMAIN_NORMAL, 0, 0, 0, false);
    return info;
}

ComponentInterfaceDescription DefaultCurve::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

namespace
{
const bool registered = ComponentRegistrar<DefaultCurve>::register_class();
}

} // namespace PVNLib
