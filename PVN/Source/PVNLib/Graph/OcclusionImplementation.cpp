/*
 * Computes how much of the sky over a point of a height map is open (ambient) and how much of a
 * cone around the mirrored upward direction is open (reflective). initialize must come first: it
 * takes the settings, builds the direction and cone tables and creates caches that are filled
 * block by block through callbacks. get_occlusion answers from the output cache at pixel centres
 * and otherwise calls compute, which traces one horizon per direction and integrates over the
 * sectors between them. trace and walk work in pixels, while compute and get_occlusion take
 * positions in sample units.
 */
#include "PVNLib/Graph/OcclusionImplementation.h"

#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"

#include "Zelk_Graphics/Pixel.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace PVNLib
{

namespace
{

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
// Distances in pixels at which trace looks first, closest together near the point. The cell walk
// starts from the last one, which trace reads as FIRST_STEPS[6], so adding or removing an entry
// means changing that index too.
constexpr double FIRST_STEPS[] = {0.134, 0.279, 0.5, 0.866, 1.866, 2.866, 3.866};
// Azimuth offsets in radians, indexed by the number of ray directions, which may therefore be 90
// at most. build_ray_directions adds the offset when streak avoidance is on and jittering is off.
constexpr double STREAK_OFFSETS[91] = {
    0.0,       0.3926991, 0.3926991, 0.1308997, 0.3926991, 0.5497787, 0.1308997, 0.7292983, 0.3926991, 0.1308997,
    0.5497787, 0.4640989, 0.1308997, 0.2718686, 0.1682996, 0.3403392, 0.1963495, 0.3002993, 0.1308997, 0.2273521,
    0.0785398, 0.1308997, 0.2498994, 0.2561081, 0.1308997, 0.1727876, 0.1510381, 0.1308997, 0.1682996, 0.2031202,
    0.1308997, 0.1140094, 0.0981748, 0.0832998, 0.1616996, 0.1682996, 0.1308997, 0.0955214, 0.1446786, 0.1308997,
    0.0785398, 0.1436704, 0.1308997, 0.1004579, 0.0356999, 0.1134464, 0.1195171, 0.0083553, 0.0654498, 0.0240428,
    0.0471239, 0.0846998, 0.0302076, 0.0963224, 0.0145444, 0.0785398, 0.0560999, 0.0482262, 0.0947894, 0.0865269,
    0.0785398, 0.0579392, 0.0126677, 0.0311666, 0.0490874, 0.0785398, 0.0832998, 0.0293059, 0.0692998, 0.0626042,
    0.0785398, 0.0608407, 0.0436332, 0.0268972, 0.0106135, 0.0471239, 0.0620051, 0.0458999, 0.0100692, 0.0745631,
    0.0392699, 0.0533295, 0.0670462, 0.0331192, 0.0560999, 0.0415799, 0.0273976, 0.0496516, 0.0356999, 0.0661852,
    0.0610865,
};
// Sizes the stack arrays of compute and reflective_integral. With N directions the reflective pass
// can use N + 1 sectors and N + 2 boundaries, so the MAX_SECTORS + 1 boundary rows are enough for
// 90 directions.
constexpr uint32_t MAX_SECTORS = 91;

// The step past a crossed grid line: 0.0001 sample units, in pixels.
constexpr double CROSSING_STEP = 0.0001;
// Below this the ray leaves a cell through its corner.
constexpr double CORNER_TOLERANCE = 0.0000001;

// Moves the point (pixels) along the unit direction to where it leaves its cell of `size` pixels: through the
// corner when both grid lines are as near (both coordinates go to their lines), else through the nearer line.
// The distances to the lines are compared in sample units (`scale` pixels each).
void cross_to_next_cell(double& x, double& y, double dx, double dy, double size, double scale)
{
    // For x = 3.3 and a cell of 1 pixel the line is 4 when moving right and 3 when moving left. A
    // point exactly on a line and moving towards smaller coordinates gets that same line and makes
    // no progress, which is why callers step past each line by CROSSING_STEP.
    const double line_x = (std::floor(x / size) + (dx >= 0.0 ? 1.0 : 0.0)) * size;
    const double line_y = (std::floor(y / size) + (dy >= 0.0 ? 1.0 : 0.0)) * size;
    const double delta_x = std::abs(line_x - x) / scale;
    const double delta_y = std::abs(line_y - y) / scale;
    // Compares delta_x / |dx| with delta_y / |dy| by cross multiplication, so a ray parallel to an
    // axis causes no division by zero: the branch taken below divides by the component that does
    // move.
    const double across_x = std::abs(dx * delta_y);
    const double across_y = std::abs(dy * delta_x);
    if (std::abs(across_x - across_y) < CORNER_TOLERANCE)
    {
        x = line_x;
        y = line_y;
    }
    else if (across_x > across_y)
    {
        y += (line_x - x) * dy / dx;
        x = line_x;
    }
    else
    {
        x += (line_y - y) * dx / dy;
        y = line_y;
    }
}

// The distance in the image plane of (x, y) from (px, py).
double distance_from(double x, double y, double px, double py)
{
    return std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
}

// A pixel coordinate mirrored into 0..size - 1.
int32_t mirror_pixel(int32_t v, int32_t size)
{
    if (size <= 0)
        return 0;
    // -(v + 1) is -v - 1 without overflowing at the smallest integer.
    if (v < 0)
        v = -(v + 1);
    // With size 4, 4 becomes 3 and 5 becomes 2 (odd repeats run backwards), and 8 becomes 0 again.
    // Since -1 was turned into 0 above, the edge pixel appears twice in a row.
    if (v >= size)
    {
        const int32_t q = v / size;
        const int32_t r = v % size;
        v = (q % 2 == 0) ? r : size - r - 1;
    }
    return v;
}

// A pixel coordinate repeated with period `size`: with size 4, 5 gives 1 and -1 gives 3. The
// remainder of a negative number is negative or zero in C++, hence the added size.
int32_t wrap_pixel(int32_t v, int32_t size)
{
    if (size <= 0)
        return 0;
    v %= size;
    return v < 0 ? v + size : v;
}

// A coordinate in sample units mirrored into 0..size.
double mirror_units(double x, double size)
{
    // The mirrored pattern repeats every 2 * size, and abs folds the negative side over: with size
    // 4, 5 gives 3, while -1 and 9 both give 1.
    double m = std::abs(std::fmod(x, 2.0 * size));
    if (m > size)
        m = 2.0 * size - m;
    return m;
}

// The mean of the colour channels weighted by alpha, so transparent places count as low: (0.9,
// 0.6, 0.3) at alpha 0.5 gives 0.3.
double grey_of(const SampleRecord& record)
{
    return (record.red + record.green + record.blue) * record.alpha / 3.0;
}

// The sample's checksum is folded into `checksum` when one is given.
double sample_grey(Map& map, double x, double y, SamplingContext& context, uint32_t* checksum = nullptr)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    if (checksum != nullptr)
        record.checksum = *checksum;
    map.sample_cached(record, context, nullptr, 0);
    if (checksum != nullptr)
        *checksum = record.checksum;
    return grey_of(record);
}

// Boundary term of the ambient integral between two directions under a horizon.
double sector_term(const double a[2], double phi_a, const double b[2], double phi_b, double horizon, const double n[3])
{
    // The plane perpendicular to n rises with this slope along a and along b. Whichever is higher,
    // that plane or the traced horizon, hides the sky there.
    const double ta = std::max((a[0] * n[0] + a[1] * n[1]) / -n[2], horizon);
    const double tb = std::max((b[0] * n[0] + b[1] * n[1]) / -n[2], horizon);
    const double theta = std::atan((ta + tb) / 2.0);
    // With an upright normal and a horizon of 0 this is 0.5 * (phi_b - phi_a), so a full turn sums
    // to PI and the ambient value becomes 1. A horizon of 1, which is 45 degrees, halves it.
    return 0.5 * (HALF_PI - theta - 0.5 * std::sin(2.0 * theta)) * (n[0] * (b[1] - a[1]) - n[1] * (b[0] - a[0])) +
           0.25 * n[2] * (phi_b - phi_a) * (1.0 + std::cos(2.0 * theta));
}

// A zero vector is left as it is instead of being divided by zero.
void normalise2(double v[2])
{
    const double length = std::hypot(v[0], v[1]);
    if (length != 0.0)
    {
        v[0] /= length;
        v[1] /= length;
    }
}

} // namespace

// Advances the state by two steps of a linear congruential generator and joins the upper halves of
// both states, because the low bits of such a generator repeat with short periods. The result lies
// in 0 to 1, both ends included. The same seed gives the same numbers, which keeps the tables
// repeatable.
double OcclusionImplementation::draw_random(uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    const uint32_t s1 = state;
    state = state * 1103515245u + 12345u;
    const uint32_t s2 = state;
    return static_cast<double>(((s1 >> 1) & 2147450880u) | (s2 >> 16)) / 2147483647.0;
}

// A random-looking number in 0 to 1 that depends on n alone, so a pixel gets the same value in
// whatever order pixels are computed. The unsigned products wrap by definition.
double OcclusionImplementation::hash_pixel(uint32_t n)
{
    const uint32_t m = (n << 13) ^ n;
    const uint32_t value = (m * (m * m * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<double>(value) / 2147483647.0;
}

OcclusionImplementation::OcclusionImplementation(RootComponent& root) : m_root(root)
{
}

OcclusionImplementation::~OcclusionImplementation()
{
    // release_caches can rethrow a failure from a cache, and an exception leaving a destructor
    // would end the program.
    try
    {
        release_caches();
    }
    catch (...)
    {
    }
}

void OcclusionImplementation::release_caches()
{
    destroy_caches(true);
}

// Releases every cache even when an earlier one throws; the first failure is kept and thrown again
// at the end. `output` says whether the finished results go as well.
void OcclusionImplementation::destroy_caches(bool output)
{
    std::exception_ptr failure;
    auto release = [&failure](auto& cache) {
        try
        {
            cache.reset();
        }
        catch (...)
        {
            if (!failure)
                failure = std::current_exception();
        }
    };
    release(m_heights);
    for (auto& cache : m_maximum_caches)
        release(cache);
    if (output)
        release(m_output_cache);
    if (failure)
        std::rethrow_exception(failure);
}

// Any of the caches may be absent, depending on the inputs given to initialize, so each one is
// tested.
void OcclusionImplementation::set_execution_context(Zelk::Threading::ExecutionContext* context)
{
    if (m_heights)
        m_heights->set_execution_context(context);
    for (auto& cache : m_maximum_caches)
        if (cache)
            cache->set_execution_context(context);
    if (m_output_cache)
        m_output_cache->set_execution_context(context);
}

void OcclusionImplementation::reset_execution_context()
{
    if (m_heights)
    {
        // The current cell is let go while the context is still set; the other caches below follow
        // the same order.
        m_heights->release_current_cell();
        m_heights->reset_execution_context();
    }
    for (auto& cache : m_maximum_caches)
        if (cache)
        {
            cache->release_current_cell();
            cache->reset_execution_context();
        }
    if (m_output_cache)
    {
        m_output_cache->release_current_cell();
        m_output_cache->reset_execution_context();
    }
}

// Fill callback of the caches for levels 1 to 7. Each value is the largest of the four values
// beneath it, so a value at level L covers 2^L by 2^L pixels, which is 128 by 128 at level 7.
bool OcclusionImplementation::fill_maximum(MaskBlock& block, void* data, void* /*argument*/)
{
    const LevelFill& fill = *static_cast<const LevelFill*>(data);
    const OcclusionImplementation& occlusion = *fill.occlusion;
    const Zelk::Graphics::IntRect& rect = block.get_rect();
    // A block marked as modified already holds its finished values, so a second request to fill it
    // is treated as an error.
    if (block.is_modified())
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unexpected min height mipmap calculation request for complete block (%i;%i %i;%i) (ambient occlusion %p).",
            rect.left, rect.top, rect.right, rect.bottom, static_cast<const void*>(&occlusion)));
    SamplingContext& context = occlusion.m_inputs.height_map->get_renderer().get_sampling_context();
    std::vector<double> row(static_cast<std::size_t>(rect.get_width()));
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            const uint32_t below = fill.level - 1;
            // Doubling keeps negative cells aligned: cell -1 covers -2 and -1 one level down,
            // which agrees with the floor in walk. Wrapping and mirroring are left to level0, so
            // the upper levels also work for image sizes that are not powers of two.
            row[static_cast<std::size_t>(x - rect.left)] =
                std::max(std::max(occlusion.level_value(below, 2 * x, 2 * y, context),
                                  occlusion.level_value(below, 2 * x + 1, 2 * y, context)),
                         std::max(occlusion.level_value(below, 2 * x, 2 * y + 1, context),
                                  occlusion.level_value(below, 2 * x + 1, 2 * y + 1, context)));
        }
        block.load_row(row.data(), Zelk::Graphics::PixelFormat::GREY_F64, y - rect.top, 1.0);
    }
    // Marked after the last row, so a fill cut short by an exception leaves the block unmarked.
    block.mark_modified();
    return true;
}

double OcclusionImplementation::level_value(uint32_t level, int32_t x, int32_t y, SamplingContext& context) const
{
    // Level 1 sits at index 0 of the array. A level above 0 may be asked for only while its cache
    // exists.
    if (level == 0)
        return level0(x, y, context);
    return m_maximum_caches[level - 1]->get_value(x, y);
}

// Fill callback of the height cache, which is level 0 of the hierarchy. It samples the height map
// at pixel centres and clamps to 0 to 1; at a scale of 2, pixel 3 is read at 3.5 / 2 = 1.75.
bool OcclusionImplementation::fill_heights(MaskBlock& block, void* data, void* /*argument*/)
{
    auto& occlusion = *static_cast<OcclusionImplementation*>(data);
    const Zelk::Graphics::IntRect& rect = block.get_rect();
    if (block.is_modified())
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unexpected ambient occlusion request for complete block (%i;%i %i;%i) (ambient occlusion %p).", rect.left,
            rect.top, rect.right, rect.bottom, data));
    // The renderer is taken from the height map because the height caches are also created when
    // the inputs carry no renderer of their own.
    SamplingContext& context = occlusion.m_inputs.height_map->get_renderer().get_sampling_context();
    const double s = occlusion.m_inputs.pixel_scale;
    std::vector<double> row(static_cast<std::size_t>(rect.get_width()));
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
            row[static_cast<std::size_t>(x - rect.left)] = std::clamp(
                sample_grey(*occlusion.m_inputs.height_map, (x + 0.5) / s, (y + 0.5) / s, context), 0.0, 1.0);
        block.load_row(row.data(), Zelk::Graphics::PixelFormat::GREY_F64, y - rect.top, 1.0);
    }
    block.mark_modified();
    return true;
}

// Fill callback of the output cache. Ambient goes into channel 0 and reflective into channel 1,
// where get_occlusion reads them. It calls compute directly, since get_occlusion would ask the
// very cache that is being filled.
bool OcclusionImplementation::fill_output(RenderingBlock& block, void* data)
{
    const auto& occlusion = *static_cast<const OcclusionImplementation*>(data);
    const RenderingBlock::Rectangle& rectangle = block.get_rectangle();
    if (block.is_complete())
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unexpected ambient occlusion request for complete block (%i;%i %i;%i) (ambient occlusion %p).",
            rectangle.x0, rectangle.y0, rectangle.x1, rectangle.y1, data));
    const Inputs& inputs = occlusion.m_inputs;
    Renderer& renderer = *inputs.renderer;
    Zelk::Threading::ExecutionContext& execution = renderer.get_execution_context();
    SamplingContext& context = renderer.get_sampling_context();
    const BitmapCache::Size cell = BitmapCache::calculate_cell_size({inputs.image_width, inputs.image_height});
    // The abort check runs once per this many pixels instead of at each pixel; a cell of 256 by
    // 128 gives a check every 256 pixels.
    const int64_t check_interval = std::max(cell.width, cell.height);
    const double s = inputs.pixel_scale;
    RenderingBlock::HighPrecisionBitmap& bitmap = block.get_high_precision_bitmap();
    int64_t done = 0;
    execution.check_aborted();
    for (int32_t y = 0; y < bitmap.get_height(); ++y)
    {
        auto* row = bitmap.get_row(y);
        for (int32_t x = 0; x < bitmap.get_width(); ++x)
        {
            const int32_t column = rectangle.x0 + x;
            const int32_t line = rectangle.y0 + y;
            const double px = (column + 0.5) / s;
            const double py = (line + 0.5) / s;
            // The normal comes from the normal cache if there is one, else from the height map.
            // With neither, the height is constant and the surface points straight up.
            double normal[3] = {0.0, 0.0, 1.0};
            if (inputs.normal_cache != nullptr)
            {
                double cached[4];
                inputs.normal_cache->get_color(cached, column, line, false);
                std::copy(cached, cached + 3, normal);
            }
            else if (inputs.height_map != nullptr)
            {
                SampleRecord record;
                record.x = px;
                record.y = py;
                Map::Normal sampled;
                inputs.height_map->sample_normal(sampled, record, context, 0, inputs.height_scale);
                std::copy(sampled.begin(), sampled.end(), normal);
            }
            double ambient = 1.0;
            double reflective = 1.0;
            // Pixel mode is right here because px and py are the centre of a pixel, so the start
            // height is that pixel's own height.
            occlusion.compute(px, py, true, context, normal, &ambient, &reflective);
            row[x].channels[0] = ambient;
            row[x].channels[1] = reflective;
            row[x].channels[2] = 0.0;
            row[x].channels[3] = 1.0;
            if (++done % check_interval == 0)
                execution.check_aborted();
        }
    }
    block.set_complete(true);
    return true;
}

void OcclusionImplementation::initialize(const OcclusionSettings& settings, const Inputs& inputs,
                                         bool rebuild_height_cache, bool rebuild_output_cache)
{
    // Validation comes before any member changes, so settings it rejects by throwing leave the
    // object as it was.
    settings.validate();
    m_settings = settings;
    m_inputs = inputs;
    // Mirroring and seamless wrapping exclude each other, and wrapping wins.
    m_ray_bounce = settings.m_ray_bounce && !inputs.seamless;
    m_quality_steps = 4 * settings.m_ro_quality;
    // m_reflection_fov is the half-angle of the reflection cone in radians. With a blur map the
    // tables are built for the widest cone, a quarter turn, and compute picks the actual angle for
    // each point. A blur constant of 0.5 gives 0.785.
    if (!inputs.has_reflection_blur)
    {
        m_reflection_fov = 1.0;
        m_fov_constant = true;
    }
    else if (inputs.reflection_blur_map != nullptr)
    {
        m_reflection_fov = HALF_PI;
        m_fov_constant = false;
    }
    else
    {
        // Kept above 0 because reflective_integral divides by the squared sine of this angle.
        m_reflection_fov = std::max(inputs.reflection_blur_constant * HALF_PI, 0.00001);
        m_fov_constant = true;
    }
    // Written as a negated range so that NaN fails as well; a blur constant above 1 also ends
    // here.
    if (!(m_reflection_fov >= 0.0 && m_reflection_fov <= HALF_PI))
        Zelk::Helpers::raise_check_failed_here(
            "m_reflection_fov >= 0.0 && m_reflection_fov <= Math::HALF_PI",
            Zelk::Strings::format(L"Invalid reflection fov angle = %g", m_reflection_fov), "initialize");
    // The order is fixed: the sizes depend on the cone angle and quality steps set above, and both
    // builders depend on the sizes.
    set_table_sizes();
    build_ray_directions();
    build_reflective_occlusion_tables();

    // Without a height cache, level0 samples the map, or takes the constant, on every call.
    if (inputs.cache_storage == nullptr || inputs.height_map == nullptr)
        m_heights.reset();
    else if (!rebuild_height_cache)
    {
        // Skipping the rebuild is valid only while the cache from an earlier call is still there.
        if (!m_heights)
            Zelk::Helpers::raise_check_failed_here("m_mipmaps_max_caches[0].get() != 0",
                                                   L"Invalid skipping of occlusion height cache initialization",
                                                   "initialize");
    }
    else
    {
        const BitmapCache::Size cell{std::clamp(inputs.image_width, 32, 256), std::clamp(inputs.image_height, 32, 256)};
        BitmapCache::Size wrap;
        if (inputs.seamless)
            wrap = {inputs.region_width, inputs.region_height};
        else if (m_ray_bounce)
            wrap = {inputs.image_width, inputs.image_height};
        // The level caches are replaced; the output cache is rebuilt or kept by its own request below.
        destroy_caches(false);
        m_heights = Zelk::SharedObjectRef<MaskBitmapCache>(
            new MaskBitmapCache(inputs.cache_storage, &fill_heights, this, 5, cell, wrap, false));
        // Each level halves the cell along with the image: 256 pixels become 2 at level 7, while
        // 32 would become 0, hence the minimum of 1.
        for (uint32_t level = 1; level <= 7; ++level)
        {
            const BitmapCache::Size level_cell{std::max(cell.width >> level, 1), std::max(cell.height >> level, 1)};
            // The cache gets the address of this entry, and the height and output caches get the
            // address of this object, so neither may move while the caches are alive.
            m_level_fills[level - 1] = LevelFill{this, level};
            m_maximum_caches[level - 1] = Zelk::SharedObjectRef<MaskBitmapCache>(
                new MaskBitmapCache(inputs.cache_storage, &fill_maximum, &m_level_fills[level - 1], 5, level_cell,
                                    BitmapCache::Size{}, false));
        }
    }

    // get_occlusion tests this flag, not the cache pointer, so when it is false every request is
    // computed afresh even if an output cache from an earlier call remains.
    m_use_output_cache = inputs.use_output_cache && inputs.cache_storage != nullptr && inputs.renderer != nullptr;
    if (!m_use_output_cache)
        return;
    if (rebuild_output_cache)
    {
        const BitmapCache::Size size{inputs.image_width, inputs.image_height};
        const BitmapCache::Size wrap = inputs.seamless || m_ray_bounce
                                           ? BitmapCache::Size{inputs.region_width, inputs.region_height}
                                           : BitmapCache::Size{};
        m_output_cache.reset();
        m_output_cache = Zelk::SharedObjectRef<ColorBitmapCache>(new ColorBitmapCache(
            inputs.cache_storage, &fill_output, this,
            RenderDraftOptions::from_settings(inputs.renderer->get_effective_settings()), 1.0, 1.0, true,
            BitmapCache::calculate_cell_size(size), wrap, false, ColorBitmapCache::SAMPLING_NEAREST));
    }
    else if (!m_output_cache)
        Zelk::Helpers::raise_check_failed_here(
            "m_output_cache.get() != 0", L"Invalid skipping of occlusion output cache initialization", "initialize");
}

void OcclusionImplementation::set_table_sizes()
{
    m_direction_sets = m_settings.m_ray_jittering ? JITTER_SETS : 1;
    const uint32_t d = m_quality_steps;
    m_latitude_step = HALF_PI / d;
    // Rings are counted outwards from the cone's axis, and the last one may be cut short by the
    // cone angle. A quality of 2 gives d = 8 and a step of 0.196, so a half-angle of 1 needs
    // ceil(5.09) = 6 rings of 16 rays, 96 in all. The minimum with d absorbs rounding at a full
    // quarter turn.
    m_cone_latitude_steps = std::min(static_cast<uint32_t>(std::ceil(m_reflection_fov / m_latitude_step)), d);
    m_cone_longitude_steps = 2 * d;
    const uint32_t product = m_cone_longitude_steps * m_cone_latitude_steps;
    // reflective_integral keeps its data per ray in stack arrays of this size, so a larger table
    // would not fit.
    if (!(MAX_NUMBER_OF_CONE_RAYS >= product))
        Zelk::Helpers::raise_check_failed_here(
            "MAX_NUMBER_OF_CONE_RAYS >= m_cone_longitude_steps * m_cone_latitude_steps",
            Zelk::Strings::format(L"The current number of integral samples %d is larger than maximum",
                                  static_cast<int>(product)),
            "build_reflective_occlusion_tables");
}

// Each set holds 2n + 1 entries, half a sector apart. Odd entries are the traced rays and the even
// ones beside them are the sector boundaries. With n = 4 and no offset the azimuths run from -45
// to 315 degrees in steps of 45, with rays at 0, 90, 180 and 270.
void OcclusionImplementation::build_ray_directions()
{
    const uint32_t n = m_settings.m_ray_directions;
    const double b = PI / n;
    m_directions.assign(static_cast<std::size_t>(m_direction_sets) * (2 * n + 1), Direction{});
    uint32_t state = 0;
    const double streak_offset = m_settings.m_avoid_streaks ? STREAK_OFFSETS[n] : 0.0;
    for (uint32_t set = 0; set < m_direction_sets; ++set)
    {
        // A jittered set turns every entry by f of a step, f = 2u - 1 drawn once per set.
        const double f = m_settings.m_ray_jittering ? 2.0 * draw_random(state) - 1.0 : 0.0;
        // The last entry repeats the first one a full turn later, so the azimuth difference of the
        // last sector stays positive and the ambient pass needs no wrap-around.
        for (uint32_t j = 0; j <= 2 * n; ++j)
        {
            Direction& direction = m_directions[static_cast<std::size_t>(set) * (2 * n + 1) + j];
            const double step = static_cast<double>(j);
            direction.azimuth = m_settings.m_ray_jittering ? (step + f - 1.0) * b : (step - 1.0) * b + streak_offset;
            direction.x = std::cos(direction.azimuth);
            direction.y = std::sin(direction.azimuth);
        }
    }
}

// Prepares the weight of one ray for each ring, and for each jitter set the ray directions of a
// cone around +z. Rays are stored ring by ring, an order from which reflective_integral gets a
// ray's ring back.
void OcclusionImplementation::build_reflective_occlusion_tables()
{
    const uint32_t product = m_cone_longitude_steps * m_cone_latitude_steps;
    const double width = 2.0 * PI / m_cone_longitude_steps;
    m_ring_weights.resize(m_cone_latitude_steps);
    for (uint32_t r = 0; r < m_cone_latitude_steps; ++r)
    {
        const double start = r * m_latitude_step;
        // The last ring ends at the cone angle, not at the next full step.
        const double end = r + 1 == m_cone_latitude_steps ? m_reflection_fov : (r + 1) * m_latitude_step;
        // This equals (squared sine of end - squared sine of start) * width / 2, the
        // cosine-weighted solid angle of one ray's patch. Over all rays it adds up to PI times the
        // squared sine of the cone angle, the divisor used in reflective_integral.
        m_ring_weights[r] = (std::cos(PI - 2.0 * end) - std::cos(PI - 2.0 * start)) * width / 4.0;
    }
    const bool jitter = m_settings.m_ray_jittering;
    // All sets are filled even without jittering; they are then alike, and compute uses set 0.
    m_cone_rays.resize(static_cast<std::size_t>(JITTER_SETS) * product);
    for (uint32_t set = 0; set < JITTER_SETS; ++set)
    {
        // Seeding with the set number gives each set its own sequence, the same on every rebuild.
        uint32_t state = set;
        ConeRay* rays = m_cone_rays.data() + static_cast<std::size_t>(set) * product;
        for (uint32_t r = 0; r < m_cone_latitude_steps; ++r)
            for (uint32_t k = 0; k < m_cone_longitude_steps; ++k)
            {
                double u1 = 0.5, u2 = 0.5;
                if (jitter)
                {
                    u1 = draw_random(state);
                    u2 = draw_random(state);
                }
                // Elevation is a quarter turn less the angle from the axis. The last ring takes
                // the middle of its span, jittered or not, because (r + u1) steps could reach past
                // the cone angle. With a step of 0.196, a cone angle of 1 and r = 5, the angle
                // from the axis is (0.982 + 1) / 2 = 0.991.
                const double elevation = r + 1 == m_cone_latitude_steps
                                             ? HALF_PI - (r * m_latitude_step + m_reflection_fov) / 2.0
                                             : HALF_PI - (r + u1) * m_latitude_step;
                const double azimuth = (k + u2) * width;
                ConeRay& ray = rays[r * m_cone_longitude_steps + k];
                ray.x = std::cos(azimuth) * std::cos(elevation);
                ray.y = std::sin(azimuth) * std::cos(elevation);
                ray.z = std::sin(elevation);
            }
    }
}

// Height of one pixel, in 0 to 1. Whole pixel coordinates are wrapped or mirrored here and nowhere
// else, so callers may pass positions outside the image.
double OcclusionImplementation::level0(int32_t x, int32_t y, SamplingContext& context) const
{
    if (m_inputs.seamless)
    {
        x = wrap_pixel(x, m_inputs.region_width);
        y = wrap_pixel(y, m_inputs.region_height);
    }
    else if (m_ray_bounce)
    {
        x = mirror_pixel(x, m_inputs.image_width);
        y = mirror_pixel(y, m_inputs.image_height);
    }
    // No clamp is needed on this path, since fill_heights has already clamped the stored values.
    if (m_heights)
        return m_heights->get_value(x, y);
    double value = m_inputs.height_constant;
    if (m_inputs.height_map != nullptr)
    {
        const double s = m_inputs.pixel_scale;
        value = sample_grey(*m_inputs.height_map, (x + 0.5) / s, (y + 0.5) / s, context);
    }
    return std::clamp(value, 0.0, 1.0);
}

// Pixel values sit at pixel centres, hence the shift by 0.5: px = 3.0 gives x = 2 and tx = 0.5,
// the mean of pixels 2 and 3. Using floor instead of truncation keeps the weights in 0 to 1 for
// negative positions.
double OcclusionImplementation::bilinear_height(double px, double py, SamplingContext& context) const
{
    const double u = px - 0.5;
    const double v = py - 0.5;
    const double fu = std::floor(u);
    const double fv = std::floor(v);
    const int32_t x = static_cast<int32_t>(fu);
    const int32_t y = static_cast<int32_t>(fv);
    const double tx = u - fu;
    const double ty = v - fv;
    const double top = level0(x, y, context) * (1.0 - tx) + level0(x + 1, y, context) * tx;
    const double bottom = level0(x, y + 1, context) * (1.0 - tx) + level0(x + 1, y + 1, context) * tx;
    return top * (1.0 - ty) + bottom * ty;
}

// Samples the map at the exact position, in sample units and past the height cache; the result is
// not clamped. Mirroring follows the same rule as in level0 but works in units, and without it the
// root component wraps the point.
double OcclusionImplementation::direct_height(double x, double y, SamplingContext& context, uint32_t* checksum) const
{
    if (m_inputs.height_map == nullptr)
        return m_inputs.height_constant;
    if (m_ray_bounce)
    {
        x = mirror_units(x, m_inputs.image_width / m_inputs.pixel_scale);
        y = mirror_units(y, m_inputs.image_height / m_inputs.pixel_scale);
    }
    else
        m_root.wrap_point(x, y);
    return sample_grey(*m_inputs.height_map, x, y, context, checksum);
}

// The tangent of the highest elevation seen from the point (pixels px, py) along the unit direction.
double OcclusionImplementation::trace(double px, double py, double dx, double dy, double h0, SamplingContext& context,
                                      uint32_t* checksum) const
{
    const double s = m_inputs.pixel_scale;
    const double hs = m_inputs.height_scale;
    const double limit = m_settings.m_trace_distance * s; // pixels
    // Holds the largest squared tangent so far. The sign of the height difference is kept, so
    // lower ground gives a negative value and cannot raise the starting 0. A rise of 2 at distance
    // 4 gives 4 / 16 = 0.25, and the root, 0.5, is taken once on return.
    double m = 0.0;
    auto consider = [&](double height, double pixel_distance) {
        const double distance = pixel_distance / s;
        const double dz = height * hs - h0;
        m = std::max(m, dz * std::abs(dz) / (distance * distance));
    };
    uint32_t step = 0;
    for (double distance : FIRST_STEPS)
    {
        // The distances grow, so once one lies beyond the trace distance the rest do as well.
        if (distance > limit)
            return std::sqrt(m);
        const double x = px + dx * distance;
        const double y = py + dy * distance;
        const double height = step < m_settings.m_direct_samples ? direct_height(x / s, y / s, context, checksum)
                                                                 : bilinear_height(x, y, context);
        consider(height, distance);
        ++step;
    }
    // From the last fixed step: cross into the next pixel, move a step past the line, then walk the hierarchy.
    double x = px + dx * FIRST_STEPS[6];
    double y = py + dy * FIRST_STEPS[6];
    cross_to_next_cell(x, y, dx, dy, 1.0, s);
    x += dx * CROSSING_STEP;
    y += dy * CROSSING_STEP;
    if (distance_from(x, y, px, py) >= limit)
        return std::sqrt(m);
    // With no level caches the walk goes pixel by pixel at level 0.
    const uint32_t level = m_maximum_caches[0] ? m_settings.m_heightmap_miplevel : 0;
    walk(level, x, y, limit, px, py, dx, dy, h0, m, context);
    return std::sqrt(m);
}

// Follows the ray through cells of 2^level pixels and raises m where something stands higher than
// all seen so far. A cell that cannot beat m is crossed in one step, 8 pixels wide at level 3. Any
// other cell has the same stretch walked one level finer, down to single pixels, where the value
// is taken. Returns true when the distance `to` is reached, and false to end the walk on all
// enclosing levels too.
bool OcclusionImplementation::walk(uint32_t level, double x, double y, double to, double px, double py, double dx,
                                   double dy, double h0, double& m, SamplingContext& context) const
{
    const double s = m_inputs.pixel_scale;
    const double hs = m_inputs.height_scale;
    const double size = static_cast<double>(1u << level);
    for (;;)
    {
        const double entry = distance_from(x, y, px, py);
        if (entry >= to)
            return true;
        const double units = entry / s;
        const double squared = units * units;
        if (m > hs / squared)
            return false;
        // With truncation, positions -0.5 and 0.5 would fall into the same cell; floor keeps them
        // apart and matches the numbering of the level caches.
        const int32_t cell_x = static_cast<int32_t>(std::floor(x / size));
        const int32_t cell_y = static_cast<int32_t>(std::floor(y / size));
        double exit_x = x;
        double exit_y = y;
        cross_to_next_cell(exit_x, exit_y, dx, dy, size, s);
        // The cell's largest height is set against the distance at which the ray enters it, the
        // nearest point. For a cell above h0 the value is therefore an upper bound for what lies
        // along the ray inside it.
        const double dz = level_value(level, cell_x, cell_y, context) * hs - h0;
        const double value = dz * std::abs(dz) / squared;
        if (value > m)
        {
            if (level == 0)
                m = value;
            else
            {
                // The cell's stretch of the ray, a step inside its entry and its exit (or the walk's end).
                const double stretch_end = std::min(distance_from(exit_x, exit_y, px, py), to) - CROSSING_STEP;
                // m is passed by reference, so a rise found on the finer level already helps to
                // skip the next cells on this one.
                if (!walk(level - 1, x + dx * CROSSING_STEP, y + dy * CROSSING_STEP, stretch_end, px, py, dx, dy, h0, m,
                          context))
                    return false;
            }
        }
        x = exit_x + dx * CROSSING_STEP;
        y = exit_y + dy * CROSSING_STEP;
    }
}

// Either result pointer may be null when that result is not wanted. An answer from the output
// cache does not use n, because fill_output found its own normal for the pixel.
void OcclusionImplementation::get_occlusion(SampleRecord& record, SamplingContext& context, const double n[3],
                                            double* ambient, double* reflective) const
{
    const double s = m_inputs.pixel_scale;
    const double px = record.x * s;
    const double py = record.y * s;
    auto centred = [](double v) {
        // The tolerance is needed because a pixel centre was divided by the scale to get the
        // sample position and is multiplied back here, which may not give exactly one half.
        const double fraction = v - std::trunc(v);
        return std::abs(std::abs(fraction) - 0.5) <= 0.00000001;
    };
    const bool pixel_centre = centred(px) && centred(py);
    if (pixel_centre && m_use_output_cache)
    {
        double cached[4];
        m_output_cache->get_color(cached, static_cast<int32_t>(std::trunc(px)), static_cast<int32_t>(std::trunc(py)),
                                  false);
        if (ambient != nullptr)
            *ambient = cached[0];
        if (reflective != nullptr)
            *reflective = cached[1];
        return;
    }
    // compute folds its direct height samples into the record's checksum. After a full computation
    // the value from entry is put back; only the early exit of compute leaves the folded one.
    const uint32_t entry = record.checksum;
    if (compute(record.x, record.y, pixel_centre, context, n, ambient, reflective, &record.checksum))
        record.checksum = entry;
}

// Takes x and y in sample units and n as the surface normal. Returns false when the point needed
// no tracing and true otherwise; null result pointers are skipped.
bool OcclusionImplementation::compute(double x, double y, bool pixel_mode, SamplingContext& context, const double n[3],
                                      double* ambient, double* reflective, uint32_t* checksum) const
{
    const double s = m_inputs.pixel_scale;
    const double hs = m_inputs.height_scale;
    const double px = x * s;
    const double py = y * s;
    double h0;
    // Outside pixel mode the start height is read in the same way as the first step of trace, from
    // the map itself or by interpolation, so both ends of that first height difference agree.
    if (pixel_mode)
        h0 = level0(static_cast<int32_t>(std::floor(px)), static_cast<int32_t>(std::floor(py)), context) * hs;
    else if (m_settings.m_direct_samples > 0)
        h0 = direct_height(x, y, context, checksum) * hs;
    else
        h0 = bilinear_height(px, py, context) * hs;
    // At the top of the height range no clamped height can rise above the point, and an upright
    // normal hides nothing either, so both values are 1. A height scale of 0 ends here too when
    // the normal is upright.
    if (hs - h0 < 0.00000001 && n[2] >= 0.99999999)
    {
        if (ambient != nullptr)
            *ambient = 1.0;
        if (reflective != nullptr)
            *reflective = 1.0;
        return false;
    }
    uint32_t set = 0;
    if (m_settings.m_ray_jittering)
    {
        // The cast goes through int32_t because converting a negative double straight to an
        // unsigned type is undefined.
        const uint32_t column = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(px)));
        const uint32_t row = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(py)));
        // Hashing the position ties each pixel to one jitter set, so the noise varies over the
        // image yet repeats from run to run. Rounding 255 * t gives a set number from 0 to 255, so
        // the tables must hold at least 256 sets.
        const double t = hash_pixel((column * 702395077u) ^ (row * 915488749u + 1u));
        set = static_cast<uint32_t>(std::nearbyint(255.0 * t));
    }
    const uint32_t count = m_settings.m_ray_directions;
    const Direction* table = m_directions.data() + static_cast<std::size_t>(set) * (2 * count + 1);
    // horizons[i] belongs to the sector between table entries 2i and 2i + 2, whose middle is the
    // traced entry 2i + 1. Both results below use these horizons.
    double horizons[MAX_SECTORS];
    for (uint32_t i = 0; i < count; ++i)
        horizons[i] = trace(px, py, table[2 * i + 1].x, table[2 * i + 1].y, h0, context, checksum);

    if (ambient != nullptr)
    {
        double sum = 0.0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const double a[2] = {table[2 * i].x, table[2 * i].y};
            const double b[2] = {table[2 * i + 2].x, table[2 * i + 2].y};
            sum += sector_term(a, table[2 * i].azimuth, b, table[2 * i + 2].azimuth, horizons[i], n);
        }
        *ambient = std::clamp(sum / PI, 0.0, 1.0);
    }
    if (reflective == nullptr)
        return true;

    // The upward direction mirrored about the normal: n = (0.6, 0, 0.8) gives r = (0.96, 0, 0.28).
    // The cone of the reflective result is centred on r.
    double r[3] = {2.0 * n[2] * n[0], 2.0 * n[2] * n[1], 2.0 * n[2] * n[2] - 1.0};
    const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (length != 0.0)
        for (double& c : r)
            c /= length;
    double boundaries[MAX_SECTORS + 1][2];
    double sector_horizons[MAX_SECTORS + 1];
    uint32_t sectors = 0;
    // A vertical r has no azimuth to refine, so the sectors are those of the ambient pass, and
    // count + 1 boundaries close the circle.
    if (std::abs(r[2]) >= 0.99999999)
    {
        for (uint32_t i = 0; i <= count; ++i)
        {
            boundaries[i][0] = table[2 * i].x;
            boundaries[i][1] = table[2 * i].y;
        }
        std::copy(horizons, horizons + count, sector_horizons);
        sectors = count;
    }
    else
    {
        // One more horizon is traced in the azimuth of r, where the cone is centred. It gets its
        // own sector between its two neighbouring rays, which makes count + 1 sectors.
        double w[2] = {r[0], r[1]};
        normalise2(w);
        const double horizon_w = trace(px, py, w[0], w[1], h0, context, checksum);
        auto ray = [&](uint32_t k) { return &table[2 * (k % count) + 1]; };
        uint32_t i = 0;
        for (; i < count; ++i)
        {
            const Direction* a = ray(i);
            const Direction* b = ray(i + 1);
            // w lies between the neighbours a and b when it is no farther from their bisector than
            // a is. The tolerance catches a w that coincides with a ray. If no pair matches, i
            // ends at count and becomes 0 below.
            const double sx = a->x + b->x, sy = a->y + b->y;
            if (sx * w[0] + sy * w[1] >= sx * a->x + sy * a->y - 0.0000001)
                break;
        }
        i %= count;
        const Direction* pi = ray(i);
        const Direction* pj = ray(i + 1);
        // The new sector reaches halfway to each neighbour: between rays at 0 and 90 degrees, a w
        // at 30 gets the span from 15 to 60.
        double start[2] = {pi->x + w[0], pi->y + w[1]};
        double end[2] = {w[0] + pj->x, w[1] + pj->y};
        normalise2(start);
        normalise2(end);
        auto boundary = [&](uint32_t k) { return &table[2 * (k % count)]; };
        auto push = [&](const double from[2], double horizon) {
            boundaries[sectors][0] = from[0];
            boundaries[sectors][1] = from[1];
            sector_horizons[sectors] = horizon;
            ++sectors;
        };
        // The sectors go round in order, starting with that of w. The shortened sector of ray i +
        // 1 begins at `end`, the untouched ones follow, and the sector of ray i runs up to
        // `start`. With 4 directions and i = 0 the order is w, 1, 2, 3, 0.
        push(start, horizon_w);
        push(end, horizons[(i + 1) % count]);
        for (uint32_t k = i + 2; k < i + count; ++k)
        {
            const double from[2] = {boundary(k)->x, boundary(k)->y};
            push(from, horizons[k % count]);
        }
        const double before[2] = {boundary(i)->x, boundary(i)->y};
        push(before, horizons[i]);
        // The closing boundary is needed because sector k reads boundaries k and k + 1.
        boundaries[sectors][0] = start[0];
        boundaries[sectors][1] = start[1];
    }
    double fov = m_reflection_fov;
    if (!m_fov_constant && m_inputs.reflection_blur_map != nullptr)
    {
        SampleRecord blur;
        blur.x = x;
        blur.y = y;
        // The blur map sets the cone angle at this point: a grey of 0.5 gives 0.785. The lower
        // bound keeps the later division away from zero.
        m_inputs.reflection_blur_map->sample_cached(blur, context, nullptr, 0);
        fov = std::max((blur.red + blur.green + blur.blue) / 3.0 * blur.alpha * HALF_PI, 0.00001);
    }
    *reflective = std::clamp(reflective_integral(r, fov, set, boundaries, sector_horizons, sectors), 0.0, 1.0);
    return true;
}

// The share of the cone around r that the horizons leave open. Each table ray is turned from +z
// towards r and given to the sector that holds its azimuth, and its weight counts if it clears
// that sector's horizon.
double OcclusionImplementation::reflective_integral(const double r[3], double fov, uint32_t set,
                                                    const double (*boundaries)[2], const double* horizons,
                                                    uint32_t sectors) const
{
    // When r points below the image plane by more than the cone angle, the whole cone is below it.
    // Horizons from trace are never negative, so no ray could count.
    if (r[2] < -std::sin(fov))
        return 0.0;
    // The rotation that turns +z into r.
    bool rotate = std::abs(r[2]) < 0.99999999;
    // The cross product of +z and r. It vanishes when r is vertical, and the table rays are then
    // used unturned.
    double axis[3] = {-r[1], r[0], 0.0};
    const double axis_length = std::hypot(axis[0], axis[1]);
    if (axis_length != 0.0)
    {
        axis[0] /= axis_length;
        axis[1] /= axis_length;
    }
    else
        rotate = false;
    const double angle = std::acos(std::clamp(r[2], -1.0, 1.0));
    const double cos_a = std::cos(angle), sin_a = std::sin(angle);
    auto rotated = [&](const double v[3], double out[3]) {
        if (!rotate)
        {
            std::copy(v, v + 3, out);
            return;
        }
        // Rodrigues' rotation about a unit axis in the image plane.
        const double k_dot_v = axis[0] * v[0] + axis[1] * v[1];
        const double cross[3] = {axis[1] * v[2], -axis[0] * v[2], axis[0] * v[1] - axis[1] * v[0]};
        for (int c = 0; c < 3; ++c)
            out[c] = v[c] * cos_a + cross[c] * sin_a + axis[c] * k_dot_v * (1.0 - cos_a);
    };

    const uint32_t longitudes = m_cone_longitude_steps;
    const uint32_t latitudes = m_cone_latitude_steps;
    uint32_t full_rings = latitudes;
    bool partial = false;
    double partial_start = 0.0;
    if (!m_fov_constant)
    {
        // With a step of 0.196 and an angle of 0.5, two whole rings fit and a partial one covers
        // 0.393 to 0.5. The cap at latitudes - 1 leaves a table row for the partial ring even at a
        // full quarter turn.
        full_rings = std::min(static_cast<uint32_t>(std::floor(fov / m_latitude_step)), latitudes - 1);
        partial = true;
        partial_start = full_rings * m_latitude_step;
    }
    const ConeRay* rays = m_cone_rays.data() + static_cast<std::size_t>(set) * latitudes * longitudes;
    const double width = 2.0 * PI / longitudes;
    // The same formula as for m_ring_weights, with the actual cone angle as the outer edge.
    const double partial_weight =
        partial ? (std::cos(PI - 2.0 * fov) - std::cos(PI - 2.0 * partial_start)) * width / 4.0 : 0.0;
    // The sectors take their rays in order, each ray in cone order and used up by the first sector that holds
    // it: every ray first gets the sector that counts it, and the weights are then summed sector by sector.
    constexpr uint8_t NOT_COUNTED = 0xFF;
    static_assert(MAX_SECTORS + 1 < NOT_COUNTED);
    uint8_t counted_in[MAX_NUMBER_OF_CONE_RAYS];
    uint32_t ray_count = 0;
    auto place_ray = [&](const double direction[3]) {
        double v[3];
        rotated(direction, v);
        uint8_t sector = NOT_COUNTED;
        const double planar = std::hypot(v[0], v[1]);
        if (std::abs(v[2]) > 0.99999999 || planar == 0.0)
            sector = 0; // a vertical ray is used up by the first sector
        else
        {
            // The azimuth alone picks the sector. The elevation is then compared as a tangent, the
            // same measure that trace returns.
            const double c[2] = {v[0] / planar, v[1] / planar};
            const double tangent = v[2] / planar;
            for (uint32_t k = 0; k < sectors; ++k)
            {
                const double* b0 = boundaries[k];
                const double* b1 = boundaries[k + 1];
                const double mx = b0[0] + b1[0], my = b0[1] + b1[1];
                // A ray is inside when it is no farther from the sector's bisector than the
                // boundary b0 is. Both sides carry the same unnormalised bisector, so no division
                // is needed. The search ends at the first match even if the horizon hides the ray,
                // so a ray on a shared boundary is not counted twice.
                if (b0[0] * mx + b0[1] * my - 0.0000001 <= c[0] * mx + c[1] * my)
                {
                    if (horizons[k] <= tangent)
                        sector = static_cast<uint8_t>(k);
                    break;
                }
            }
        }
        counted_in[ray_count++] = sector;
    };
    for (uint32_t ring = 0; ring < full_rings; ++ring)
        for (uint32_t k = 0; k < longitudes; ++k)
        {
            const ConeRay& ray = rays[ring * longitudes + k];
            const double direction[3] = {ray.x, ray.y, ray.z};
            place_ray(direction);
        }
    if (partial)
    {
        // The partial ring keeps the azimuths of its table row but takes the middle of its own
        // span: 0.393 to 0.5 gives an angle of 0.446 from the axis.
        const double elevation = HALF_PI - (partial_start + fov) / 2.0;
        for (uint32_t k = 0; k < longitudes; ++k)
        {
            const ConeRay& ray = rays[full_rings * longitudes + k];
            const double planar = std::hypot(ray.x, ray.y);
            const double direction[3] = {planar != 0.0 ? ray.x / planar * std::cos(elevation) : std::cos(elevation),
                                         planar != 0.0 ? ray.y / planar * std::cos(elevation) : 0.0,
                                         std::sin(elevation)};
            place_ray(direction);
        }
    }
    // Rays grouped by the sector that counts them, in cone order within a sector.
    uint16_t first_of[MAX_SECTORS + 2] = {};
    // A counting sort. Counts go one slot up, so the running sum below turns them into start
    // positions: counts of 2, 0 and 3 become 0, 2, 2, 5, and sector k owns the places from
    // first_of[k] up to first_of[k + 1].
    for (uint32_t i = 0; i < ray_count; ++i)
        if (counted_in[i] != NOT_COUNTED)
            ++first_of[counted_in[i] + 1];
    for (uint32_t k = 0; k <= sectors; ++k)
        first_of[k + 1] = static_cast<uint16_t>(first_of[k + 1] + first_of[k]);
    uint16_t order[MAX_NUMBER_OF_CONE_RAYS];
    uint16_t next_of[MAX_SECTORS + 1];
    // The copy moves forward as rays are placed, while first_of keeps the ranges for the sum.
    std::copy(first_of, first_of + MAX_SECTORS + 1, next_of);
    for (uint32_t i = 0; i < ray_count; ++i)
        if (counted_in[i] != NOT_COUNTED)
            order[next_of[counted_in[i]]++] = static_cast<uint16_t>(i);
    double sum = 0.0;
    const uint32_t full_count = full_rings * longitudes;
    for (uint32_t k = 0; k < sectors; ++k)
        for (uint32_t n = first_of[k]; n < first_of[k + 1]; ++n)
        {
            const uint32_t i = order[n];
            // Rays were placed ring by ring, so i / longitudes is the ring; numbers from
            // full_count on belong to the partial ring.
            sum += i < full_count ? m_ring_weights[i / longitudes] : partial_weight;
        }
    const double sin_fov = std::sin(fov);
    // The divisor is the weight of the whole cone, so a fully open cone gives 1.
    return sum / (PI * sin_fov * sin_fov);
}

} // namespace PVNLib
