#include "PVNLibComponents/ImageInput.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

namespace PVNLib
{

Image3::Image3(ComponentManager* manager, const ComponentCreateParams& params)
    : ImageInputMap(manager, params, false, false, L"Image3", "PVN/Source/PVNLibComponents/Image3")
{
}

Image3::~Image3()
{
    prepare_destruction();
}

const ClassInfo& Image3::get_class_info_static()
{
    static const ClassInfo info(L"Image3", L"Image", L"External", PLACEMENT_MAPS, true, CLASS_TYPE_MAP,
                                CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

namespace
{

const bool registered = ComponentRegistrar<Image3>::register_class();

} // namespace

} // namespace PVNLib
