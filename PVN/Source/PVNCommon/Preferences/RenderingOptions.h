// The rendering settings shared by the Rendering group of "Options.xml" and the RenderingOptions groups of
// the command-line renderer's task list.
#pragma once

#include <cstdint>
#include <string>

namespace PVNLib::Serialization
{
class DataItem;
class Schema;
} // namespace PVNLib::Serialization

namespace PVNCommon
{

struct RenderingOptions
{
    bool use_multithreading = true;
    bool dither = true;
    // Progressive pass value 0..4; files hold the pass count instead.
    int32_t progressive_passes = 3;
    std::wstring temporary_files_location;
    uint32_t ram_usage_limit = 60;
    bool reduce_preview_size = true;
    bool show_rendering_complete_notice = false;
    bool use_cache_preservation = false;
    double cache_preservation_megapixels = 2.0;
    bool use_debug_scripts = false;

    // Declares the group's keys (each a unique item with a required "value") in a schema item.
    static void add_to_schema(PVNLib::Serialization::Schema& item);
    // Fills the record from a group; absent keys keep their values, except the pass value (1 without keys).
    static void read(RenderingOptions& options, const PVNLib::Serialization::DataItem& item);
};

// Pass count of a file to pass value: 0, 1, 3, 2, 3, 4 for counts 0 to 5; above 5 gives 3.
int32_t pass_value_from_count(uint32_t count);
// Pass value to the count a file holds: 0, 1, 3, 4, 5; RuntimeError "Unexpected render pass value %i." else.
uint32_t pass_count_from_value(int32_t value);

} // namespace PVNCommon
