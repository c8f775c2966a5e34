// What the component settings panel raises when the user changed a script component's inputs in the input
// editor: the component and its class definition before and after, both owned copies.
#pragma once

#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Events.h"

#include <memory>

namespace PVNLib
{
class FilterItem;
}

namespace PVN
{

struct CustomClassChangeEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    CustomClassChangeEventArgs(PVNLib::FilterItem* item, const PVNLib::CustomClassDefinition& before,
                               const PVNLib::CustomClassDefinition& after)
        : item(item), old_definition(std::make_unique<PVNLib::CustomClassDefinition>(before)),
          new_definition(std::make_unique<PVNLib::CustomClassDefinition>(after))
    {
    }

    PVNLib::FilterItem* item;
    std::unique_ptr<PVNLib::CustomClassDefinition> old_definition;
    std::unique_ptr<PVNLib::CustomClassDefinition> new_definition;
};

} // namespace PVN
