#include "PVNLibComponents/ImageInput.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

namespace PVNLib
{

Image2::Image2(ComponentManager* manager, const ComponentCreateParams& params)
    : ImageInputMap(manager, params, true, false, L"Image2", "PVN/Source/PVNLibComponents/Image2")
{
}

Image2::~Image2()
{
    prepare_destruction();
}

const ClassInfo& Image2::get_class_info_static()
{
    static const ClassInfo info(L"Image2", L"Image 2.009", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP,
                                CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

void Image2::create_component_schema(Serialization::Schema& item)
{
    ExchangeInputMap::create_scalable_component_schema(item);
}

namespace
{

const bool registered = ComponentRegistrar<Image2>::register_class();

} // namespace

} // namespace PVNLib
