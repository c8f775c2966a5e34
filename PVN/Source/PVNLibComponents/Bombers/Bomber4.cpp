// The current bomber: particles over cells in octaves, layered and optionally depth sorted, with blend modes
// and layer order that maps may feed.
#include "PVNLibComponents/Bombers/BomberGenerations.h"

namespace PVNLib
{

template <>
const ClassInfo& BomberGeneration<4>::get_class_info_static()
{
    static const ClassInfo info = current_class_info(L"Bomber4", L"Bomber", L"Patterns", CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bomber4)
