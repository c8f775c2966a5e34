// The third generation of the blur engine: as the second, with the result centred on the source pixel whatever
// the source cache's antialiasing.
#pragma once

#include "PVNLibComponents/Blurs/BlurBase.h"

namespace PVNLib
{

class BlurBase3 : public BlurBase
{
protected:
    BlurBase3(ComponentManager* manager, const ComponentCreateParams& params,
              const ComponentInterfaceDescription& description)
        : BlurBase(manager, params, description, 3)
    {
    }
};

} // namespace PVNLib
