// The checks shared by the families' class tables: each family lists, per registered class, the information
// it expects (class and display name, category, placement) and these helpers compare it with what the
// registry reports, and check the class's round trip through a filter file.
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ParvaneTests
{

struct ExpectedClass
{
    const wchar_t* class_name;
    const wchar_t* display_name;
    const wchar_t* category;
    uint32_t placement;
};

// The class information matches the row, the class is public and of the given type, and it is obsolete
// exactly when it is placed with the others.
inline void expect_class_info(const PVNLib::ClassInfo& info, const ExpectedClass& row, uint32_t class_type)
{
    EXPECT_EQ(info.get_class_name(), row.class_name);
    EXPECT_EQ(info.get_display_name(), row.display_name);
    EXPECT_EQ(info.get_category(), row.category);
    EXPECT_EQ(info.get_placement(), row.placement);
    EXPECT_TRUE(info.is_public());
    EXPECT_EQ(info.get_class_type(), class_type);
    EXPECT_EQ(info.is_obsolete(), row.placement == PVNLib::PLACEMENT_OTHERS);
}

// The description lists exactly these inputs, in this order.
inline void expect_inputs(const PVNLib::ComponentInterfaceDescription& description,
                          const std::vector<const wchar_t*>& inputs)
{
    ASSERT_EQ(description.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(description.get_descriptors()[i].get_name(), inputs[i]) << "input " << i;
}

// Moves every setting of the component off its default for a round trip: greys to 0.3 (HDR greys to 1.5),
// flags the other way, counts to 12, angles to 30 degrees, lists to their second item, curve inputs to the
// third preset (a required one to a LinearCurve2 of its own), colours to (0.25, 0.5, 0.75, 1) (a required
// one fed by a constant map of that colour). Inputs that only a map feeds, and other required inputs, keep
// what they have.
template <class Component>
void set_off_defaults(ComponentBench& bench, Component& component)
{
    for (PVNLib::ConnectionPoint* input : component.get_interface())
    {
        if ((input->get_flags() & PVNLib::CONNECTION_POINT_EXTERNALLY_FED) != 0)
            continue;
        // Other required inputs (a required height) hold no setting of their own.
        if (input->is_required() && input->get_type() != PVNLib::CONNECTION_POINT_CURVE &&
            input->get_type() != PVNLib::CONNECTION_POINT_COLOR)
            continue;
        switch (input->get_type())
        {
        case PVNLib::CONNECTION_POINT_GRAYSCALE:
            if ((input->get_flags() & PVNLib::CONNECTION_POINT_HDR) != 0)
                input->set_big_value(1.5);
            else
                input->set_real_value(0.3);
            break;
        case PVNLib::CONNECTION_POINT_BOOL:
            input->set_bool_value(!input->get_bool_value());
            break;
        case PVNLib::CONNECTION_POINT_UNSIGNED:
            input->set_unsigned_value(12);
            break;
        case PVNLib::CONNECTION_POINT_ANGLE:
            input->set_real_value(30.0);
            break;
        case PVNLib::CONNECTION_POINT_LIST:
            input->set_unsigned_value(1);
            break;
        case PVNLib::CONNECTION_POINT_CURVE:
            if (input->is_required())
                input->connect(&bench.create_curve(L"LinearCurve2"));
            else
                input->set_unsigned_value(2);
            break;
        case PVNLib::CONNECTION_POINT_COLOR:
            if (input->is_required())
                bench.connect_constant(component, input->get_name(), {0.25, 0.5, 0.75, 1.0});
            else
                input->set_color_value({0.25, 0.5, 0.75, 1.0});
            break;
        default:
            break;
        }
    }
}

// Saves the bench's filter, loads it into a second manager and saves that again: the two texts are the same
// bytes, and the filter holds an element of the class.
inline void expect_round_trip(ComponentBench& bench, const std::wstring& class_name)
{
    const std::string first = bench.save_filter_text();
    EXPECT_EQ(bench.reloaded_filter_text(first), first);
    EXPECT_NE(first.find("<" + narrow(class_name) + " "), std::string::npos);
}

} // namespace ParvaneTests
