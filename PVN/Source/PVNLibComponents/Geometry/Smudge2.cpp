// The current Smudge: trails keep colours outside 0..1.
#include "PVNLibComponents/Geometry/SmudgeComponent.h"

namespace PVNLib
{

class Smudge2 final : public SmudgeClass<Smudge2, false>
{
public:
    Smudge2(ComponentManager* manager, const ComponentCreateParams& params) : SmudgeClass(manager, params, L"Smudge2")
    {
    }
    ~Smudge2() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"Smudge2", L"Smudge", L"Processing", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Smudge2)
