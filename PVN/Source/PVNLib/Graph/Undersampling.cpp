/*
 * Renders a coarse preview by sampling grid points that are aligned to the image origin, not to
 * the block. The entry point makes sure the blocks have progressive info, then dispatches to a
 * template that visits the grid rows and columns. Colours, elements and done bits are written
 * together, and the done bits let a finer pass skip points that a coarser one has computed. Grid
 * points left of or above the block are shown in its first column or row but are not recorded as
 * done.
 */
#include "PVNLib/Graph/Undersampling.h"

#include "PVNLib/Graph/BlockProcessors.h"
#include "PVNLib/Graph/SampleRecipes.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace
{

template <class Pixel, class Element, class Sampler>
bool run_undersampling(const PassContext& pass, RenderPass progressive_pass, uint32_t& scanline_count)
{
    // Read in every sample: kept in locals rather than read through the record.
    const ExportChannelsMask mask = pass.mask;
    const int32_t x0 = pass.x0;
    const int32_t y0 = pass.y0;
    // One channel: the target's block of the mask is looked up before the pass's pixel step is.
    if constexpr (!Sampler::multi)
        pass.target.get_block(mask);
    const int32_t step = ExportRenderingInfo::get_pixel_step(progressive_pass);
    auto pass_records = make_pass_records<UndersamplingProcessor, Pixel, Element, Sampler>(
        pass.target, pass.environment.channels, mask);
    const auto records = pass_records.get_records();
    const auto& first = records.front();
    const int32_t width = first.block->get_width();
    const int32_t height = first.block->get_height();
    // The first record's done bits decide for the whole pass whether a pixel is skipped. Without
    // progressive info nothing is skipped.
    const ProgressiveInfo<Element>* done = first.progressive_info;
    Sampler sampler(pass.map, pass.sampling_flags, pass.context, mask);

    const double dx = pass.environment.sampling_step / pass.params.get_scale_x();
    const double dy = pass.environment.sampling_step / pass.params.get_scale_y();

    // Shifts the first column onto the image grid. With x0 = 5 and step 8 the remainder is 5, so
    // the walk starts at column -5 (image x 0) and goes on to column 3 (image x 8). With x0 = -3
    // the remainder is -3 and the walk starts at column 3, again image x 0.
    const int32_t column_remainder = x0 % step;
    const int32_t first_column = -column_remainder;
    const double x_start = (x0 - column_remainder + 0.5) * dx;

    const int32_t count = static_cast<int32_t>(scanline_count);
    // A positive count is a grid row reported by an interrupted call and is already aligned. Zero
    // means a fresh start, where the remainder has to be worked out.
    const int32_t row_remainder = count > 0 ? 0 : y0 % step;
    int32_t grid_row = count - row_remainder;
    double y = (y0 - row_remainder + 0.5) * dy;
    for (int32_t i = 0; i < count; ++i)
        y += dy;

    // No grid row is left in the block, either because the pass was finished or because the first
    // aligned row lies below it: y0 = -3 with step 8 gives row 3, which a block of height 2 does
    // not have.
    if (grid_row >= height)
    {
        scanline_count = static_cast<uint32_t>(height);
        return true;
    }

    return Detail::guard_pass_rows(pass.environment.execution_context, scanline_count, grid_row, [&] {
        for (; grid_row < height; grid_row += step)
        {
            if (!pass.environment.execution_context.is_active())
            {
                // A row above the block is reported as 0, which makes the next call compute the
                // row remainder again and start at the same grid row.
                scanline_count = static_cast<uint32_t>(grid_row > 0 ? grid_row : 0);
                return false;
            }
            const int32_t target_row = grid_row > 0 ? grid_row : 0;
            // The cursors start at the target column of the row's first grid column and advance by addition.
            const int32_t first_target_column = first_column > 0 ? first_column : 0;
            std::size_t index = static_cast<std::size_t>(target_row) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(first_target_column);
            for (auto& record : records)
            {
                record.pixel_cursor = record.row(target_row) + first_target_column;
                if (record.progressive_info != nullptr)
                    record.element_cursor = record.progressive_info->get_edge_bitmap().get_elements() + index;
            }
            double x = x_start;
            for (int32_t grid_column = first_column; grid_column < width; grid_column += step)
            {
                // A sample taken left of or above the block belongs to another image point than
                // the pixel that shows it. It therefore gets no element and no done bit, and a
                // later pass can still compute that pixel.
                const bool exact = grid_column >= 0 && grid_row >= 0;
                // The test also protects exact pixels of a coarser pass from being overwritten by
                // a clamped sample.
                if (done == nullptr || !done->is_done(index))
                {
                    sampler.sample(x, y, x0 + grid_column, y0 + grid_row, mask);
                    for (auto& record : records)
                    {
                        store_color(record.pixel_cursor, sampler.get_color(record.channel_index));
                        if (exact && record.progressive_info != nullptr)
                        {
                            *record.element_cursor =
                                make_element<Element>(sampler.get_checksum(record.channel_index), sampler.get_surface(),
                                                      record.surface_independent);
                            if (grid_column < record.progressive_info->get_width() &&
                                target_row < record.progressive_info->get_height())
                                record.progressive_info->set_done(index);
                        }
                    }
                }
                // Single additions give x the rounding of a walk over every column from the same
                // start.
                for (int32_t i = 0; i < step; ++i)
                    x += dx;
                // Leaving before the advance keeps the cursors from running past the row, and in
                // the last row past the block.
                if (grid_column + step >= width)
                    break;
                // A first grid column left of the block was stored into column 0: the next one lies s + f0 on.
                const int32_t advance = grid_column < 0 ? step + first_column : step;
                index += static_cast<std::size_t>(advance);
                for (auto& record : records)
                {
                    record.pixel_cursor += advance;
                    if (record.progressive_info != nullptr)
                        record.element_cursor += advance;
                }
            }
            for (int32_t i = 0; i < step; ++i)
                y += dy;
        }
        scanline_count = static_cast<uint32_t>(height);
        return true;
    });
}

} // namespace

bool process_undersampling_pass(const PassContext& pass, RenderPass progressive_pass, uint32_t& scanline_count)
{
    // Rejected before the target is touched, so a wrong pass number leaves no progressive info
    // behind.
    if (progressive_pass < 2)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid progressive pass %d for undersampling", progressive_pass));
    const bool surface = uses_surface_elements(pass.map);
    // The info is created once and kept, since creating it again would lose the done bits of
    // coarser or interrupted passes. The lead block answers for the other blocks.
    if (!pass.target.get_lead_block().has_progressive_info())
        pass.target.for_each(
            [surface](RenderingBlock& block, ExportChannelsMask) { block.create_progressive_info(!surface); });
    return dispatch_pass_variant(pass.map, pass.target, pass.mask, [&]<class Pixel, class Element, class Sampler>() {
        return run_undersampling<Pixel, Element, Sampler>(pass, progressive_pass, scanline_count);
    });
}

} // namespace PVNLib
