// The name a component class is registered under (the name filter files store), found by the type name its
// objects show in messages.
#pragma once

#include <string>

namespace PVNLib
{

// "PVNLib::RootComponent": "Result", "PVNLib::Ngon4": "Polygon4"; empty when no registered class shows that name.
std::wstring find_registered_class_name(const std::wstring& type_name);

} // namespace PVNLib
