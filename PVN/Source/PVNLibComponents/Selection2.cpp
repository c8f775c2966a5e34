/*
 * Defines the obsolete "Selection 2.009" generation, the one that passes true for scalable, and
 * registers it during static initialisation.
 */
#include "PVNLibComponents/SelectionInput.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

namespace PVNLib
{

Selection2::Selection2(ComponentManager* manager, const ComponentCreateParams& params)
    : SelectionInputMap(manager, params, true, L"Selection2", "PVN/Source/PVNLibComponents/Selection2")
{
}

Selection2::~Selection2()
{
    prepare_destruction();
}

const ClassInfo& Selection2::get_class_info_static()
{
    static const ClassInfo info(L"Selection2", L"Selection 2.009", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP,
                                CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

// Hides the static function of SelectionInputMap and goes straight to the scalable schema of
// ExchangeInputMap, matching the true given to the constructor.
void Selection2::create_component_schema(Serialization::Schema& item)
{
    ExchangeInputMap::create_scalable_component_schema(item);
}

namespace
{

const bool registered = ComponentRegistrar<Selection2>::register_class();

} // namespace

} // namespace PVNLib
