// The noise engine that the noise components share: improved gradient noise (Perlin 2002, three dimensions,
// over a seeded permutation) summed over up to eleven rotated octaves, with seamless blending bands, and
// cellular (feature-point) noise with five distance measures and an exact seamless cell search. It holds no
// component: the noise maps, curves and gradients fill its parameters in their initialisation, prepare the
// octave tables, and then only read it while rendering, so every thread may sample at once.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace PVNLib
{

// One kept neighbour of the cellular search: its distance and its feature point in cell units.
struct distance_array_item
{
    double distance = 0.0;
    double x = 0.0;
    double y = 0.0;
};

class BasicNoiseImplementation : public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr uint32_t OCTAVES_COUNT = 11;
    // Octave i runs at this factor to the power i.
    static constexpr double OCTAVE_FACTOR = 1.8958316349841604;

    struct GradientOctave
    {
        double weight = 0.0;
        double band_start_x = 0.0;
        double band_start_y = 0.0;
        double band_inverse_x = 0.0;
        double band_inverse_y = 0.0;
        // Rows u, v, w: coefficient of x, coefficient of y.
        double matrix[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    };

    struct GradientOctaveTable
    {
        GradientOctave octaves[OCTAVES_COUNT];
        uint32_t active_count = 0;
        double normaliser = 0.0;
    };

    // Room for a copy of a table, made only when asked for: a table is large, and most samples read the
    // pass's own, so that a sample with constant weights does not clear one on the stack.
    class GradientOctaveTableCopy
    {
    public:
        GradientOctaveTable& make(const GradientOctaveTable& table)
        {
            return *::new (static_cast<void*>(m_storage)) GradientOctaveTable(table);
        }

    private:
        static_assert(std::is_trivially_destructible_v<GradientOctaveTable>);
        alignas(GradientOctaveTable) unsigned char m_storage[sizeof(GradientOctaveTable)];
    };

    struct CellularOctave
    {
        uint32_t cell_seed = 0;
        double weight = 0.0;
        double frequency_x = 0.0;
        double frequency_y = 0.0;
        // The seamless region measured in cells (written only for seamless preparation).
        int32_t whole_cells_x = 0;
        int32_t whole_cells_y = 0;
        bool narrow_x = false;
        double one_minus_fraction_x = 1.0;
        bool narrow_y = false;
        double one_minus_fraction_y = 1.0;
        double fraction_x = 0.0;
        double fraction_y = 0.0;
    };

    struct CellularOctaveTable
    {
        CellularOctave octaves[OCTAVES_COUNT];
        uint32_t active_count = 0;
        double normaliser = 0.0;
        double linear_normaliser = 0.0;
        // Feature point of each octave of the last sample (filled by the octave sum of the caller).
        double feature_points[OCTAVES_COUNT][2] = {};
    };

    using Formula = distance_array_item (*)(const distance_array_item (&items)[4]);

    BasicNoiseImplementation() = default;

    // 0 Euclidean, 1 Manhattan, 2 squared Euclidean, 3 Chebyshev, 4 power sum. ArgumentError "Attempt to set
    // unsupported distance type." for -1, StateError "Unexpected distance type %i." for anything else outside
    // 0..4; the engine is then unchanged.
    void set_distance_type(int32_t type);

    // Details (0 to 1) into m_details, the octave count and the fraction of the last octave. False when the
    // count passes OCTAVES_COUNT (the caller reports it), as it does for a NaN.
    bool set_details(double details);

    // Permutation, selectors and, per octave, the rotated matrix (base matrix a00, a10, a01, a11 mapping
    // (x, y) to x' = a00 x + a10 y, y' = a01 x + a11 y) and, when seamless, the blending band.
    void prepare_gradient_octaves(double a00, double a10, double a01, double a11, double p, double q);
    // Weights, active count and normaliser of the table for a roughness (0 to 1).
    void compute_octave_weights(GradientOctaveTable& table, double roughness) const;

    // One octave at (x, y), not blended; lattice offset n shifts the lattice on all three axes.
    double gradient_noise(const GradientOctave& octave, uint32_t n, double x, double y) const;
    // The octave blended so that the seamless region tiles (plain when seamless is off).
    double seamless_gradient_noise(const GradientOctave& octave, uint32_t n, double x, double y) const;
    // The octave at (x, 0) blended in x only, and at (0, y) blended in y only.
    double seamless_gradient_noise_x(const GradientOctave& octave, uint32_t n, double x) const;
    double seamless_gradient_noise_y(const GradientOctave& octave, uint32_t n, double y) const;

    void prepare_cellular_octaves();
    void compute_cellular_octave_weights(CellularOctaveTable& table, double roughness) const;
    // The formula of the nearest feature points of one octave at (x, y), offset and scaled, with the chosen
    // feature point in sample coordinates.
    distance_array_item evaluate_cellular(const CellularOctave& octave, bool seamless, double x, double y) const;

    static distance_array_item formula_f1(const distance_array_item (&items)[4]);
    static distance_array_item formula_f2(const distance_array_item (&items)[4]);
    static distance_array_item formula_f3(const distance_array_item (&items)[4]);
    static distance_array_item formula_f4(const distance_array_item (&items)[4]);
    static distance_array_item formula_average_f1_f2(const distance_array_item (&items)[4]);
    static distance_array_item formula_average_f1_f2_f3(const distance_array_item (&items)[4]);
    static distance_array_item formula_average_f1_f2_f3_f4(const distance_array_item (&items)[4]);
    static distance_array_item formula_f2_f1(const distance_array_item (&items)[4]);
    static distance_array_item formula_f3_f2(const distance_array_item (&items)[4]);
    static distance_array_item formula_2f3_minus_f2_minus_f1(const distance_array_item (&items)[4]);

    const std::vector<int32_t>& get_permutation() const { return m_permutation; }

    int32_t m_distance_type = -1;
    Formula m_formula = nullptr;
    double m_details = 1.0;
    double m_scale = 0.0;
    double m_stretch = 0.0;
    double m_frequency_x = 0.0;
    double m_frequency_y = 0.0;
    double m_angle = 0.0;
    int32_t m_seed = 0;
    GradientOctaveTable m_gradient_octaves;
    double m_seamless_width = std::numeric_limits<double>::quiet_NaN();
    double m_seamless_height = std::numeric_limits<double>::quiet_NaN();
    uint32_t m_octaves_count = 0;
    double m_fractional_octave = 0.0;
    uint32_t m_distances_count = 1;
    bool m_take_square_roots = true;
    CellularOctaveTable m_cellular_octaves;
    double m_output_offset = 0.0;
    double m_output_scale = 0.0;
    bool m_ascending_output = false;
    bool m_seamless = true;
    double m_exponent = 1.0;
    bool m_flat = false;

private:
    template <class Table>
    void weigh_octaves(Table& table, double roughness) const;
    template <int Measure, bool Seamless>
    void search(const CellularOctave& octave, double px, double py, distance_array_item (&items)[4]) const;
    template <int Measure>
    void evaluate_cell(const CellularOctave& octave, int64_t cx, int64_t cy, int32_t cz, double px, double py,
                       distance_array_item (&items)[4]) const;
    template <int Measure>
    void evaluate_seamless_cell(const CellularOctave& octave, int64_t cx, int64_t cy, int32_t cz, double px, double py,
                                distance_array_item (&items)[4]) const;

    std::vector<int32_t> m_permutation;
    std::vector<int32_t> m_gradient_selectors;
};

// The factor k > 0 with ln(1 + (b - a) k) / k = 1 - a: apply_log_scale with threshold a then maps b to 1.
double solve_log_scale(double a, double b);
// Magnitudes up to t pass; above t they continue with slope 1 and flatten logarithmically. Keeps the sign.
double apply_log_scale(double v, double t, double k);

} // namespace PVNLib
