// The control component classes by control type, and their registration with the component registry.
#pragma once

#include <cstdint>

namespace PVNLib
{

class ClassInfo;

// The class information of a control type's class; null for an unknown type.
const ClassInfo* find_control_class_info(uint32_t control_type);

// Registers the nine control component classes once; later calls do nothing. The control classes' source file
// also runs it from its static initialiser, so linking any caller of it registers the classes before main.
void register_builtin_control_components();

} // namespace PVNLib
