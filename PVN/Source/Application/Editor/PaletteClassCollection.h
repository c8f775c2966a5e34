// The classes the filter editor's component palette offers, collected from the component registries: the
// built-in classes and the bases of script classes, then the filter's own custom classes. Each class lands in its
// palette group and, inside the group, in the category of its name, in the order the registries hand them out.
#pragma once

#include "Application/Editor/ComponentPaletteEntry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace PVNLib
{
class TheComponentDispatcher;
} // namespace PVNLib

namespace PVN
{

// One class as the registries describe it; a group number of 0 or below keeps it out of the palette.
struct PaletteClassRecord
{
    std::wstring class_name;
    std::wstring display_name;
    std::wstring category;
    std::int32_t group = 0;
};

struct PaletteClassCollection
{
    // Palette group number -> its categories, each with its entries in the order they came.
    std::map<std::int32_t, std::vector<ComponentPaletteCategory>> groups;
    // The hidden debug switch (the "Debug" category) and the option that shows the "Obsolete" category.
    bool show_debug = false;
    bool show_obsolete = false;
    // Makes the class's icon and appends it to the palette's icons; null when the class has none.
    std::function<const Controls::BitmapWrapper*(const std::wstring& class_name)> make_icon;
};

// Adds one class. RuntimeError "Unable to collect list of components." when its group cannot be made.
void add_palette_class(PaletteClassCollection& collection, const PaletteClassRecord& record);
// The built-in classes (public ones only when asked), then the bases of script classes.
void collect_component_classes(PaletteClassCollection& collection, bool public_only);
// The custom classes of the dispatcher: scripts under "Advanced" (group 3), group classes as service components that
// the palette does not show. LogicError "Custom class '%ls' has normal domain. It is invalid." for a class of the
// normal domain.
void collect_custom_classes(const PVNLib::TheComponentDispatcher& dispatcher, PaletteClassCollection& collection);

} // namespace PVN
