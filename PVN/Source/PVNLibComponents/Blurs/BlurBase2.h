// The second generation of the blur engine: high dynamic range results (the B-spline mix clamps alpha only).
#pragma once

#include "PVNLibComponents/Blurs/BlurBase.h"

namespace PVNLib
{

class BlurBase2 : public BlurBase
{
protected:
    BlurBase2(ComponentManager* manager, const ComponentCreateParams& params,
              const ComponentInterfaceDescription& description)
        : BlurBase(manager, params, description, 2)
    {
    }
};

} // namespace PVNLib
