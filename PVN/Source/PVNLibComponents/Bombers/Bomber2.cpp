// The 3.005 bomber, kept for the filters saved with it: no depth, layers composited directly.
#include "PVNLibComponents/Bombers/BomberGenerations.h"

namespace PVNLib
{

template <>
const ClassInfo& BomberGeneration<2>::get_class_info_static()
{
    static const ClassInfo info = obsolete_class_info(L"Bomber2", L"Bomber 3.005", CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bomber2)
