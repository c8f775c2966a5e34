// The two noise sources of scripts: improved gradient noise with a seeded permutation, a fixed rotation of
// the sampling space and an optional seamless blend over a rectangle; and white noise, a hash of the
// rotated, finely quantised point.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace PVNLib
{

using SeamlessRegion = std::pair<double, double>;

// A unit quaternion (x, y, z, w) turning the sampling space of the generators.
struct NoiseRotation
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    // The rotation taking (1, 1, 1) onto the z axis: axis (1, -1, 0)/sqrt(2), angle arccos(1/sqrt(3)).
    static NoiseRotation fixed();
    void apply(double& px, double& py, double& pz) const;
};

class LuaNoise : public virtual Zelk::Features::NonCopyable
{
public:
    LuaNoise();

    // Seamless state 0 keeps the given flag, 1 forces it on, 2 off; another value throws StateError.
    void init(int32_t base_seed, bool seamless, double region_width, double region_height, int32_t script_seed,
              int32_t seamless_state, const std::optional<SeamlessRegion>& own_region);
    // ArgumentError for a width or height not above 0.
    void set_region(double width, double height);
    void set_script_seed(int32_t seed);
    void set_seamless(bool seamless);

    int32_t get_script_seed() const { return m_script_seed; }
    int32_t get_seamless_state() const { return m_seamless_state; }
    std::optional<SeamlessRegion> get_own_region() const;
    bool is_seamless() const { return m_seamless != 0; }

    // About 0..1.
    double value(int32_t offset, double x, double y, double z, double cell) const;
    // The raw gradient noise, about -1..1.
    double gradient_noise(int32_t offset, double x, double y, double z, double cell) const;

private:
    void rebuild();

    int32_t m_base_seed = 0;
    int32_t m_script_seed = 0;
    int32_t m_permutation[512] = {};
    int32_t m_gradient_index[512] = {};
    // Unset until the tables are first built.
    NoiseRotation m_rotation;
    double m_region_width;
    double m_region_height;
    int32_t m_seamless = 1;
    int32_t m_seamless_state = 0;
    bool m_own_region = false;
};

class LuaUniformNoise : public virtual Zelk::Features::NonCopyable
{
public:
    void init(int32_t base_seed, int32_t script_seed)
    {
        m_base_seed = base_seed;
        m_script_seed = script_seed;
    }
    void set_script_seed(int32_t seed) { m_script_seed = seed; }
    int32_t get_script_seed() const { return m_script_seed; }

    // In 0..1.
    double value(double x, double y, double z) const;

private:
    int32_t m_base_seed = 0;
    int32_t m_script_seed = 0;
    NoiseRotation m_rotation = NoiseRotation::fixed();
};

} // namespace PVNLib
