// The full-resolution pass: every pixel sampled once at its centre, with the first-pass processor also
// marking the pixels around discontinuities in the blocks' dirty bitmaps for the final pass's supersampling.
#pragma once

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Threading.h"

#include <cstdint>

namespace PVNLib
{

class Map;
class RenderParams;
struct PassContext;

// Samples every pixel of the target not done by a progressive pass, from the scanline count on. The
// single-pass flag selects the single-pass processor, else the first-pass processor runs. False when aborted
// (the scanline count names the first unfinished row); true when finished or skipped.
bool process_full_resolution_pass(const PassContext& pass, bool single_pass, uint32_t& scanline_count);

namespace Detail
{

// Runs the rows of a pass. An abort of the renderer's own execution context ends it with false, a skip with
// true; both leave the row in progress as the scanline count. Other exceptions pass on.
template <class Body>
bool guard_pass_rows(const Zelk::Threading::ExecutionContext& execution_context, uint32_t& scanline_count,
                     const int32_t& row, Body&& body);

} // namespace Detail

} // namespace PVNLib

#include "PVNLib/Imaging/RenderingSkipped.h"

namespace PVNLib::Detail
{

template <class Body>
bool guard_pass_rows(const Zelk::Threading::ExecutionContext& execution_context, uint32_t& scanline_count,
                     const int32_t& row, Body&& body)
{
    try
    {
        return body();
    }
    catch (const Zelk::Threading::ExecutionContext::Aborted& aborted)
    {
        if (aborted.get_context() != &execution_context)
            throw;
        scanline_count = static_cast<uint32_t>(row > 0 ? row : 0);
        return false;
    }
    catch (const RenderingSkipped&)
    {
        scanline_count = static_cast<uint32_t>(row > 0 ? row : 0);
        return true;
    }
}

} // namespace PVNLib::Detail
