/*
 * Defines the non-scalable "Selection 1.017" generation, listed as obsolete, and registers it
 * during static initialisation.
 */
#include "PVNLibComponents/SelectionInput.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

namespace PVNLib
{

Selection::Selection(ComponentManager* manager, const ComponentCreateParams& params)
    : SelectionInputMap(manager, params, false, L"Selection", "PVN/Source/PVNLibComponents/Selection")
{
}

// Called here because virtual calls still reach this class; once the base destructor runs, they no
// longer do.
Selection::~Selection()
{
    prepare_destruction();
}

const ClassInfo& Selection::get_class_info_static()
{
    static const ClassInfo info(L"Selection", L"Selection 1.017", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP,
                                CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

namespace
{

const bool registered = ComponentRegistrar<Selection>::register_class();

} // namespace

} // namespace PVNLib
