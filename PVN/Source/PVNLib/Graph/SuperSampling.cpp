/*
 * Refines rows that already hold a colour by adding extra samples to selected pixels. The entry
 * point picks the pixel, element and sampler types from the map, target and mask, and the template
 * then walks the rows from the scanline count on. Within a row the sums build up in the records'
 * accumulators, and the colours reach the block after the last column. The stored colours are an
 * input, so the full-resolution pass must have written these rows first. The scanline count is
 * passed by reference and carries the resume row between calls.
 */
#include "PVNLib/Graph/SuperSampling.h"

#include "PVNLib/Graph/BlockProcessors.h"
#include "PVNLib/Graph/SampleRecipes.h"

#include <algorithm>

namespace PVNLib
{

namespace
{

template <class Pixel, class Element, class Sampler>
bool run_supersampling(const PassContext& pass, bool all_pixels, uint32_t& scanline_count)
{
    // Read in every sample: kept in locals rather than read through the record.
    const ExportChannelsMask mask = pass.mask;
    const int32_t x0 = pass.x0;
    const int32_t y0 = pass.y0;
    const bool edges_only = !all_pixels;
    auto pass_records = make_pass_records<SuperSamplingProcessor, Pixel, Element, Sampler>(
        pass.target, pass.environment.channels, mask, pass.params, edges_only);
    const auto records = pass_records.get_records();
    // The first record supplies the size for the whole pass, so there must be at least one record
    // and the target's blocks must share their dimensions.
    const int32_t width = records.front().block->get_width();
    const int32_t height = records.front().block->get_height();

    std::unique_ptr<DirtyMultibitmap> multibitmap;
    if constexpr (Sampler::multi)
        if (edges_only)
        {
            // With several channels a pixel may be dirty in one block and not in another. Pairing
            // each block's mask with its bitmap lets one lookup per pixel give the channels to
            // request.
            std::vector<std::pair<uint64_t, const DirtyBitmap*>> pairs;
            pairs.reserve(pass.target.size());
            pass.target.for_each([&pairs](RenderingBlock& block, ExportChannelsMask pair_mask) {
                pairs.emplace_back(pair_mask, &block.get_dirty_bitmap());
            });
            multibitmap = DirtyMultibitmap::build(pairs);
        }
    Sampler sampler(pass.map, pass.sampling_flags, pass.context, mask);

    const double sx = pass.environment.sampling_step / pass.params.get_scale_x();
    const double sy = pass.environment.sampling_step / pass.params.get_scale_y();
    // This is the pixel's left border, without the half pixel that the undersampling pass adds,
    // because the offsets below are added to the pixel's corner.
    const double x_start = x0 * sx;
    double y = y0 * sy;
    // Adding the step once per finished row, instead of multiplying, gives a resumed pass the same
    // rounded y as a pass that ran through without a stop.
    for (uint32_t i = 0; i < scanline_count; ++i)
        y += sy;

    const uint32_t sample_count = pass.params.get_sample_count();
    const double weight = pass.params.get_sample_weight();
    const bool jittered = pass.params.is_jittered();
    uint32_t jitter_state = static_cast<uint32_t>(pass.environment.renderer.get_effective_settings().variation);

    int32_t row = static_cast<int32_t>(scanline_count);
    return Detail::guard_pass_rows(pass.environment.execution_context, scanline_count, row, [&] {
        for (; row < height; ++row)
        {
            // The check sits between rows, so the reported row has not been started and is the
            // right one to resume at.
            if (!pass.environment.execution_context.is_active())
            {
                scanline_count = static_cast<uint32_t>(row);
                return false;
            }
            for (auto& record : records)
            {
                record.row_start = record.row(row);
                record.pixel_cursor = record.row_start;
                record.pixel_counter = 0;
                std::fill(record.taken_flags.begin(), record.taken_flags.end(), uint8_t(0));
                record.accumulator_cursor = record.accumulator.data();
            }
            std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            double x = x_start;
            for (int32_t column = 0; column < width; ++column, ++index)
            {
                ExportChannelsMask request = mask;
                if (edges_only)
                {
                    if constexpr (Sampler::multi)
                        request = multibitmap->get(index);
                    else
                        request = records.front().dirty_bitmap->get(index) ? mask : 0;
                }
                if (request != 0)
                {
                    for (auto& record : records)
                    {
                        // A requested pixel need not be dirty in every record. The flag holds for
                        // this pixel alone, while taken_flags remembers it by column for the write
                        // at the end of the row.
                        record.taken = record.dirty_bitmap == nullptr || record.dirty_bitmap->get(index);
                        if (!record.taken)
                            continue;
                        record.taken_flags[static_cast<std::size_t>(column)] = 1;
                        // The stored colour opens the sum as one more sample. With a sample count
                        // of 3, four colours are added up, so the weight has to account for four
                        // terms.
                        const Pixel& pixel = record.row_start[column];
                        auto& sum = *record.accumulator_cursor;
                        for (int c = 0; c < 4; ++c)
                            sum[c] = static_cast<double>(pixel.channels[c]);
                    }
                    uint32_t set = 0;
                    if (jittered)
                    {
                        // The state advances once per requested pixel and wraps at 32 bits. The
                        // set is chosen from the upper half because the low bits of such a
                        // generator repeat after short periods.
                        jitter_state = jitter_state * 0xc2a29a69u + 3554416254u;
                        set = (jitter_state >> 16) % RenderParams::JITTER_SET_COUNT;
                    }
                    const RenderParams::Offset* offsets = pass.params.get_offsets(set);
                    for (uint32_t k = 0; k < sample_count; ++k)
                    {
                        sampler.sample(x + offsets[k].x, y + offsets[k].y, x0 + column, y0 + row, request);
                        for (auto& record : records)
                        {
                            if (!record.taken)
                                continue;
                            // The sampler is called once per offset and keeps its results by
                            // channel, so the records share that one evaluation and read their own
                            // colour from it.
                            const double* color = sampler.get_color(record.channel_index);
                            auto& sum = *record.accumulator_cursor;
                            for (int c = 0; c < 4; ++c)
                                sum[c] += color[c];
                        }
                    }
                    for (auto& record : records)
                        if (record.taken)
                            for (double& value : *record.accumulator_cursor)
                                value *= weight;
                }
                for (auto& record : records)
                {
                    // The cursors move on for skipped pixels too; otherwise the sums would no
                    // longer line up with the columns read back below.
                    ++record.accumulator_cursor;
                    ++record.pixel_cursor;
                    ++record.pixel_counter;
                }
                x += sx;
            }
            // Untouched columns hold stale sums from earlier rows, so the flags decide what is
            // written.
            for (auto& record : records)
                for (int32_t column = 0; column < width; ++column)
                    if (record.taken_flags[static_cast<std::size_t>(column)] != 0)
                        store_color(record.row_start + column,
                                    record.accumulator[static_cast<std::size_t>(column)].data());
            y += sy;
        }
        scanline_count = static_cast<uint32_t>(height);
        return true;
    });
}

} // namespace

bool process_supersampling_pass(const PassContext& pass, bool all_pixels, uint32_t& scanline_count)
{
    return dispatch_pass_variant(pass.map, pass.target, pass.mask, [&]<class Pixel, class Element, class Sampler>() {
        return run_supersampling<Pixel, Element, Sampler>(pass, all_pixels, scanline_count);
    });
}

} // namespace PVNLib
