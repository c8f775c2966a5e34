#include "Application/Editor/PaletteClassCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

std::map<std::wstring, std::pair<std::int32_t, std::wstring>> palette_classes(const PVN::PaletteClassCollection& c)
{
    std::map<std::wstring, std::pair<std::int32_t, std::wstring>> found;
    for (const auto& [group, categories] : c.groups)
        for (const PVN::ComponentPaletteCategory& category : categories)
            for (const PVN::ComponentPaletteEntry& entry : category.entries)
                found[entry.class_name] = {group, category.name};
    return found;
}

// The bases of script classes have no class information of their own: the class information a class made from
// them carries (category "CustomInstances", not public, palette group 0) would keep them out of the palette, and
// with them the only way to add a script. They stand under "Advanced" in group 3 with their display names; the
// group bases, which only grouping uses, stay out.
TEST(PaletteClassCollection, ScriptBasesStandUnderAdvancedAndGroupBasesStayOut)
{
    PVN::PaletteClassCollection collection;
    collect_component_classes(collection, true);
    const auto found = palette_classes(collection);
    for (const wchar_t* script : {L"ScriptMap", L"ScriptCurve"})
    {
        ASSERT_EQ(found.count(script), 1u) << script;
        EXPECT_EQ(found.at(script), (std::pair<std::int32_t, std::wstring>{3, L"Advanced"})) << script;
    }
    EXPECT_EQ(found.count(L"MapGroup"), 0u);
    EXPECT_EQ(found.count(L"CurveGroup"), 0u);
    std::map<std::wstring, std::wstring> shown;
    for (const PVN::ComponentPaletteCategory& category : collection.groups.at(3))
        for (const PVN::ComponentPaletteEntry& entry : category.entries)
            shown[entry.class_name] = entry.display_name;
    EXPECT_EQ(shown[L"ScriptMap"], L"Map Script");
    EXPECT_EQ(shown[L"ScriptCurve"], L"Curve Script");

    // The record a derived class's information would give reaches no palette.
    PVN::PaletteClassCollection derived;
    add_palette_class(derived, {L"ScriptMap", L"Map Script", L"CustomInstances", 0});
    EXPECT_TRUE(derived.groups.empty());
}

} // namespace
