#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Documents/Model/StandardImageSets.h"

#include "Controls/ThumbnailBlend.h"

#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

bool same_rendering_settings(const PVNLib::RenderingSettings& first, const PVNLib::RenderingSettings& second)
{
    return &first == &second || first == second;
}

PVNLib::RenderingSettings make_filter_thumbnail_settings(PVNLib::RenderingSettings current, double sampling_rate,
                                                         bool unsafe_scripts, std::uint32_t lua_instructions_limit)
{
    current.output_width = FILTER_THUMBNAIL_SIZE;
    current.output_height = FILTER_THUMBNAIL_SIZE;
    current.sampling_rate = sampling_rate;
    current.result_blending = false;
    current.unsafe_scripts_enabled = unsafe_scripts;
    current.lua_instructions_limit = lua_instructions_limit;
    current.use_cache_preservation = false;
    current.cache_preservation_megapixels = 0.0;
    return current;
}

void load_filter_thumbnail_images(PVNLib::DataExchangeMap& images, const std::wstring& installation_folder,
                                  PVNLib::CacheStorage* cache_storage, double gamma)
{
    load_standard_image_set(
        images, get_filter_thumbnail_images(),
        [&](const std::wstring& file) { return Zelk::IO::combine_path(installation_folder, file); }, cache_storage,
        gamma, FILTER_THUMBNAIL_SIZE,
        [](const std::wstring&) { return std::wstring(L"Invalid filter preview bitmap dimensions."); });
}

std::unique_ptr<PVNLib::FilterBinaryCache::Picture> compose_filter_thumbnail(const PVNLib::RenderingBlock& block)
{
    if (block.get_width() != FILTER_THUMBNAIL_SIZE || block.get_height() != FILTER_THUMBNAIL_SIZE)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid filter thumbnail block size %ix%i.",
                                                        block.get_width(), block.get_height()));
    auto picture = std::make_unique<PVNLib::FilterBinaryCache::Picture>(FILTER_THUMBNAIL_SIZE, FILTER_THUMBNAIL_SIZE);
    const Controls::BlendRect all{0, 0, FILTER_THUMBNAIL_SIZE, FILTER_THUMBNAIL_SIZE};
    const PVNLib::RenderingBlock::Rectangle& origin = block.get_rectangle();
    if (block.is_high_precision())
        Controls::blend_rendering_block(*picture, block.get_high_precision_bitmap(), all, 0, 0, origin.x0, origin.y0,
                                        THUMBNAIL_CHECKER_CELL, THUMBNAIL_CHECKER_CELL, true);
    else
        Controls::blend_rendering_block(*picture, block.get_low_precision_bitmap(), all, 0, 0, origin.x0, origin.y0,
                                        THUMBNAIL_CHECKER_CELL, THUMBNAIL_CHECKER_CELL, true);
    return picture;
}

} // namespace PVN
