// What the browser's filter thumbnails are rendered with, shared by the browser's thumbnail renderer and by the
// build tool that renders the thumbnails of the factory library: the 48 × 48 settings derived from the current
// rendering settings, the built-in thumbnail images the filters render on, and the settings equality that
// decides whether new rendering settings differ from the current ones (re-render only on a real change).
#pragma once

#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Library/FilterBinaryCache.h"

#include <cstdint>
#include <memory>
#include <string>

namespace PVNLib
{
class CacheStorage;
class DataExchangeMap;
class RenderingBlock;
// The finished thumbnail block as the picture the thumbnail cache keeps: 48 × 48, blue-green-red, transparent
// parts over the grey checkerboard, dithered. ArgumentError "Invalid filter thumbnail block size %ix%i." for a
// block of another size.
std::unique_ptr<PVNLib::FilterBinaryCache::Picture> compose_filter_thumbnail(const PVNLib::RenderingBlock& block);

} // namespace PVNLib

namespace PVN
{

// Side of a filter thumbnail in pixels.
inline constexpr std::int32_t FILTER_THUMBNAIL_SIZE = 48;
// Side of a checkerboard cell under transparent thumbnail pixels.
inline constexpr double THUMBNAIL_CHECKER_CELL = 6.0;

// True when both name the same record, or when every field is equal: doubles as numbers (not-a-number makes them
// unequal), integers and flags exactly.
bool same_rendering_settings(const PVNLib::RenderingSettings& first, const PVNLib::RenderingSettings& second);

// The thumbnail renderer's settings: the current ones at 48 × 48 with the given sampling rate (the proxy scale of
// the active document's data exchange), the result not blended with the source, the script permission and
// instruction limit of the options, and no cache preservation.
PVNLib::RenderingSettings make_filter_thumbnail_settings(PVNLib::RenderingSettings current, double sampling_rate,
                                                         bool unsafe_scripts, std::uint32_t lua_instructions_limit);

// One data exchange per built-in thumbnail image under its image id, read from the installation folder (which
// holds "Previews"), gamma-corrected with the gamma. RuntimeError "Invalid filter preview bitmap dimensions."
// for an image that is not 48 × 48.
void load_filter_thumbnail_images(PVNLib::DataExchangeMap& images, const std::wstring& installation_folder,
                                  PVNLib::CacheStorage* cache_storage, double gamma);

// The finished thumbnail block as the picture the thumbnail cache keeps: 48 × 48, blue-green-red, transparent
// parts over the grey checkerboard, dithered. ArgumentError "Invalid filter thumbnail block size %ix%i." for a
// block of another size.
std::unique_ptr<PVNLib::FilterBinaryCache::Picture> compose_filter_thumbnail(const PVNLib::RenderingBlock& block);

} // namespace PVN
