/*
 * Defines the generation shown simply as "Selection" under "External", non-scalable like the
 * first, and registers it during static initialisation.
 */
#include "PVNLibComponents/SelectionInput.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

namespace PVNLib
{

Selection3::Selection3(ComponentManager* manager, const ComponentCreateParams& params)
    : SelectionInputMap(manager, params, false, L"Selection3", "PVN/Source/PVNLibComponents/Selection3")
{
}

Selection3::~Selection3()
{
    prepare_destruction();
}

const ClassInfo& Selection3::get_class_info_static()
{
    static const ClassInfo info(L"Selection3", L"Selection", L"External", PLACEMENT_MAPS, true, CLASS_TYPE_MAP,
                                CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

namespace
{

// The initialiser runs for its side effect; the unnamed namespace keeps the equally named
// constants of the sibling classes apart.
const bool registered = ComponentRegistrar<Selection3>::register_class();

} // namespace

} // namespace PVNLib
