// The checks shared by the families' class tables: each family lists, per registered class, the information
// it expects (class and display name, category, placement) and these helpers compare it with what the
// registry reports.
#pragma once

#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterfaceDescription.h"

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

} // namespace ParvaneTests
