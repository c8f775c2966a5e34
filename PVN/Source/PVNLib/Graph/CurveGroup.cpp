/*
 * Evaluates a group by handing each sample to the root component inside it, whose cached value and
 * checksum go straight into the caller's record.
 */
#include "PVNLib/Graph/CurveGroup.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/GroupRootComponents.h"

namespace PVNLib
{

CurveGroup::CurveGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                       const ComponentCreateParams& params)
    : GroupComponent(manager, dispatcher, class_name, params)
{
}

CurveGroup::~CurveGroup()
{
    prepare_destruction();
}

void CurveGroup::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                uint64_t caller_key)
{
    // m_root must be set before sampling, as it is used without a test.
    m_root->sample_cached(record, context, states, caller_key);
}

bool CurveGroup::depends_on_position() const
{
    const SamplableComponent* root = find_root();
    // A root that does not depend on position does not settle the answer; the base test still
    // runs.
    return (root != nullptr && root->depends_on_position()) || CustomCurve::depends_on_position();
}

namespace
{
const bool registered = CustomComponentRegistrar<CurveGroup>::register_class();
}

} // namespace PVNLib
