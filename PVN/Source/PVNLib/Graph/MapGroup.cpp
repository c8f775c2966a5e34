/*
 * Answers a colour sample by passing the record to the root component inside the group, and
 * registers the class during static initialisation.
 */
#include "PVNLib/Graph/MapGroup.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/GroupRootComponents.h"

namespace PVNLib
{

MapGroup::MapGroup(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                   const ComponentCreateParams& params)
    : GroupComponent(manager, dispatcher, class_name, params)
{
}

MapGroup::~MapGroup()
{
    // Called here because the object is still a complete MapGroup; base destructors run later.
    prepare_destruction();
}

void MapGroup::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                              uint64_t caller_key)
{
    m_root->sample_hdr_cached(record, context, states, caller_key);
}

namespace
{
const bool registered = CustomComponentRegistrar<MapGroup>::register_class();
}

} // namespace PVNLib
