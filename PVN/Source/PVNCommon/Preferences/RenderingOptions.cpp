#include "PVNCommon/Preferences/RenderingOptions.h"

#include "PVNCommon/Preferences/SettingsFile.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNCommon
{

using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::Schema;
using namespace SettingsItems;

namespace
{

const int32_t s_pass_values[] = {0, 1, 3, 2, 3, 4};

} // namespace

void RenderingOptions::add_to_schema(Schema& item)
{
    using namespace PVNLib::Utils;
    add_value(item, L"UseMultithreading", create_bool_value_schema);
    add_value(item, L"Dither", create_bool_value_schema);
    add_value(item, L"Progressive", create_bool_value_schema);
    add_value(item, L"ProgressivePasses", create_unsigned_value_schema);
    add_value(item, L"ProgressiveDegradation", create_real_value_schema);
    add_value(item, L"DoublePrecisionOutputCache", create_bool_value_schema);
    add_value(item, L"OptimizeBlurs", create_bool_value_schema);
    add_value(item, L"AntiAliasBitmapComponentSources", create_bool_value_schema);
    add_value(item, L"Jitter", create_real_value_schema);
    add_value(item, L"TemporaryFilesLocation", create_id_value_schema);
    add_value(item, L"RAMUsageLimit", create_unsigned_value_schema);
    add_value(item, L"ReducePreviewSize", create_bool_value_schema);
    add_value(item, L"ShowRenderingCompleteNotice", create_bool_value_schema);
    add_value(item, L"NormalMapFlipY", create_bool_value_schema);
    add_value(item, L"UseCachePreservation", create_bool_value_schema);
    add_value(item, L"CachePreservationMegapixels", create_real_value_schema);
    add_value(item, L"UseDebugScripts", create_bool_value_schema);
}

void RenderingOptions::read(RenderingOptions& options, const DataItem& item)
{
    read_flag(item, L"UseMultithreading", options.use_multithreading);
    read_flag(item, L"Dither", options.dither);
    options.progressive_passes = 1;
    if (const auto* value = find_value(item, L"Progressive"))
        options.progressive_passes = value->get_boolean() ? 1 : 0;
    else if (const auto* count = find_value(item, L"ProgressivePasses"))
        options.progressive_passes = s_pass_values[std::min<uint32_t>(count->get_unsigned(), 5)];
    read_id(item, L"TemporaryFilesLocation", options.temporary_files_location);
    read_unsigned(item, L"RAMUsageLimit", options.ram_usage_limit);
    read_flag(item, L"ReducePreviewSize", options.reduce_preview_size);
    read_flag(item, L"ShowRenderingCompleteNotice", options.show_rendering_complete_notice);
    read_flag(item, L"UseCachePreservation", options.use_cache_preservation);
    if (const auto* value = find_value(item, L"CachePreservationMegapixels"))
        options.cache_preservation_megapixels = value->get_real();
    read_flag(item, L"UseDebugScripts", options.use_debug_scripts);
}

int32_t pass_value_from_count(uint32_t count)
{
    return count > 5 ? 3 : s_pass_values[count];
}

uint32_t pass_count_from_value(int32_t value)
{
    static const uint32_t counts[] = {0, 1, 3, 4, 5};
    if (value < 0 || value > 4)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected render pass value %i.", value));
    return counts[value];
}

} // namespace PVNCommon
