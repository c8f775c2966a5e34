#include "PVNLibComponents/ImageInput.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

namespace PVNLib
{

Image::Image(ComponentManager* manager, const ComponentCreateParams& params)
    : ImageInputMap(manager, params, false, true, L"Image", "PVN/Source/PVNLibComponents/Image")
{
}

Image::~Image()
{
    prepare_destruction();
}

const ClassInfo& Image::get_class_info_static()
{
    static const ClassInfo info(L"Image", L"Image 1.017", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP,
                                CLASS_DOMAIN_NORMAL, 1, 0, 0, false);
    return info;
}

namespace
{

const bool registered = ComponentRegistrar<Image>::register_class();

} // namespace

} // namespace PVNLib
