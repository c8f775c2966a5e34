// The renderer: render parameters and their offsets, seamless fitting, metadata pushes, the pass step with
// its validity rules, progressive passes that sample each pixel once, interrupted renders that resume bit
// for bit, supersampling means, several export channels, the edge and dirty views and curve graphs.
#include "RenderTestMaps.h"

#include "PVNLib/Graph/EdgeProcessor.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SampleRecipes.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/RenderingSkipped.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include "support/ExceptionMessage.h"

using namespace PVNLib;
using ParvaneTests::RenderFixture;
using ParvaneTests::RenderTestCurve;
using ParvaneTests::RenderTestMap;

namespace
{

using ParvaneTest::message_of;

// One block in a target of one channel.
struct Job
{
    // Takes origin and size, while the block wants exclusive right and bottom edges: Job(8, 4, 6,
    // 3) covers columns 8 to 13 and rows 4 to 6.
    Job(int32_t x0, int32_t y0, int32_t width, int32_t height, bool high = true)
        : block(RenderingBlock::Rectangle{x0, y0, x0 + width, y0 + height}, high, true)
    {
        // The target is given the block's address, so a Job has to stay where it was built; tests
        // that keep several of them hold each by unique_ptr.
        target.add(1, &block);
    }

    // Coordinates count from the block's own corner, not from the output's. Float channels widen
    // to double without loss, so the tests can compare with exact equality.
    std::array<double, 4> pixel(int32_t x, int32_t y) const
    {
        std::array<double, 4> color{};
        for (int c = 0; c < 4; ++c)
            color[c] = block.is_high_precision() ? block.get_high_precision_bitmap().get_row(y)[x].channels[c]
                                                 : block.get_low_precision_bitmap().get_row(y)[x].channels[c];
        return color;
    }

    RenderingBlock block;
    RenderTarget target;
};

// A kernel of n divides the pixel into n by n sample positions, and 0 turns supersampling off. The
// size stays at its default of 1, which makes one pixel one sample unit.
RenderingSettings make_settings(uint32_t kernel, bool all_pixels = false, double jitter = 0.0)
{
    RenderingSettings settings;
    settings.output_width = 64;
    settings.output_height = 64;
    settings.supersampling_kernel = kernel;
    settings.full_antialiasing = all_pixels;
    settings.jitter_amount = jitter;
    settings.variation = 7;
    return settings;
}

RenderResult render_pass(Renderer& renderer, RenderTarget& target, Map& map, RenderPass start, RenderPass end,
                         RenderPass pass, uint64_t channels = 1, uint32_t output_type = 0, bool jump_ahead = false,
                         bool ignore_invalid_pass = false)
{
    MapRenderRequest request;
    request.start_pass = start;
    request.end_pass = end;
    request.pass = pass;
    request.jump_ahead = jump_ahead;
    request.ignore_invalid_pass = ignore_invalid_pass;
    request.prepare_components = true;
    request.channels = channels;
    // The cast lets a test pass a number that is no valid output: 1 is the edge view, 2 the dirty
    // view, and 3 is refused by the renderer.
    request.output = static_cast<RenderOutput>(output_type);
    return renderer.render(target, map, request);
}

// Renders every pass from start to end, calling again after aborts and skips; before_call runs before each call.
int render_all(Renderer& renderer, RenderTarget& target, Map& map, RenderPass start, RenderPass end,
               uint64_t channels = 1, const std::function<void()>& before_call = {})
{
    // Moves to the next pass only when a call reports done and the target agrees that the pass is
    // complete. A skipped render returns incomplete, matches neither branch below, and is simply
    // called again with the same pass.
    int calls = 0;
    RenderPass pass = start;
    while (!target.is_complete())
    {
        // Keeps a renderer that makes no progress from hanging the test run.
        if (++calls > 10000)
        {
            ADD_FAILURE() << "render does not end";
            break;
        }
        if (before_call)
            before_call();
        const RenderResult result = render_pass(renderer, target, map, start, end, pass, channels);
        if (result == RenderResult::aborted)
        {
            // The abort switch stays off until it is turned on again; without this, every later
            // call would be aborted too.
            renderer.get_execution_context().activate();
            continue;
        }
        if (result == RenderResult::done && !target.is_complete() && target.is_current_pass_complete())
            pass = get_next_pass(pass);
    }
    return calls;
}

bool same_pixels(const RenderingBlock& a, const RenderingBlock& b)
{
    // Four doubles or four floats per pixel. Both blocks must have the same size and precision,
    // since the size and the pixel width are read from the first one only.
    const std::size_t pixel = a.is_high_precision() ? 32 : 16;
    for (int32_t y = 0; y < a.get_height(); ++y)
    {
        const void* row_a = a.is_high_precision() ? static_cast<const void*>(a.get_high_precision_bitmap().get_row(y))
                                                  : static_cast<const void*>(a.get_low_precision_bitmap().get_row(y));
        const void* row_b = b.is_high_precision() ? static_cast<const void*>(b.get_high_precision_bitmap().get_row(y))
                                                  : static_cast<const void*>(b.get_low_precision_bitmap().get_row(y));
        // Compares bytes, not numbers: 0.0 and -0.0 count as different here, while identical NaN
        // patterns count as equal.
        if (std::memcmp(row_a, row_b, pixel * static_cast<std::size_t>(a.get_width())) != 0)
            return false;
    }
    return true;
}

// GoogleTest builds a new fixture object for each test, so each test starts with its own manager,
// map and renderer, and with sample counters at zero.
class RenderCallTest : public RenderFixture, public ::testing::Test
{
};

} // namespace

TEST(RenderParamsTest, OffsetsWeightsAndJitteredSets)
{
    RenderingSettings settings;
    // The options are the all-pixels flag, the level and the jitter. With level 0 there is nothing
    // to average, and the weight is NaN rather than a usable number.
    RenderParams none(settings, RenderDraftOptions{false, 0, 0.0});
    EXPECT_EQ(none.get_sample_count(), 0u);
    EXPECT_TRUE(std::isnan(none.get_sample_weight()));

    RenderParams two(settings, RenderDraftOptions{false, 2, 0.0});
    ASSERT_EQ(two.get_sample_count(), 4u);
    // The positions are the centres of the n by n cells, (i + 0.5) / n, with x running fastest.
    const RenderParams::Offset expected[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(two.get_offsets(0)[i].x, expected[i].x);
        EXPECT_EQ(two.get_offsets(0)[i].y, expected[i].y);
    }
    // The full-resolution sample at the pixel centre counts in the mean, so the weight is 1 / (4 +
    // 1).
    EXPECT_EQ(two.get_sample_weight(), 0.2);

    // Of the nine cells of an odd kernel, the middle one falls on the pixel centre, which has been
    // sampled already. It is left out: 8 offsets, and a weight of 1 / (8 + 1).
    RenderParams three(settings, RenderDraftOptions{false, 3, 0.0});
    EXPECT_EQ(three.get_sample_count(), 8u);
    EXPECT_EQ(three.get_sample_weight(), 1.0 / 9.0);
    EXPECT_EQ(three.get_set_count(), 1u);

    // Jitter replaces the single offset set by 256 sets. Set 0 is the plain grid, and the later
    // ones are displaced from it.
    RenderParams jittered(settings, RenderDraftOptions{false, 3, 0.5});
    EXPECT_TRUE(jittered.is_jittered());
    EXPECT_EQ(jittered.get_set_count(), 256u);
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(jittered.get_offsets(0)[i].x, three.get_offsets(0)[i].x);
        EXPECT_EQ(jittered.get_offsets(0)[i].y, three.get_offsets(0)[i].y);
        // Displacements stay inside the radius jitter / (2 p n).
        const double dx = jittered.get_offsets(255)[i].x - three.get_offsets(0)[i].x;
        const double dy = jittered.get_offsets(255)[i].y - three.get_offsets(0)[i].y;
        // For jitter 0.5 and kernel 3 the radius is 0.5 / 6, about 0.083 of a pixel; the small
        // addend allows for rounding.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 0.5 / 6.0 + 1e-12);
    }
    EXPECT_NE(jittered.get_offsets(1)[0].x, jittered.get_offsets(2)[0].x);

    settings.size = 2.0;
    RenderParams scaled(settings, RenderDraftOptions{false, 2, 0.0}, 2.0, 1.0);
    // Offsets are in sample units, so they are divided by the size and then by the factor for
    // their axis: 0.75 / 2 / 2 = 0.1875 for x, and 0.75 / 2 / 1 = 0.375 for y.
    EXPECT_EQ(scaled.get_offsets(0)[3].x, 0.75 / 2.0 / 2.0);
    EXPECT_EQ(scaled.get_offsets(0)[3].y, 0.75 / 2.0);

    try
    {
        RenderParams invalid(settings, RenderDraftOptions{false, 2, 1.5});
        ADD_FAILURE();
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        // The message carries both the text of the failed condition and the reason given for it.
        EXPECT_NE(error.get_message().find(L"draft_options.jitter >= 0.0 && draft_options.jitter <= 1.0"),
                  std::wstring::npos);
        EXPECT_NE(error.get_message().find(L"invalid jitter"), std::wstring::npos);
    }

    // antialiasing_off wins over every other antialiasing setting: kernel 4, all pixels and jitter
    // 0.5 come out as 0, false and 0.
    RenderingSettings off = make_settings(4, true, 0.5);
    off.antialiasing_off = true;
    const RenderDraftOptions draft = RenderDraftOptions::from_settings(off);
    EXPECT_EQ(draft.level, 0);
    EXPECT_FALSE(draft.all_pixels);
    EXPECT_EQ(draft.jitter, 0.0);
}

TEST(RendererStaticsTest, SeamlessFitAndMetadataPushes)
{
    int32_t width = 100;
    int32_t height = 100;
    // Three whole regions of 30 fit into 100, so the size shrinks to 90. The height is reduced by
    // the same call, which is why only the width is set anew below.
    Renderer::fit_discrete_seamless_size(width, height, 30);
    EXPECT_EQ(width, 90);
    width = 100;
    // Three regions of 33.34 come to 100.02, a little over the width. They still count as fitting,
    // so the width stays at 100 instead of dropping to two regions.
    Renderer::fit_discrete_seamless_size(width, height, 33.34);
    EXPECT_EQ(width, 100);
    width = 10;
    height = 40;
    // No region of 30 fits into a width of 10, while one fits into a height of 40, hence the
    // region 0x30 in the message. The caller's width is left as it was.
    EXPECT_EQ(message_of([&] { Renderer::fit_discrete_seamless_size(width, height, 30); }),
              L"Size 30 is too large for discrete seamless output 10x40 (region 0x30).");
    EXPECT_EQ(width, 10);

    MetadataStack stack{};
    int32_t values[33] = {};
    // Keys start at 1 because key 0 marks the end of the stack. These 32 pushes fill it.
    for (uint64_t key = 1; key <= 32; ++key)
        push_metadata(stack, key, &values[key]);
    // Pushing a known key replaces its entry in place, which works even on a full stack: key 5
    // stays at index 4 and now points at the other value.
    push_metadata(stack, 5, &values[0]);
    EXPECT_EQ(stack.entries[4].value, &values[0]);
    EXPECT_EQ(stack.entries[4].size, 4u);
    try
    {
        // A 33rd different key needs a new entry, and there is none left.
        push_metadata(stack, 33, &values[0]);
        ADD_FAILURE();
    }
    catch (const MetadataStackOverflow& error)
    {
        EXPECT_EQ(error.get_message(), L"Metadata stack overflow.");
        EXPECT_EQ(error.get_capacity(), 32u);
        EXPECT_EQ(error.get_component_name(), L"");
    }
    EXPECT_EQ(PIXEL_COLUMN_METADATA_KEY, (1ull << 62) | (0x12345678ull >> 2));

    // A component refusing to be sampled inside a loop: its copies and raised copies keep its name.
    const LoopsUnsupportedError refusal(L"Blur 1");
    const std::unique_ptr<Zelk::Exception> copy(refusal.clone());
    try
    {
        // raise must throw the copy as its real type. The handler catches the base class, and the
        // cast then shows that the derived type and the component name survived.
        copy->raise();
    }
    catch (const RenderWorkflowException& error)
    {
        EXPECT_NE(dynamic_cast<const LoopsUnsupportedError*>(&error), nullptr);
        EXPECT_EQ(error.get_message(), L"");
        EXPECT_EQ(error.get_component_name(), L"Blur 1");
    }
}

TEST_F(RenderCallTest, SinglePassRenderSamplesPixelCentresWithTheirCoordinates)
{
    RenderingSettings settings = make_settings(0);
    // Size 2 halves the sampling step, so output pixel (8, 4) is sampled at (4.25, 2.25). The
    // gradient returns the sample point as red and green, while the metadata still holds the
    // output coordinates.
    settings.size = 2.0;
    renderer.set_settings(settings);
    Job job(8, 4, 6, 3);
    map->count_pixels = true;
    EXPECT_EQ(render_pass(renderer, job.target, *map, 0, 0, 0), RenderResult::done);
    EXPECT_TRUE(job.block.is_complete());
    EXPECT_EQ(renderer.get_sampling_step(), 0.5);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            EXPECT_EQ(job.pixel(x, y)[0], (8 + x + 0.5) * 0.5);
            EXPECT_EQ(job.pixel(x, y)[1], (4 + y + 0.5) * 0.5);
            EXPECT_EQ((map->pixel_samples[{8 + x, 4 + y}]), 1);
        }
    // Start and end pass 0 make the full-resolution work part of the final pass: the first-pass processor
    // runs and adds its border positions.
    EXPECT_EQ(map->pixel_samples.size(), 5u * 8u);
    // Taken after the finished render; an unchanged count shows that the second call did not touch
    // the map.
    const uint64_t samples = map->samples;
    EXPECT_EQ(render_pass(renderer, job.target, *map, 0, 0, 0), RenderResult::done);
    EXPECT_EQ(map->samples, samples) << "a complete target is not rendered again";
}

TEST_F(RenderCallTest, ProgressivePassesSampleEveryPixelOnce)
{
    // The gradient has the same checksum everywhere, so kernel 2 finds no edge to supersample, and
    // each pixel of the block still gets exactly one sample.
    for (const uint32_t kernel : {0u, 2u})
    {
        renderer.set_settings(make_settings(kernel));
        // The map lives through both rounds, so the first round's counts have to go.
        map->pixel_samples.clear();
        map->count_pixels = true;
        Job job(16, 8, 16, 16);
        render_all(renderer, job.target, *map, 4, 0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                EXPECT_EQ((map->pixel_samples[{16 + x, 8 + y}]), 1) << kernel << " " << x << "," << y;
                // The colour is that of the pixel's own centre, whichever pass sampled it; a
                // coarse pass must not leave a block's representative value behind.
                EXPECT_EQ(job.pixel(x, y)[0], 16 + x + 0.5);
            }
        // The single-pass processor samples only the block; the first pass adds its border samples.
        EXPECT_EQ(map->pixel_samples.size(), kernel == 0 ? 256u : 256u + 4u * 17u);
    }
}

TEST_F(RenderCallTest, InterruptedRendersResumeBitForBit)
{
    map->pattern = RenderTestMap::Pattern::NOISE;
    struct Case
    {
        uint32_t kernel;
        bool all_pixels;
        bool high;
        RenderPass start;
    };
    // The cases vary the kernel, supersampling of all pixels or only of edges, pixel precision,
    // and a progressive start against a direct start at pass 0.
    const Case cases[] = {{3, false, true, 4}, {2, true, false, 3}, {0, false, true, 4}, {4, false, false, 0}};
    // The fixed seed makes the interruptions the same in every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (const Case& c : cases)
    {
        renderer.set_settings(make_settings(c.kernel, c.all_pixels));
        Job reference(5, 3, 19, 13, c.high);
        render_all(renderer, reference.target, *map, c.start, 0);

        Job resumed(5, 3, 19, 13, c.high);
        int interruptions = 0;
        map->interrupts = 0;
        // Three calls in four are interrupted at a random sample; the others run the pass to its end.
        const int calls = render_all(renderer, resumed.target, *map, c.start, 0, 1, [&] {
            // Drops a plan that the previous call ended too early to reach; it would otherwise
            // strike at an unplanned place.
            map->interrupt_at(UINT64_MAX, RenderTestMap::Interrupt::NONE);
            if (++interruptions % 4 == 0)
                return;
            const bool abort = random() % 2 == 0;
            // Sample numbers count over the map's whole life, so the plan is relative to the
            // samples taken so far. If fewer than the chosen number remain in the pass, the call
            // ends without an interruption.
            map->interrupt_at(map->samples + random() % 60,
                              abort ? RenderTestMap::Interrupt::ABORT : RenderTestMap::Interrupt::SKIP);
        });
        // Leaves nothing planned that could interrupt the reference render of the next case.
        map->interrupt_at(UINT64_MAX, RenderTestMap::Interrupt::NONE);
        EXPECT_GE(map->interrupts, 3) << "the render was interrupted";
        // The call that completes the block is not an interrupted one, so there must be at least
        // one call more than interruptions.
        EXPECT_GT(calls, map->interrupts);
        EXPECT_TRUE(same_pixels(reference.block, resumed.block)) << "kernel " << c.kernel;
        // The masks must match as well: a resumed render has to choose the same pixels for
        // supersampling, not merely end with equal colours.
        for (int32_t y = 0; y < 13; ++y)
            for (int32_t x = 0; x < 19; ++x)
                EXPECT_EQ(reference.block.get_dirty_bitmap().get(x, y), resumed.block.get_dirty_bitmap().get(x, y));
    }
}

TEST_F(RenderCallTest, SupersampledPixelsAreTheMeanOfTheirSamples)
{
    map->pattern = RenderTestMap::Pattern::EDGE;
    // The edge lies between the centres 4.5 and 5.5, so columns 4 and 5 differ in checksum and are
    // marked, although only pixel 5 is really crossed by it.
    map->edge_x = 5.3;
    // Kernel 1 takes no samples beyond the centre: its pixels keep the full-resolution colour.
    for (uint32_t kernel : {1u, 2u})
        for (bool all_pixels : {false, true})
            for (bool high : {true, false})
            {
                renderer.set_settings(make_settings(kernel, all_pixels));
                Job job(0, 0, 12, 3, high);
                EXPECT_EQ(render_pass(renderer, job.target, *map, 0, 0, 0), RenderResult::done);
                ASSERT_TRUE(job.block.is_complete());
                // Built from the settings the renderer actually used, so the expected mean uses
                // the same offsets and weight.
                const RenderParams params(renderer.get_effective_settings(),
                                          RenderDraftOptions::from_settings(renderer.get_effective_settings()));
                auto value = [&](double x) { return x < 5.3 ? 0.0 : 1.0; };
                int supersampled = 0;
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < 12; ++x)
                    {
                        const double centre = value(x + 0.5);
                        double expected = centre;
                        if (all_pixels || job.block.get_dirty_bitmap().get(x, y))
                        {
                            ++supersampled;
                            // In a float block the mean starts from the centre colour as it was
                            // stored, already rounded to float.
                            double sum = high ? centre : static_cast<double>(static_cast<float>(centre));
                            // The edge depends on x alone, so the y offsets do not matter. Without
                            // jitter, set 0 is the only set.
                            for (uint32_t k = 0; k < params.get_sample_count(); ++k)
                                sum += value(x + params.get_offsets(0)[k].x);
                            expected = sum * params.get_sample_weight();
                        }
                        const double stored = high ? expected : static_cast<double>(static_cast<float>(expected));
                        EXPECT_EQ(job.pixel(x, y)[0], stored) << x << "," << y;
                        EXPECT_EQ(job.pixel(x, y)[3], 1.0);
                    }
                EXPECT_EQ(supersampled, all_pixels ? 36 : 6) << "edges only: columns 4 and 5 of every row";
                // Pixel 5 has a white centre and samples at x 5.25, 5.75, 5.25 and 5.75, which are
                // black, white, black and white: three white of five. The product is written out
                // because 3.0 * 0.2 is not the same double as 0.6.
                const double mixed = kernel == 1 ? 1.0 : 3.0 * 0.2;
                EXPECT_EQ(job.pixel(5, 1)[0], high ? mixed : static_cast<double>(static_cast<float>(mixed)));
            }
}

TEST_F(RenderCallTest, KernelOneSupersamplingStillStopsAtAnAbort)
{
    // Level 1 takes no supersamples, but its pass still polls the abort switch row by row like any other.
    for (bool high : {true, false})
    {
        SCOPED_TRACE(high ? "double pixels" : "float pixels");
        renderer.set_settings(make_settings(1, true));
        Job job(0, 0, 1, 1, high);
        // The one full-resolution sample switches the render off without raising.
        map->on_next_sample = [this] {
            // abort_and_raise switches the context off and throws. Catching the exception here
            // lets the sample finish normally, so the render can learn of the abort only by asking
            // the switch.
            try
            {
                renderer.get_execution_context().abort_and_raise();
            }
            catch (const Zelk::Threading::ExecutionContext::Aborted&)
            {
            }
        };
        EXPECT_EQ(render_pass(renderer, job.target, *map, 0, 0, 0), RenderResult::aborted);
        // The full-resolution pixel was stored before the abort was noticed; only the
        // supersampling pass is still to be done.
        EXPECT_TRUE(job.block.is_full_resolution_complete());
        EXPECT_FALSE(job.block.is_complete());
        const std::array<double, 4> full_resolution = job.pixel(0, 0);
        // Without this, the second call would be aborted as well.
        renderer.get_execution_context().activate();
        EXPECT_EQ(render_pass(renderer, job.target, *map, 0, 0, 0), RenderResult::done);
        EXPECT_TRUE(job.block.is_complete());
        // With no offsets the weight is 1, so finishing the pass leaves the colour bit for bit as
        // it was.
        EXPECT_EQ(job.pixel(0, 0), full_resolution);
    }
}

TEST_F(RenderCallTest, PassStepValidity)
{
    renderer.set_settings(make_settings(0));
    Job job(0, 0, 16, 16);
    EXPECT_EQ(render_pass(renderer, job.target, *map, 4, 0, 4), RenderResult::done);
    // Puts the block back into the middle of pass 4, with 8 scanlines done.
    job.block.set_current_pass_complete(false);
    job.block.set_scanline_count(8);
    const uint64_t samples = map->samples;
    // A finer pass may not start while the current one is unfinished. The call reports incomplete
    // and leaves samples, pass and scanline count alone.
    EXPECT_EQ(render_pass(renderer, job.target, *map, 4, 0, 3), RenderResult::incomplete);
    EXPECT_EQ(map->samples, samples);
    EXPECT_EQ(job.block.get_current_pass(), 4);
    EXPECT_EQ(job.block.get_scanline_count(), 8u);

    // Pass 5 is coarser than the block's current pass 4, so there is nothing to gain from it. With
    // ignore_invalid_pass the call is a harmless done; without it, the same request raises the
    // error checked next.
    EXPECT_EQ(render_pass(renderer, job.target, *map, 4, 0, 5, 1, 0, false, true), RenderResult::done);
    EXPECT_EQ(job.block.get_current_pass(), 4);
    EXPECT_NE(message_of([&] {
                  render_pass(renderer, job.target, *map, 4, 0, 5);
              }).find(L"Invalid progressive pass 5 : greater than current pass 4 of block"),
              std::wstring::npos);

    // jump_ahead lifts the rule from above: the unfinished pass 4 is given up and pass 3 runs in
    // full.
    EXPECT_EQ(render_pass(renderer, job.target, *map, 4, 0, 3, 1, 0, true), RenderResult::done);
    EXPECT_EQ(job.block.get_current_pass(), 3);
    EXPECT_TRUE(job.block.is_current_pass_complete());

    // Level 0: the block is complete after the full-resolution pass, and later calls return at once.
    EXPECT_EQ(render_pass(renderer, job.target, *map, 4, 0, 1, 1, 0, true), RenderResult::done);
    EXPECT_TRUE(job.block.is_complete());
    EXPECT_EQ(render_pass(renderer, job.target, *map, 4, 0, 0), RenderResult::done);

    EXPECT_NE(message_of([&] {
                  Job other(0, 0, 4, 4);
                  render_pass(renderer, other.target, *map, 0, 0, 0, 1, 3);
              }).find(L"Invalid map output type 3 for renderer"),
              std::wstring::npos);
}

TEST_F(RenderCallTest, LockedBlocksAndCompleteTargets)
{
    renderer.set_settings(make_settings(0));
    Job job(0, 0, 4, 4);
    // The block is held and marked to be skipped, so the call returns incomplete instead of
    // waiting for the lock.
    job.block.lock();
    job.block.set_skip(true);
    EXPECT_EQ(render_pass(renderer, job.target, *map, 0, 0, 0), RenderResult::incomplete);
    job.block.set_complete(true);
    EXPECT_EQ(render_pass(renderer, job.target, *map, 0, 0, 0), RenderResult::done)
        << "no lock is taken for a complete target";
    job.block.unlock();
    // Neither call reached the map: the first found the block taken, the second found it complete.
    EXPECT_EQ(map->samples, 0u);
}

TEST_F(RenderCallTest, SettingsChangedDuringARunApplyToTheNextRun)
{
    renderer.set_settings(make_settings(2, true));
    Job outer(0, 0, 4, 2);
    Job nested(8, 0, 2, 1);
    std::optional<RenderResult> nested_result;
    // Runs inside the first sample of the outer render, so the nested render belongs to a run that
    // is still going on.
    map->on_next_sample = [&] {
        RenderingSettings changed = make_settings(2, true);
        changed.size = 4.0;
        // The change is accepted at once, but the effective settings stay those of the run until
        // it ends.
        EXPECT_TRUE(renderer.set_settings(changed));
        // Recording is on only during the nested call. The hook runs before its own sample reaches
        // the recording step, so no outer point gets into the list.
        map->record_points = true;
        nested_result = render_pass(renderer, nested.target, *map, 0, 0, 0);
        map->record_points = false;
    };
    EXPECT_EQ(render_pass(renderer, outer.target, *map, 0, 0, 0), RenderResult::done);
    EXPECT_EQ(nested_result, RenderResult::done);
    EXPECT_EQ(renderer.get_effective_settings().size, 1.0);
    // The nested call of the same run samples with the run's step and offsets: pixel 8 of row 0 at its
    // centre and at its four quarter points.
    ASSERT_EQ(map->points.size(), 2u * 5u);
    EXPECT_EQ(map->points[0], (std::pair<double, double>{8.5, 0.5}));
    EXPECT_EQ(map->points[2], (std::pair<double, double>{8.25, 0.25}));
    EXPECT_EQ(map->points[5], (std::pair<double, double>{8.75, 0.75}));

    // The outer run is over, so this call starts a new one and takes up size 4, which makes the
    // step 1 / 4.
    Job next(0, 0, 1, 1);
    EXPECT_EQ(render_pass(renderer, next.target, *map, 0, 0, 0), RenderResult::done);
    EXPECT_EQ(renderer.get_effective_settings().size, 4.0);
    EXPECT_EQ(renderer.get_sampling_step(), 0.25);
}

TEST_F(RenderCallTest, SeveralExportChannelsFromOneSamplePerPosition)
{
    RenderingSettings settings = make_settings(2);
    settings.channels = RenderingSettings::ChannelsSettings(2);
    renderer.set_settings(settings);
    map->pattern = RenderTestMap::Pattern::EDGE;
    map->edge_x = 5.3;
    RenderingBlock final_block({0, 0, 12, 2}, true, true);
    RenderingBlock normal_block({0, 0, 12, 2}, true, true);
    RenderTarget target;
    // One block per channel over the same rectangle; the channel bits passed to the render must
    // name the blocks added here.
    target.add(1, &final_block);
    target.add(128, &normal_block);
    render_all(renderer, target, *map, 4, 0, 1 | 128);
    EXPECT_TRUE(normal_block.is_complete());
    EXPECT_EQ(final_block.get_high_precision_bitmap().get_row(0)[9].channels[0], 1.0);
    // Channel 128 is bit 7, so the test map multiplies its colours by 8: white becomes 8 and black
    // stays 0.
    EXPECT_EQ(normal_block.get_high_precision_bitmap().get_row(0)[9].channels[0], 8.0);
    EXPECT_EQ(normal_block.get_high_precision_bitmap().get_row(1)[0].channels[0], 0.0);
    // Each channel finds its own edges and gets its own mean.
    EXPECT_TRUE(final_block.get_dirty_bitmap().get(5, 0));
    EXPECT_TRUE(normal_block.get_dirty_bitmap().get(5, 0));
    EXPECT_EQ(final_block.get_high_precision_bitmap().get_row(0)[5].channels[0], 3.0 * 0.2);
    // The terms are the centre and then the four samples in offset order, all times 8. The mean is
    // taken over the channel's own values, not derived from the other block.
    EXPECT_EQ(normal_block.get_high_precision_bitmap().get_row(0)[5].channels[0], (8.0 + 0 + 8 + 0 + 8) * 0.2);

    // A channel the settings do not allow is refused by the channel check.
    RenderingBlock albedo({0, 0, 2, 2}, true, false);
    RenderingBlock base({0, 0, 2, 2}, true, false);
    RenderTarget refused;
    refused.add(1, &albedo);
    refused.add(8, &base);
    EXPECT_NE(message_of([&] { render_pass(renderer, refused, *map, 0, 0, 0, 1 | 8); }).find(L"Misused channel(s)"),
              std::wstring::npos);
}

TEST_F(RenderCallTest, EdgeAndDirtyViews)
{
    const auto zero = get_checksum_view_color(0);
    // The view colours are computed in float and then widened, so the expected values must be
    // divided in float too; a division in double would differ in the last bits.
    EXPECT_EQ(zero[0], static_cast<double>(250.0f / 255.0f));
    EXPECT_EQ(zero[1], static_cast<double>(115.0f / 255.0f));
    EXPECT_EQ(zero[2], static_cast<double>(23.0f / 255.0f));
    EXPECT_EQ(zero[3], 1.0);

    renderer.set_settings(make_settings(2));
    map->pattern = RenderTestMap::Pattern::EDGE;
    map->edge_x = 5.3;
    Job edges(0, 0, 12, 2);
    // The edge view paints each pixel with the colour of its checksum, which is 1 left of the edge
    // and 2 right of it. One call completes the block.
    EXPECT_EQ(render_pass(renderer, edges.target, *map, 0, 0, 0, 1, 1), RenderResult::done);
    EXPECT_TRUE(edges.block.is_complete());
    EXPECT_EQ(edges.pixel(0, 0), get_checksum_view_color(1));
    EXPECT_EQ(edges.pixel(11, 1), get_checksum_view_color(2));

    Job dirty(0, 0, 12, 2, false);
    // The dirty view shows the mask that picks pixels for supersampling: white for the two columns
    // whose centres 4.5 and 5.5 lie on either side of 5.3, black elsewhere.
    EXPECT_EQ(render_pass(renderer, dirty.target, *map, 0, 0, 0, 1, 2), RenderResult::done);
    for (int32_t x = 0; x < 12; ++x)
    {
        const double expected = (x == 4 || x == 5) ? 1.0 : 0.0;
        EXPECT_EQ(dirty.pixel(x, 1), (std::array<double, 4>{expected, expected, expected, 1.0})) << x;
    }
}

TEST_F(RenderCallTest, MapThatNeedsNoAntialiasingEndsAtTheFirstPassAndShowsBlackEdges)
{
    renderer.set_settings(make_settings(2, true));
    map->pattern = RenderTestMap::Pattern::EDGE;
    map->edge_x = 5.3;
    // The map's answer overrides the settings, which ask for kernel 2 on all pixels.
    map->no_antialiasing = true;
    // The progressive passes end with the full-resolution pass: the pixel the edge crosses keeps its centre's
    // value instead of the mean of its samples.
    Job job(0, 0, 12, 3);
    render_all(renderer, job.target, *map, 4, 0);
    EXPECT_TRUE(job.block.is_complete());
    // The block counts as complete at pass 1, although the requested end pass is 0.
    EXPECT_EQ(job.block.get_current_pass(), 1);
    EXPECT_EQ(job.pixel(4, 1)[0], 0.0);
    EXPECT_EQ(job.pixel(5, 1)[0], 1.0);

    Job edges(0, 0, 12, 2);
    EXPECT_EQ(render_pass(renderer, edges.target, *map, 0, 0, 0, 1, 1), RenderResult::done);
    EXPECT_TRUE(edges.block.is_complete());
    // Columns on both sides of the edge and next to it are all black: for such a map the edge view
    // shows no checksum colours.
    for (int32_t x : {0, 5, 11})
        EXPECT_EQ(edges.pixel(x, 1), (std::array<double, 4>{0.0, 0.0, 0.0, 1.0})) << x;
}

TEST_F(RenderCallTest, CurveGraphWithBlendedEdgeRow)
{
    auto& curve = dynamic_cast<RenderTestCurve&>(*manager->create_component(L"TestRenderCurve", L"curve"));
    CurveRenderingSettings settings;
    // The curve returns its argument, so column x has the value x / 16 and the graph begins at
    // depth 8 - 8 * x / 16. Column 1 gives 7.5 and column 4 gives 6.
    settings.output_width = 16;
    settings.output_height = 8;
    renderer.set_curve_settings(settings);
    renderer.set_settings(make_settings(0));
    Job job(0, 0, 8, 8, false);
    EXPECT_EQ(renderer.render(job.target, curve, 0, false, true), RenderResult::done);
    EXPECT_TRUE(job.block.is_complete());
    // Column 0: value 0, the whole column lies above the graph.
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(job.pixel(0, y), (std::array<double, 4>{1, 1, 1, 1}));
    // Column 1: depth 7.5, rows 0..6 above, row 7 half covered.
    EXPECT_EQ(job.pixel(1, 6), (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(job.pixel(1, 7), (std::array<double, 4>{0.5, 0.5, 0.5, 1}));
    // Column 4: depth 6, rows 6 and 7 below the graph.
    EXPECT_EQ(job.pixel(4, 5), (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(job.pixel(4, 6), (std::array<double, 4>{0, 0, 0, 1}));

    // Curve graphs are drawn into float blocks only; a double block is refused with an error.
    Job high(0, 0, 2, 2, true);
    EXPECT_NE(message_of([&] { renderer.render(high.target, curve, 0, false, true); }).find(L"low precision"),
              std::wstring::npos);
}

TEST_F(RenderCallTest, ACallOfARunWhoseFirstCallFailedToSetUpSetsTheRunUpAgain)
{
    // The first call's set-up fails (an error, or a skip) while a second call of the same run waits on the
    // settings lock. Both threads share one processor and the first runs at the lowest priority, so the second
    // runs as soon as the first lets go of the lock, before the first call ends: the second call then belongs to
    // the failed run. The assertions hold in whichever order the calls run.
    renderer.set_settings(make_settings(0));
    // An error leaves the call as an exception, so it has a message and no result. A skip is
    // turned into the result incomplete, and message_of then reports that nothing was thrown.
    struct Case
    {
        bool skip;
        const wchar_t* first_failure;
        std::optional<RenderResult> first_result;
    };
    const Case cases[] = {{false, L"The cache could not be made.", std::nullopt},
                          {true, L"<no exception>", RenderResult::incomplete}};
    for (const Case& c : cases)
    {
        // The map is shared by both cases, so the count starts over.
        map->samples_without_set_up = 0;
        Job first(0, 0, 4, 4);
        Job second(8, 0, 4, 4);
        std::atomic<bool> first_in_set_up{false};
        std::atomic<bool> second_started{false};
        // Only the first set-up runs this hook, since the map clears it beforehand. The set-up
        // made for the second call therefore succeeds.
        map->on_next_set_up = [&] {
            first_in_set_up = true;
            // Holds the first call inside its set-up until the second thread is about to render.
            while (!second_started)
                std::this_thread::yield();
            // Gives the second call the time to reach the settings lock; not needed for the assertions.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (c.skip)
                throw RenderingSkipped();
            throw Zelk::RuntimeError(L"The cache could not be made.");
        };
        cpu_set_t one_processor;
        CPU_ZERO(&one_processor);
        CPU_SET(sched_getcpu(), &one_processor);
        std::wstring first_failure;
        std::optional<RenderResult> first_result;
        std::optional<RenderResult> second_result;
        std::thread first_caller([&] {
            pthread_setaffinity_np(pthread_self(), sizeof(one_processor), &one_processor);
            const sched_param lowest{};
            // Only helps to bring about the intended order, so the result is not checked.
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest);
            // message_of catches the exception inside the thread; one that left the thread
            // function would end the process.
            first_failure = message_of([&] { first_result = render_pass(renderer, first.target, *map, 0, 0, 0); });
        });
        std::thread second_caller([&] {
            pthread_setaffinity_np(pthread_self(), sizeof(one_processor), &one_processor);
            // Waits until the hook has been taken by the first call. Rendering earlier, the second
            // call could run into the failing set-up itself.
            while (!first_in_set_up)
                std::this_thread::yield();
            // Must be set before the render call: that call may wait for the first one, which in
            // turn waits for this flag.
            second_started = true;
            second_result = render_pass(renderer, second.target, *map, 0, 0, 0);
        });
        // Both threads have to be finished before their results are read, as these are plain
        // variables.
        first_caller.join();
        second_caller.join();
        EXPECT_EQ(first_failure, c.first_failure);
        EXPECT_EQ(first_result, c.first_result) << c.skip;
        EXPECT_EQ(second_result, RenderResult::done) << c.skip;
        EXPECT_EQ(map->samples_without_set_up, 0) << c.skip << ": a call sampled the components of a failed set-up";
        EXPECT_TRUE(second.block.is_complete()) << c.skip;
        // Pixel (1, 2) of a block starting at column 8 has its centre at (9.5, 2.5), which the
        // gradient returns as red and green.
        EXPECT_EQ(second.pixel(1, 2)[0], 8 + 1 + 0.5) << c.skip;
        EXPECT_EQ(second.pixel(1, 2)[1], 2 + 0.5) << c.skip;
    }
}

TEST_F(RenderCallTest, WorkersShareOneRenderer)
{
    map->pattern = RenderTestMap::Pattern::NOISE;
    renderer.set_settings(make_settings(3));
    constexpr int count = 8;
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<std::unique_ptr<Job>> references;
    for (int i = 0; i < count; ++i)
    {
        // Neighbouring blocks of alternating precision, so the workers use both pixel formats on
        // the shared renderer at the same time.
        jobs.push_back(std::make_unique<Job>(16 * i, 5, 16, 12, i % 2 == 0));
        references.push_back(std::make_unique<Job>(16 * i, 5, 16, 12, i % 2 == 0));
        // The references are finished on this thread before the first worker starts.
        render_all(renderer, references.back()->target, *map, 4, 0);
    }
    std::vector<std::thread> workers;
    // Worker w takes blocks w and w + 4, so no block is seen by two threads; the renderer and the
    // map are what they share. The noise depends on the point alone, so the order of the workers
    // cannot change a pixel.
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (int i = w; i < count; i += 4)
                render_all(renderer, jobs[static_cast<std::size_t>(i)]->target, *map, 4, 0);
        });
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(
            same_pixels(jobs[static_cast<std::size_t>(i)]->block, references[static_cast<std::size_t>(i)]->block))
            << i;
}

TEST_F(RenderCallTest, ResultCacheBlocksResumeAfterEvictionWithTheSamePixels)
{
    // Three cells of a result cache with room for about two: every pass of every block evicts another block
    // half-rendered, and its pixels, masks and pass state must come back as they were. The done bits of its
    // progressive info are not kept: a restored block samples its pixels anew, to the same colours.
    map->pattern = RenderTestMap::Pattern::NOISE;
    for (uint32_t kernel : {0u, 2u})
    {
        SCOPED_TRACE(testing::Message() << "kernel " << kernel);
        renderer.set_settings(make_settings(kernel));
        const int32_t side = 16;
        const uint64_t cell_bytes = ResultBitmapCache::get_cell_payload_size(side, side, false, true);
        // Room for two and a half cells: two blocks fit, a third does not.
        CacheStorage storage(cell_bytes * 2 + cell_bytes / 2, L"/tmp");
        auto cache = std::make_unique<ResultBitmapCache>(&storage, false, true, 3 * side, side, side, side);

        std::vector<std::unique_ptr<Job>> references;
        for (int32_t i = 0; i < 3; ++i)
            references.push_back(std::make_unique<Job>(i * side, 0, side, side, false));

        std::size_t fewest_items = 3;
        // The pass loop is the outer one, so between two passes of a block both others have had
        // their turn and claimed the room.
        for (RenderPass pass = 4; pass >= 0; --pass)
            for (int32_t i = 0; i < 3; ++i)
            {
                // Fetched anew for each pass, because the block may have been evicted and restored
                // since the last one. The target is rebuilt with it for the same reason.
                RenderingBlock& block =
                    *static_cast<RenderingBlock*>(cache->get_data_for_writing(cache->get_cell(i * side, 0)));
                RenderTarget target;
                target.add(1, &block);
                EXPECT_EQ(render_pass(renderer, target, *map, 4, 0, pass), RenderResult::done) << "pass " << pass;
                // With kernel 0 the block is already complete after pass 1, so its current pass no
                // longer follows the loop at pass 0.
                EXPECT_TRUE(block.is_complete() || block.get_current_pass() == pass);
                fewest_items = std::min(fewest_items, storage.get_item_count());

                // The reference goes through the same passes in the same order but is never
                // evicted.
                EXPECT_EQ(render_pass(renderer, references[static_cast<std::size_t>(i)]->target, *map, 4, 0, pass),
                          RenderResult::done);
            }
        EXPECT_LE(fewest_items, 2u) << "blocks were evicted";
        for (int32_t i = 0; i < 3; ++i)
        {
            const Job& reference = *references[static_cast<std::size_t>(i)];
            // Compared before the next cell is fetched, since that fetch may evict this block.
            const auto& block = *static_cast<const RenderingBlock*>(cache->get_data(cache->get_cell(i * side, 0)));
            EXPECT_TRUE(block.is_complete());
            EXPECT_TRUE(same_pixels(reference.block, block)) << "block " << i;
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    ASSERT_EQ(reference.block.get_dirty_bitmap().get(x, y), block.get_dirty_bitmap().get(x, y));
        }
        EXPECT_TRUE(cache->is_complete());
        // The current cell is let go first, then the cache, and the storage last, because the
        // cache works on the storage it was given.
        cache->release_current_cell();
        cache->release();
        cache.reset();
        storage.release();
    }
}
