// The texts of the component settings panel's connection rows: what an input is connected to, and the
// caption of a group component (its custom class's name).
#pragma once

#include <string>

namespace PVNLib
{
class FilterItem;
class Property;
} // namespace PVNLib

namespace PVN
{

// The custom class's display name of the item's class in the current language in single quotes; the class's
// own display name when that is empty. The component dispatcher's error for a class it does not know.
std::wstring get_connected_component_caption(const PVNLib::FilterItem& item);

// "Controlled by <name>" for a control ("Untitled" without a name), "Mapped with <caption>" for a map,
// "Supplied by <caption>" for a curve or value, "Non-renderable component", or nothing for another kind; a
// group's caption is its class's, any other component's its class's display name. StateError "Empty connected
// component in property '%ls'." when the property refers to nothing.
std::wstring connected_component_text(const PVNLib::Property& property);

} // namespace PVN
