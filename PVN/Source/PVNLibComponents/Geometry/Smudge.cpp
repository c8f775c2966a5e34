// The first Smudge generation, kept so that old filters render as they did: its trails clamp composited
// colours to 0..1.
#include "PVNLibComponents/Geometry/SmudgeComponent.h"

namespace PVNLib
{

class Smudge final : public SmudgeClass<Smudge, true>
{
public:
    Smudge(ComponentManager* manager, const ComponentCreateParams& params) : SmudgeClass(manager, params, L"Smudge") {}
    ~Smudge() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"Smudge", L"Smudge 3.007", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Smudge)
