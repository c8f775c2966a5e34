// The 2.009 bomber, kept for the filters saved with it: SDR colours only.
#include "PVNLibComponents/Bombers/BomberGenerations.h"

namespace PVNLib
{

template <>
const ClassInfo& BomberGeneration<1>::get_class_info_static()
{
    static const ClassInfo info = obsolete_class_info(L"Bomber", L"Bomber 2.009", CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bomber)
