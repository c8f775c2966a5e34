/*
 * Paints a map as flat colours derived from sample checksums, so neighbouring pixels with
 * different checksums tend to stand apart. The entry point picks the pixel, element and sampler
 * types through the pass dispatcher and hands them to one templated row loop. That loop samples
 * each pixel once and writes a colour into every channel's target. The scanline count is both
 * input and output: it says where to start and, afterwards, how far painting got.
 */
#include "PVNLib/Graph/EdgeProcessor.h"

#include "PVNLib/Graph/BlockProcessors.h"
#include "PVNLib/Graph/SampleRecipes.h"

namespace PVNLib
{

std::array<double, 4> get_checksum_view_color(uint32_t checksum)
{
    // The shifts fold higher bits into the low ones, so checksums that differ only higher up can
    // still change the first component.
    const uint32_t h = checksum ^ (checksum >> 3) ^ (checksum >> 5) ^ (checksum >> 7) ^ (checksum >> 9);
    // Each component takes its own byte of h plus an offset. Checksum 0 gives 250/255, 115/255 and
    // 23/255, not black.
    return {static_cast<double>(static_cast<float>((h + 250) % 256) / 255.0f),
            static_cast<double>(static_cast<float>(((h >> 8) + 115) % 256) / 255.0f),
            static_cast<double>(static_cast<float>(((h >> 16) + 23) % 256) / 255.0f), 1.0};
}

namespace
{

template <class Pixel, class Element, class Sampler>
bool run_edges_view(Map& map, uint64_t sampling_flags, SamplingContext& context, ExportChannelsMask mask, int32_t x0,
                    int32_t y0, RenderTarget& target, uint32_t& scanline_count)
{
    PassEnvironment environment(map);
    auto pass_records = make_pass_records<EdgeProcessor, Pixel, Element, Sampler>(target, environment.channels, mask);
    // The first record's block sets the size for all of them, so there must be at least one
    // record.
    const auto records = pass_records.get_records();
    const int32_t width = records.front().block->get_width();
    const int32_t height = records.front().block->get_height();
    Sampler sampler(map, sampling_flags, context, mask);

    const double step = environment.sampling_step;
    const double x_start = (x0 + 0.5) * step;
    double y = (y0 + 0.5) * step;
    // Repeats the additions of the skipped rows instead of multiplying, so a resumed pass reaches
    // the same rounded y as an uninterrupted one.
    for (uint32_t i = 0; i < scanline_count; ++i)
        y += step;

    int32_t row = static_cast<int32_t>(scanline_count);
    return Detail::guard_pass_rows(environment.execution_context, scanline_count, row, [&] {
        for (; row < height; ++row)
        {
            if (!environment.execution_context.is_active())
            {
                // Stores the first unpainted row, so a later call with this count continues there.
                scanline_count = static_cast<uint32_t>(row);
                return false;
            }
            for (auto& record : records)
                record.pixel_cursor = record.row(row);
            double x = x_start;
            for (int32_t column = 0; column < width; ++column)
            {
                sampler.sample(x, y, x0 + column, y0 + row, mask);
                for (auto& record : records)
                {
                    const std::array<double, 4> color =
                        get_checksum_view_color(sampler.get_checksum(record.channel_index));
                    store_color(record.pixel_cursor + column, color.data());
                }
                x += step;
            }
            y += step;
        }
        scanline_count = static_cast<uint32_t>(height);
        return true;
    });
}

} // namespace

bool process_edges_view(Map& map, uint64_t sampling_flags, SamplingContext& context, ExportChannelsMask mask,
                        int32_t x0, int32_t y0, RenderTarget& target, uint32_t& scanline_count)
{
    return dispatch_pass_variant(map, target, mask, [&]<class Pixel, class Element, class Sampler>() {
        return run_edges_view<Pixel, Element, Sampler>(map, sampling_flags, context, mask, x0, y0, target,
                                                       scanline_count);
    });
}

} // namespace PVNLib
