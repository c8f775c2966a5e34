/*
 * Samples a target's pixels at their centres in one of two ways, with the pixel, element and
 * sampler types that dispatch_pass_variant settles on. The plain pass takes one sample per pixel
 * and stores its colour in each record's block. The other also samples a border one pixel wide
 * around the block and compares neighbouring samples, marking differences in the dirty bitmaps.
 * Both start at the caller's scanline count and write their progress back to it, so an interrupted
 * pass can go on from there in a later call.
 */
#include "PVNLib/Graph/BlockProcessors.h"

#include "PVNLib/Graph/SampleRecipes.h"

#include <utility>
#include <vector>

namespace PVNLib
{

namespace
{

// The sampler holds the latest sample, so one sample call per pixel serves the blocks of all
// records. Size and finished-pixel information come from the first record alone, so the records
// have to agree on both.
template <class Pixel, class Element, class Sampler>
bool run_single_pass(const PassContext& pass, uint32_t& scanline_count)
{
    // Read in every sample: kept in locals rather than read through the record.
    const ExportChannelsMask mask = pass.mask;
    const int32_t x0 = pass.x0;
    const int32_t y0 = pass.y0;
    auto pass_records =
        make_pass_records<SinglePassProcessor, Pixel, Element, Sampler>(pass.target, pass.environment.channels, mask);
    const auto records = pass_records.get_records();
    const auto& first = records.front();
    const int32_t width = first.block->get_width();
    const int32_t height = first.block->get_height();
    const ProgressiveInfo<Element>* done = first.progressive_info;
    Sampler sampler(pass.map, pass.sampling_flags, pass.context, mask);

    const double sx = pass.environment.sampling_step / pass.params.get_scale_x();
    const double sy = pass.environment.sampling_step / pass.params.get_scale_y();
    const double x_start = (x0 + 0.5) * sx;
    double y = (y0 + 0.5) * sy;
    // Row centres are reached by repeated addition, not multiplication, so a resumed pass gets the
    // same rounded y as an unbroken one. With y0 = 0, sy = 1 and three finished rows, y goes from
    // 0.5 to 3.5, the centre of row 3.
    for (uint32_t i = 0; i < scanline_count; ++i)
        y += sy;

    // Declared outside the lambda because guard_pass_rows reads it by reference after an exception
    // has left the body.
    int32_t row = static_cast<int32_t>(scanline_count);
    return Detail::guard_pass_rows(pass.environment.execution_context, scanline_count, row, [&] {
        for (; row < height; ++row)
        {
            if (!pass.environment.execution_context.is_active())
            {
                scanline_count = static_cast<uint32_t>(row);
                return false;
            }
            for (auto& record : records)
                record.pixel_cursor = record.row(row);
            std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            double x = x_start;
            for (int32_t column = 0; column < width; ++column, ++index)
            {
                if (done == nullptr || !done->is_done(index))
                {
                    sampler.sample(x, y, x0 + column, y0 + row, mask);
                    for (auto& record : records)
                        store_color(record.pixel_cursor + column, sampler.get_color(record.channel_index));
                }
                // Steps past finished pixels too, else the rest of the row would be sampled at the
                // wrong x.
                x += sx;
            }
            y += sy;
        }
        scanline_count = static_cast<uint32_t>(height);
        return true;
    });
}

// Keeps two rows of elements per record, the current one and the one above, each covering columns
// -1 to width. Column c sits at index c + 1: in a block 4 wide the left border is index 0 and the
// right border index 5. Hence current[column + 1] is the pixel itself and current[column] its left
// neighbour.
template <class Pixel, class Element, class Sampler>
bool run_first_pass(const PassContext& pass, uint32_t& scanline_count)
{
    // Read in every sample: kept in locals rather than read through the record.
    const ExportChannelsMask mask = pass.mask;
    const int32_t x0 = pass.x0;
    const int32_t y0 = pass.y0;
    auto pass_records =
        make_pass_records<FirstPassProcessor, Pixel, Element, Sampler>(pass.target, pass.environment.channels, mask);
    const auto records = pass_records.get_records();
    const auto& first = records.front();
    const int32_t width = first.block->get_width();
    const int32_t height = first.block->get_height();
    const ProgressiveInfo<Element>* done = first.progressive_info;
    Sampler sampler(pass.map, pass.sampling_flags, pass.context, mask);

    const double sx = pass.environment.sampling_step / pass.params.get_scale_x();
    const double sy = pass.environment.sampling_step / pass.params.get_scale_y();
    // Centre of column -1, as (x0 - 1) + 0.5 is x0 - 0.5.
    const double x_start = (x0 - 0.5) * sx;
    // y of row R - 1: the row above the block, reached from it by R additions.
    double y = (y0 - 0.5) * sy;
    // With y0 = 0, sy = 1 and three finished rows, y goes from -0.5 to 2.5, the centre of row 2.
    for (uint32_t i = 0; i < scanline_count; ++i)
        y += sy;

    // The element of the current sample for one record.
    auto element_of = [&sampler](const auto& record) {
        // Reads the sampler's latest sample, so it has to run before the next sample call.
        return make_element<Element>(sampler.get_checksum(record.channel_index), sampler.get_surface(),
                                     record.surface_independent);
    };
    // Turns the row just filled into the one above and gives the older row up for overwriting. It
    // has to run once per new row, before that row's elements are stored.
    auto swap_rows = [&records] {
        for (auto& record : records)
        {
            std::swap(record.row_a, record.row_b);
            record.above = record.row_b;
            record.current = record.row_a;
        }
    };
    // Samples the columns -1 to W of a row outside the finished rows and compares them.
    auto sample_border_row = [&](int32_t block_row) {
        // Samples at y as it stands, so the caller brings y to this row first. No colours are
        // stored, as the row lies outside the block or is already finished.
        double x = x_start;
        sampler.sample(x, y, x0 - 1, y0 + block_row, mask);
        for (auto& record : records)
        {
            record.current[0] = element_of(record);
            if (record.above != nullptr)
                record.dirty_bitmap->mark(-1, block_row, false, elements_differ(record.current[0], record.above[0]));
        }
        // Runs up to and including width to cover the right border; with column -1, a block 4 wide
        // takes six samples.
        for (int32_t column = 0; column <= width; ++column)
        {
            x += sx;
            sampler.sample(x, y, x0 + column, y0 + block_row, mask);
            for (auto& record : records)
            {
                Element& element = record.current[column + 1];
                element = element_of(record);
                const bool from_left = elements_differ(element, record.current[column]);
                const bool from_above = record.above != nullptr && elements_differ(element, record.above[column + 1]);
                record.dirty_bitmap->mark(column, block_row, from_left, from_above);
            }
        }
    };

    int32_t row = static_cast<int32_t>(scanline_count);
    return Detail::guard_pass_rows(pass.environment.execution_context, scanline_count, row, [&] {
        // The row above the first row to do: compared only from the left.
        for (auto& record : records)
        {
            record.above = nullptr;
            record.current = record.row_a;
        }
        // A pass resumed at row 5 samples row 4 again here, so that row 5 has elements to compare
        // with. An empty block has no rows to compare and skips this.
        if (height > 0)
            sample_border_row(row - 1);

        for (; row < height; ++row)
        {
            if (!pass.environment.execution_context.is_active())
            {
                scanline_count = static_cast<uint32_t>(row);
                return false;
            }
            swap_rows();
            // The border row was sampled at the y of row - 1, so y steps forward before this row
            // is sampled.
            y += sy;
            for (auto& record : records)
                record.pixel_cursor = record.row(row);

            double x = x_start;
            sampler.sample(x, y, x0 - 1, y0 + row, mask);
            for (auto& record : records)
            {
                record.current[0] = element_of(record);
                record.dirty_bitmap->mark(-1, row, false, elements_differ(record.current[0], record.above[0]));
            }

            // Counts pixels row by row: in a block 4 wide, row 2, column 3 is index 11.
            std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            for (int32_t column = 0; column < width; ++column, ++index)
            {
                x += sx;
                // A finished pixel keeps its colour and is not sampled again. Its element comes
                // from each record's own edge bitmap, because the neighbours to the right and
                // below still compare with it.
                if (done != nullptr && done->is_done(index))
                {
                    for (auto& record : records)
                        record.current[column + 1] = record.progressive_info->get_edge_bitmap().get_elements()[index];
                }
                else
                {
                    sampler.sample(x, y, x0 + column, y0 + row, mask);
                    for (auto& record : records)
                    {
                        store_color(record.pixel_cursor + column, sampler.get_color(record.channel_index));
                        record.current[column + 1] = element_of(record);
                    }
                }
                for (auto& record : records)
                {
                    const Element& element = record.current[column + 1];
                    record.dirty_bitmap->mark(column, row, elements_differ(element, record.current[column]),
                                              elements_differ(element, record.above[column + 1]));
                }
            }

            // After the loop x stands at the last column, so one more step reaches the border
            // column at width.
            x += sx;
            sampler.sample(x, y, x0 + width, y0 + row, mask);
            for (auto& record : records)
            {
                Element& element = record.current[width + 1];
                element = element_of(record);
                record.dirty_bitmap->mark(width, row, elements_differ(element, record.current[width]),
                                          elements_differ(element, record.above[width + 1]));
            }

            if (row == height - 1)
            {
                // The row below the block; an abort or skip here leaves the last row to be done again.
                swap_rows();
                y += sy;
                sample_border_row(height);
            }
        }
        // Reached only after the border row below has been compared too, so a full count means
        // that the marking is complete.
        scanline_count = static_cast<uint32_t>(height);
        return true;
    });
}

} // namespace

// The chosen types arrive as the lambda's template arguments, so each row loop is compiled for its
// own combination. The count is captured by reference, which lets the chosen pass report its
// progress to the caller.
bool process_full_resolution_pass(const PassContext& pass, bool single_pass, uint32_t& scanline_count)
{
    return dispatch_pass_variant(pass.map, pass.target, pass.mask, [&]<class Pixel, class Element, class Sampler>() {
        if (single_pass)
            return run_single_pass<Pixel, Element, Sampler>(pass, scanline_count);
        return run_first_pass<Pixel, Element, Sampler>(pass, scanline_count);
    });
}

} // namespace PVNLib
