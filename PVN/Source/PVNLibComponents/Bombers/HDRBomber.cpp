// The HDR twin of the 2.009 bomber, kept for the filters saved with it.
#include "PVNLibComponents/Bombers/BomberGenerations.h"

namespace PVNLib
{

template <>
const ClassInfo& BomberGeneration<0>::get_class_info_static()
{
    static const ClassInfo info = obsolete_class_info(L"BomberHDR", L"Bomber (HDR) 2.009", CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(HDRBomber)
