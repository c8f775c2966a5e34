// The schema of filter files (root "Filter") and its helpers.
#pragma once

#include "PVNLib/Core/Serialization.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{

class ComponentManager;
class TheComponentDispatcher;

// Input flag bits of custom-class inputs.
constexpr std::int32_t INPUT_FLAG_REQUIRED = 1;
constexpr std::int32_t INPUT_FLAG_HDR = 2;

// Declares the optional boolean parameters "required" (flags 0 or bit 1) and
// "hdr" (flags 0 or bit 2) in an input item declaration.
void declare_input_flags(std::int32_t flags, Serialization::Schema& item);
// Declares the optional boolean parameter "required" (flags 0 or bit 1).
void declare_required_flag(std::int32_t flags, Serialization::Schema& item);
// Adds "required" = true for bit 1 and "hdr" = true for bit 2 to a data item.
void set_input_flags(std::int32_t flags, Serialization::DataItem& item);

// Adds to a "Components" declaration the component item of the custom class
// that a "CustomClasses" child item defines. Called by the XML reader.
void add_custom_class_component_schema(Serialization::Schema& components,
                                       const Serialization::DataItem& definition);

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
