// The dump a rendering manager writes to the process log when an item's render failed unexpectedly: the whole
// filter as a filter file, the effective rendering settings, the storage and the failed item.
#pragma once

#include "PVNLib/Rendering/RenderingStorage.h"

#include <string>

namespace PVNLib
{

class RenderingContext;

// The loaded filter as filter file text, with a bug-report "Information" and the current state as its
// "DefaultPreset".
std::wstring build_filter_dump(RenderingContext& context);
// The whole dump text, starting with its time stamp.
std::wstring build_failed_rendering_dump(RenderingContext& context, const RenderingStorage& storage,
                                         const RenderingStorage::QueueItem& item);
// Writes the dump as one entry of the process log; failures are passed on (the caller discards them).
void dump_failed_rendering(RenderingContext& context, const RenderingStorage& storage,
                           const RenderingStorage::QueueItem& item);

} // namespace PVNLib
