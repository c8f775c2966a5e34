// The schema of filter files (root "Filter") and its helpers.
#pragma once

#include "PVNLib/Core/Serialization.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{

class ComponentManager;
class TheComponentDispatcher;

// Declares the optional boolean parameters "required" (flags 0 or bit 1) and
// "hdr" (flags 0 or bit 2) in an input item declaration.
void declare_input_flags(std::int32_t flags, Serialization::Schema& item);
// Declares the optional boolean parameter "required" (flags 0 or bit 1).
void declare_required_flag(std::int32_t flags, Serialization::Schema& item);

// Adds to a "Components" declaration the component item of the custom class
// that a "CustomClasses" child item defines. The XML reader calls it for the
// top-level and the group components of a filter it reads.
void add_custom_class_component_schema(Serialization::Schema& components, const Serialization::DataItem& definition);

// Adds the "Locks" item of a filter (settings, lighting and control locks) to a schema node.
void create_locks_schema(Serialization::Schema& node);

// The process-wide filter schema without custom classes, built once.
const Serialization::Schema& get_filter_schema();
// The process-wide schema rooted at "Information", built once.
const Serialization::Schema& get_information_schema();
// The schema for writing one filter: the plain tree plus the component items
// of the filter's custom classes.
std::unique_ptr<Serialization::Schema> create_filter_schema(TheComponentDispatcher& dispatcher,
                                                            const ComponentManager& manager);

}
