// The 6.003 bomber, kept for the filters saved with it: blend modes and layer order fixed for the pass.
#include "PVNLibComponents/Bombers/BomberGenerations.h"

namespace PVNLib
{

template <>
const ClassInfo& BomberGeneration<3>::get_class_info_static()
{
    static const ClassInfo info = obsolete_class_info(L"Bomber3", L"Bomber 6.003", CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bomber3)
