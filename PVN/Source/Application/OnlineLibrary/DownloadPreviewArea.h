// What the download window keeps for its large preview: the built-in preview images the library filters render
// on, the preview's result cache, the rendering manager and storage of the filter shown (present only while one
// is open), the fetching of the unfiltered image for "Show Original", the presets cursor and the filters whose
// missing lighting environments were already reported.
#pragma once

#include "Zelk_Core/Object.h"

#include <memory>
#include <set>
#include <string>

namespace Controls
{
class CursorWrapper;
class FilterPreview;
} // namespace Controls

namespace PVNLib
{
class DataExchangeMap;
class RenderingManager;
class ResultBitmapCache;
} // namespace PVNLib

namespace PVN
{

class FetchingManager;
class FilterPreviewImageSink;
class OldTypeRenderingStorage;

struct DownloadPreviewArea
{
    DownloadPreviewArea();
    ~DownloadPreviewArea();

    Controls::FilterPreview* preview = nullptr;
    std::unique_ptr<PVNLib::DataExchangeMap> images;
    Zelk::SharedObjectRef<PVNLib::ResultBitmapCache> result_cache;
    std::unique_ptr<PVNLib::RenderingManager> manager;
    std::unique_ptr<OldTypeRenderingStorage> storage;
    std::unique_ptr<FilterPreviewImageSink> sink;
    std::unique_ptr<FetchingManager> fetching;
    std::unique_ptr<Controls::CursorWrapper> presets_cursor;
    // Keys (family and version) of the filters whose missing lighting message was shown.
    std::set<std::wstring> warned_filters;
};

} // namespace PVN
