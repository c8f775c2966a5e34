#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"


#include <gtest/gtest.h>

#include <memory>

using namespace PVNLib;

namespace ParvaneTests
{

void set_non_default_values(RenderableComponent& component)
{
    for (ConnectionPoint* input : component.get_interface())
    {
        if (input->get_flags() & CONNECTION_POINT_REQUIRED)
            continue;
        switch (input->get_type())
        {
        case CONNECTION_POINT_GRAYSCALE:
            if (input->get_flags() & CONNECTION_POINT_HDR)
                input->set_big_value(1.75);
            else
                input->set_real_value(0.3);
            break;
        case CONNECTION_POINT_BOOL:
            input->set_bool_value(!input->get_bool_value());
            break;
        case CONNECTION_POINT_UNSIGNED:
            input->set_unsigned_value(12);
            break;
        case CONNECTION_POINT_LIST:
        case CONNECTION_POINT_CURVE:
            input->set_unsigned_value(2);
            break;
        case CONNECTION_POINT_COLOR:
            input->set_color_value({0.25, 0.5, 0.75, 1.0});
            break;
        default:
            break;
        }
    }
}

} // namespace ParvaneTests
