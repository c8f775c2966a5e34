// Ambient and reflective occlusion of the height field that a lit root's height input describes: horizons
// traced along a table of ray directions, integrated over the hemisphere above the surface (ambient) and
// over a cone around the mirror direction of the view (reflective). Results are raw factors in 0..1.
#pragma once

#include "PVNLib/Graph/LightingSettings.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace PVNLib
{

class CacheStorage;
class ColorBitmapCache;
class Map;
class MaskBlock;
class MaskBitmapCache;
class Renderer;
class RenderingBlock;
class RootComponent;
class SamplingContext;
struct SampleRecord;

class OcclusionImplementation
{
public:
    static constexpr uint32_t MAX_NUMBER_OF_CONE_RAYS = 3200;
    static constexpr uint32_t JITTER_SETS = 256;

    // The height field and the render values the occlusion reads.
    struct Inputs
    {
        // The height map, or none with its constant.
        Map* height_map = nullptr;
        double height_constant = 0.0;
        // The reflection blur: absent, connected to a map, or a constant.
        bool has_reflection_blur = false;
        Map* reflection_blur_map = nullptr;
        double reflection_blur_constant = 0.0;
        double height_scale = 1.0;
        // Pixels per sample unit, the image in pixels, seamless tiling and its region in pixels.
        double pixel_scale = 1.0;
        int32_t image_width = 1;
        int32_t image_height = 1;
        bool seamless = false;
        int32_t region_width = 1;
        int32_t region_height = 1;
        // Where the per-pixel heights are kept; without a storage they are sampled on every read.
        CacheStorage* cache_storage = nullptr;
        // Keep both factors per output pixel (needs the storage and the renderer, whose execution context the
        // fill checks for an abort); the normals of the pixels come from the normal cache when there is one,
        // else from the height map.
        bool use_output_cache = false;
        ColorBitmapCache* normal_cache = nullptr;
        Renderer* renderer = nullptr;
    };

    explicit OcclusionImplementation(RootComponent& root);
    OcclusionImplementation(const OcclusionImplementation&) = delete;
    OcclusionImplementation& operator=(const OcclusionImplementation&) = delete;

    ~OcclusionImplementation();

    // Validates the settings (ArgumentError), builds the direction and cone tables and, when asked or missing,
    // a new cache of the per-pixel heights. With the output cache in use, builds a new one when asked; one that
    // was never built is a CheckFailed.
    void initialize(const OcclusionSettings& settings, const Inputs& inputs, bool rebuild_height_cache,
                    bool rebuild_output_cache);
    // Binds the caches to the calling worker's execution context, and releases them after the worker.
    void set_execution_context(Zelk::Threading::ExecutionContext* context);
    void reset_execution_context();
    void release_caches();
    // Fills the factors asked for. On a pixel centre the factors come from the output cache when it is in use.
    // Direct height samples fold their checksums into the record's; a traced point leaves the record's checksum
    // as it was on entry, a point that needs no tracing keeps what its own height sample folded in.
    void get_occlusion(SampleRecord& record, SamplingContext& context, const double normal[3], double* ambient,
                       double* reflective) const;

    double get_reflection_fov() const { return m_reflection_fov; }
    uint32_t get_cone_ray_count() const { return m_cone_latitude_steps * m_cone_longitude_steps; }
    // The azimuth (radians) of entry j of direction set `set`: odd entries are rays, even ones sector boundaries.
    double get_direction_azimuth(uint32_t set, uint32_t entry) const
    {
        return m_directions.at(static_cast<std::size_t>(set) * (2 * m_settings.m_ray_directions + 1) + entry).azimuth;
    }

    // The generator and the pixel hash of the tables, in unsigned 32-bit arithmetic.
    static double draw_random(uint32_t& state);
    static double hash_pixel(uint32_t n);

private:
    // Destroys the level caches (and, with `output`, the output cache) even when one fails; the first failure
    // is raised at the end.
    void destroy_caches(bool output);

    struct Direction
    {
        double x;
        double y;
        double azimuth;
    };
    struct ConeRay
    {
        double x;
        double y;
        double z;
    };

    // Fill record of a level above 0: the engine and the level.
    struct LevelFill
    {
        OcclusionImplementation* occlusion = nullptr;
        uint32_t level = 0;
    };

    static bool fill_heights(MaskBlock& block, void* occlusion, void* argument);
    static bool fill_output(RenderingBlock& block, void* occlusion);
    // Both factors at the point (sample units); pixel mode takes the point's height from its pixel. Direct
    // height samples fold their checksums into `checksum` when given. Returns false when nothing was traced.
    bool compute(double x, double y, bool pixel_mode, SamplingContext& context, const double n[3], double* ambient,
                 double* reflective, uint32_t* checksum = nullptr) const;
    static bool fill_maximum(MaskBlock& block, void* fill, void* argument);
    // The highest level-0 value under a texel of the level.
    double level_value(uint32_t level, int32_t x, int32_t y, SamplingContext& context) const;
    // Walks the ray cell by cell in the level from the point (x, y) until it is `to` pixels away from the traced
    // point (px, py); false once no higher relief can matter.
    bool walk(uint32_t level, double x, double y, double to, double px, double py, double dx, double dy, double h0,
              double& m, SamplingContext& context) const;
    // The table sizes of the settings (a CheckFailed when the cone has too many rays); the tables are built by
    // every initialisation.
    void set_table_sizes();
    void build_ray_directions();
    void build_reflective_occlusion_tables();
    double level0(int32_t x, int32_t y, SamplingContext& context) const;
    double bilinear_height(double px, double py, SamplingContext& context) const;
    double direct_height(double x, double y, SamplingContext& context, uint32_t* checksum) const;
    double trace(double px, double py, double dx, double dy, double h0, SamplingContext& context,
                 uint32_t* checksum) const;
    double reflective_integral(const double r[3], double fov, uint32_t set, const double (*boundaries)[2],
                               const double* horizons, uint32_t sectors) const;

    RootComponent& m_root;
    OcclusionSettings m_settings;
    Inputs m_inputs;
    bool m_ray_bounce = false;
    uint32_t m_quality_steps = 4;
    double m_reflection_fov = 1.5707963267948966;
    bool m_fov_constant = true;
    uint32_t m_direction_sets = 0;
    uint32_t m_cone_latitude_steps = 0;
    uint32_t m_cone_longitude_steps = 0;
    double m_latitude_step = 0.0;
    std::vector<Direction> m_directions;
    std::vector<double> m_ring_weights;
    std::vector<ConeRay> m_cone_rays;
    Zelk::SharedObjectRef<MaskBitmapCache> m_heights;
    // Maximum heights of 2^k x 2^k pixels for the levels 1 to 7.
    Zelk::SharedObjectRef<MaskBitmapCache> m_maximum_caches[7];
    LevelFill m_level_fills[7];
    // Ambient (red) and reflective (green) factors per output pixel.
    Zelk::SharedObjectRef<ColorBitmapCache> m_output_cache;
    bool m_use_output_cache = false;
};

} // namespace PVNLib
