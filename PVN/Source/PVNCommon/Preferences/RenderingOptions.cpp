#include "PVNCommon/Preferences/RenderingOptions.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNCommon
{

using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::Schema;

namespace
{

const int32_t s_pass_values[] = {0, 1, 3, 2, 3, 4};

void add_value(Schema& item, const wchar_t* name, void (*declare)(Schema&))
{
    Schema child(name, PVNLib::Serialization::ITEM_UNIQUE);
    declare(child);
    item.add_item(std::move(child));
}

const PVNLib::Serialization::DataParameter* find_value(const DataItem& item, const wchar_t* name)
{
    if (!item.has_item(name))
        return nullptr;
    return &item.get_item(name).get_parameter(L"value");
}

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
    if (const auto* value = find_value(item, L"UseMultithreading"))
        options.use_multithreading = value->get_boolean();
    if (const auto* value = find_value(item, L"Dither"))
        options.dither = value->get_boolean();
    options.progressive_passes = 1;
    if (const auto* value = find_value(item, L"Progressive"))
        options.progressive_passes = value->get_boolean() ? 1 : 0;
    else if (const auto* count = find_value(item, L"ProgressivePasses"))
        options.progressive_passes = s_pass_values[std::min<uint32_t>(count->get_unsigned(), 5)];
    if (const auto* value = find_value(item, L"TemporaryFilesLocation"))
        options.temporary_files_location = value->get_id();
    if (const auto* value = find_value(item, L"RAMUsageLimit"))
        options.ram_usage_limit = value->get_unsigned();
    if (const auto* value = find_value(item, L"ReducePreviewSize"))
        options.reduce_preview_size = value->get_boolean();
    if (const auto* value = find_value(item, L"ShowRenderingCompleteNotice"))
        options.show_rendering_complete_notice = value->get_boolean();
    if (const auto* value = find_value(item, L"UseCachePreservation"))
        options.use_cache_preservation = value->get_boolean();
    if (const auto* value = find_value(item, L"CachePreservationMegapixels"))
        options.cache_preservation_megapixels = value->get_real();
    if (const auto* value = find_value(item, L"UseDebugScripts"))
        options.use_debug_scripts = value->get_boolean();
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
