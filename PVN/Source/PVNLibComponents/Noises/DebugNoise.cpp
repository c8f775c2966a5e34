// The debug noise: a self-contained fractal gradient noise painting the Noise colour over the Background with
// the noise value as opacity. It is kept apart from the shared noise engine on purpose: its permutation, its
// random rotations, its interpolation order and its seamless blends differ from the engine's in the last bit,
// and it serves as an independent reference to compare the engine against.
#include "PVNLibComponents/Noises/BasicNoise.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <array>
#include <cmath>

namespace PVNLib
{

// The octave count check names the place its report has always named, so that reports stay comparable.
constexpr const char* OCTAVES_CHECK_SOURCE = "PVN/Source/PVNLibComponents/DebugNoise";
constexpr unsigned OCTAVES_CHECK_LINE = 204;

// The work is split in two. The initialize method turns the inputs into tables that do not depend
// on the point: one permutation, one matrix per octave, the seamless bands and, for a constant
// roughness, the octave weights. The compute_sample method only reads those tables, so whatever
// varies from point to point, such as a mapped roughness, has to live in its locals.
class DebugNoise final : public MapFrame<DebugNoise>
{
public:
    // Sizes the octave and weight arrays. Details at 1 gives 1 * 10 + 1 = 11 octaves, exactly this
    // many, so widening the range of Details means raising this too.
    static constexpr uint32_t OCTAVES_COUNT = 11;

    DebugNoise(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_background_input = ColorInput(input(L"Background"));
            m_noise_input = ColorInput(input(L"Noise"));
            m_roughness_input = ValueInput(input(L"Roughness"));
            // The default passed here is the member's initialiser, 1.0. After initialize the same
            // member holds ten times the input value, so it is only the default at this point.
            input(L"Details").apply_default_real_value(defaults, m_details);
            ConnectionPoint& scale = input(L"Scale");
            scale.set_real_ui_range(0.0, 3.0);
            scale.apply_default_real_value(defaults, 2.5);
            input(L"Stretch").apply_default_real_value(defaults, 0.0);
            input(L"Angle").apply_default_real_value(defaults, 0.0);
            input(L"Variation").apply_default_unsigned_value(defaults, 1);
            ConnectionPoint& profile = input(L"OctaveCurve");
            for (const wchar_t* preset : {L"Camouflage", L"Electricity", L"Ghost", L"Organic"})
                profile.add_string(preset);
            profile.apply_default_unsigned_value(defaults, 0);
        });
    }
    ~DebugNoise() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"DebugNoise", L"Noise", L"Debug", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }

    // The first name of each entry is the key that the constructor and initialize pass to input(),
    // so the two must change together. Roughness alone is marked samplable, which matches
    // compute_sample: it is the one number read per point, while the others are read once in
    // initialize.
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_noise_inputs(
            {
                {L"Noise", L"Noise", CONNECTION_POINT_COLOR, 0},
                {L"Background", L"Background", CONNECTION_POINT_COLOR, 0},
                {L"Roughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Scale", L"Scale", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Stretch", L"Stretch", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Angle", L"Angle", CONNECTION_POINT_ANGLE, 0},
                {L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0},
                {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0},
                {L"OctaveCurve", L"Octave Curve", CONNECTION_POINT_CURVE, 0},
            },
            false);
    }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_SIZABLE] = 1;
        perks[PERK_RANDOMIZABLE] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    // Rebuilds all derived state, and the order matters: the octave count is checked before
    // anything indexes an array with it, and the permutation and then the rotations draw from one
    // random state. When nothing has changed, the tables of the previous call stay in use.
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapFrame::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_roughness_input.update();
        m_noise_input.update();
        m_background_input.update();
        m_octave_curve = input(L"OctaveCurve").get_curve();
        // Maps Scale exponentially onto a frequency, with larger inputs giving coarser noise.
        // Scale 0 gives e = 1 and a frequency of 300, 1.5 gives e = 0 and about 27.5, and 3 gives
        // e = -1 and 0.2.
        const double s100 = input(L"Scale").get_real_value() * 100.0;
        const double e = 2.0 * (s100 / -300.0 + 1.0) - 1.0;
        m_scale = (Zelk::Math::pow(10.0, e) - 0.1) / 9.9 * 299.8 + 0.2;
        // The same kind of exponential curve, from 1 at Stretch 0 through about 0.09 at 0.5 down
        // to 0 at 1. It multiplies only the x frequency, so features grow longer along that axis.
        m_stretch = (Zelk::Math::pow(10.0, (1.0 - input(L"Stretch").get_real_value()) * 2.0 - 1.0) - 0.1) / 9.9;
        m_details = input(L"Details").get_real_value() * 10.0;
        // Splits the octave count into a whole part and a remainder that fades in one more octave.
        // Details 0.35 gives 4.5, so n is 4, the remainder 0.5 and the count 5. A remainder below
        // 1e-6 adds no octave.
        const int32_t n = Zelk::Math::truncate_to_int(m_details + 1.0);
        m_octaves_count = static_cast<uint32_t>(n);
        m_fractional_octave = (m_details + 1.0) - static_cast<double>(n);
        if (m_fractional_octave >= 1e-6)
            m_octaves_count = static_cast<uint32_t>(n) + 1u;
        // Must stay ahead of the weights and the octave loop, which write to arrays of
        // OCTAVES_COUNT entries. A negative n below -1 also ends here, because it becomes a huge
        // unsigned count.
        if (!(m_octaves_count <= OCTAVES_COUNT))
            Zelk::Helpers::raise_check_failed("m_octaves_count <= OCTAVES_COUNT", L"invalid octaves count",
                                              "initialize", OCTAVES_CHECK_SOURCE, OCTAVES_CHECK_LINE);
        // With a map connected the weights differ per point, so compute_sample works them out
        // instead.
        if (m_roughness_input.map == nullptr)
            compute_weights(m_roughness_input.constant, m_weights, m_active_octaves_count, m_normaliser);
        m_angle = input(L"Angle").get_real_value();
        m_seed = input(L"Variation").get_unsigned_value();
        // The state advances with every draw below. Adding, removing or reordering draws changes
        // the pattern for every seed.
        uint32_t state = m_seed ^ static_cast<uint32_t>(get_last_settings().variation);
        for (int32_t i = 0; i < 256; ++i)
            m_permutation[i] = i;
        // Swapping keeps each value from 0 to 255 present exactly once, whatever the random
        // numbers are.
        for (int32_t i = 0; i < 256; ++i)
            std::swap(m_permutation[i], m_permutation[Zelk::Math::next_random_int(state) & 255u]);
        // The second copy lets octave_noise add offsets without masking again. The largest index
        // it forms is 255 + 255 + 1 = 511, the last entry.
        for (int32_t i = 0; i < 256; ++i)
            m_permutation[i + 256] = m_permutation[i];
        const double theta = m_angle * 3.141592653589793 / 180.0;
        double s = 0.0;
        double c = 1.0;
        Zelk::Math::sin_cos(theta, s, c);
        m_frequency_x = m_stretch * m_scale;
        m_frequency_y = m_scale;
        // The rows of the image rotation, each scaled by its own frequency: p measures along the
        // angle, where the stretch applies, and q across it.
        const double p[2] = {m_frequency_x * c, m_frequency_x * s};
        const double q[2] = {-m_frequency_y * s, m_frequency_y * c};
        m_seamless = get_last_settings().seamless;
        for (uint32_t i = 0; i < m_octaves_count; ++i)
        {
            const double f = Zelk::Math::power_unsigned(i, 1.8958316349841604);
            double r0, r1, r2, t0, t1, t2;
            // Draws a random 3D rotation and repeats until its first row has no negative
            // component. Each attempt consumes three random numbers, so the number of retries also
            // affects the rotations of later octaves.
            do
            {
                const double a1 = 6.283185307179586 * Zelk::Math::next_random(state);
                const double a2 = 6.283185307179586 * Zelk::Math::next_random(state);
                const double t = Zelk::Math::next_random(state);
                const double c1 = Zelk::Math::cos(a1), s1 = Zelk::Math::sin(a1);
                const double c2 = Zelk::Math::cos(a2), s2 = Zelk::Math::sin(a2);
                // These are the first two rows of a half turn about the unit vector (sqrt(t) * c2,
                // sqrt(t) * s2, sqrt(1 - t)): a, b, e0 and b, d, e1. The turn by a1 then mixes
                // them into r and t, which stay perpendicular and of unit length.
                const double a = 2.0 * t * c2 * c2 - 1.0;
                const double b = 2.0 * t * c2 * s2;
                const double d = 2.0 * t * s2 * s2 - 1.0;
                const double root = 2.0 * Zelk::Math::sqrt(t) * Zelk::Math::sqrt(1.0 - t);
                const double e0 = root * c2;
                const double e1 = root * s2;
                r0 = c1 * a - s1 * b;
                r1 = c1 * b - s1 * d;
                r2 = c1 * e0 - s1 * e1;
                t0 = s1 * a + c1 * b;
                t1 = s1 * b + c1 * d;
                t2 = s1 * e0 + c1 * e1;
            } while (r0 < 0.0 || r1 < 0.0 || r2 < 0.0);
            Octave& octave = m_octaves[i];
            const double rows[3][2] = {{r0, t0}, {r1, t1}, {r2, t2}};
            for (int k = 0; k < 3; ++k)
            {
                // Joins the image transform and the 3D rotation, so one product takes an image
                // point to lattice coordinates. The image becomes a tilted plane through the 3D
                // lattice, with the spacing set by the frequencies and f.
                octave.matrix[k][0] = (rows[k][0] * p[0] + rows[k][1] * q[0]) * f;
                octave.matrix[k][1] = (rows[k][0] * p[1] + rows[k][1] * q[1]) * f;
            }
            if (m_seamless)
            {
                // The length of three lattice cells along each noise axis. The bands pass from one
                // length to the other with the angle: at 0 degrees band_x is bx and band_y is by,
                // at 90 degrees they trade places.
                const double bx = 3.0 / (f * m_frequency_x);
                const double by = 3.0 / (f * m_frequency_y);
                const double band_x = (1.0 - Zelk::Math::abs(c)) * (by - bx) + bx;
                const double band_y = (1.0 - Zelk::Math::abs(s)) * (by - bx) + bx;
                octave.band[0] = side_band(band_x, get_seamless_region_x());
                octave.band[1] = side_band(band_y, get_seamless_region_y());
                octave.inverse[0] = 1.0 / octave.band[0];
                octave.inverse[1] = 1.0 / octave.band[1];
            }
        }
    }

    // Samples the inputs, sums the active octaves, each passed through the octave curve, and uses
    // the result as the opacity of the noise colour over the background.
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const std::array<double, OCTAVES_COUNT>* weights = &m_weights;
        uint32_t active = m_active_octaves_count;
        double normaliser = m_normaliser;
        std::array<double, OCTAVES_COUNT> own_weights;
        if (m_roughness_input.map != nullptr)
        {
            // Starts from a full copy because compute_weights leaves the entries past the active
            // count unwritten, yet may still scale the last one.
            own_weights = m_weights;
            compute_weights(m_roughness_input.sample(record, context, states, key, false), own_weights, active,
                            normaliser);
            weights = &own_weights;
        }
        m_noise_input.sample(record, context, states, key, false);
        // Both inputs return their colour in the record, so the first must be copied out before
        // the second is sampled.
        const double noise[4] = {record.red, record.green, record.blue, record.alpha};
        m_background_input.sample(record, context, states, key, false);
        const double background[4] = {record.red, record.green, record.blue, record.alpha};
        double px = record.x;
        double py = record.y;
        wrap_point(px, py);
        const double w = get_seamless_region_x();
        const double h = get_seamless_region_y();
        double sum = 0.0;
        for (uint32_t i = 0; i < active; ++i)
        {
            double d = octave_noise(i, px, py);
            if (m_seamless)
            {
                const Octave& o = m_octaves[i];
                // Near the low edges, the octave is blended with its own value one region further
                // on. At px = 0 the result is wholly the value at px + w, and at the band's end it
                // is wholly the local one, so the opposite edges meet. Halfway through the band,
                // fade(0.5) = 0.5 mixes them equally.
                const bool inside_x = !(px > o.band[0]);
                const bool inside_y = !(py > o.band[1]);
                if (!inside_x && inside_y)
                {
                    const double other = octave_noise(i, px, py + h);
                    d = other + (d - other) * fade(py * o.inverse[1]);
                }
                else if (inside_x && !inside_y)
                {
                    const double other = octave_noise(i, px + w, py);
                    d = other + (d - other) * fade(px * o.inverse[0]);
                }
                else if (inside_x && inside_y)
                {
                    // In the corner both edges apply, so four values are needed: blended in x for
                    // the far row and the near row, then in y between the two.
                    const double wx = fade(px * o.inverse[0]);
                    const double a = octave_noise(i, px + w, py + h);
                    const double b = octave_noise(i, px, py + h);
                    const double ab = a + (b - a) * wx;
                    const double c = octave_noise(i, px + w, py);
                    const double cd = c + (d - c) * wx;
                    d = ab + (cd - ab) * fade(py * o.inverse[1]);
                }
            }
            // The curve works on 0 to 1, so the octave is moved there from -1 to 1 and back again
            // before weighting.
            const double t = (d + 1.0) * 0.5;
            const double y = sample_curve_input(record, context, states, key, m_octave_curve, t);
            sum += (2.0 * y - 1.0) * (*weights)[i];
        }
        // Maps a normalised sum of -1.731628995 to 0, 0 to 0.5 and +1.731628995 to 1; anything
        // beyond is clamped.
        const double v = clamp_unit((sum * normaliser + 1.731628995) * 0.28874545381471856);
        composite_noise(record, noise, background, v, true);
    }

private:
    // What one octave needs per point. The bands and their inverses are filled only in seamless
    // mode, the only mode that reads them. The matrix has a row per lattice axis and a column per
    // image axis.
    struct Octave
    {
        double band[2] = {0.0, 0.0};
        double inverse[2] = {0.0, 0.0};
        double matrix[3][2] = {};
    };

    // The smaller of the band and the region's side; a band that is not a number (a zero frequency) takes
    // the side.
    static double side_band(double band, double side) { return band < side ? band : side; }

    // The quintic 6t^5 - 15t^4 + 10t^3, whose first and second derivatives vanish at 0 and 1, so
    // neighbouring cells and blend bands join smoothly. The clamp holds the weight at its end
    // value outside that range.
    static double fade(double t)
    {
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
    }

    // Picks a gradient from the low four bits of the hash and returns its dot product with the
    // offset. Bit 0 negates the first term and bit 1 the second: 14 selects y and x and negates x,
    // giving y - x.
    static double grad(int32_t hash, double x, double y, double z)
    {
        const int32_t h = hash & 15;
        const double a = h < 8 ? x : y;
        const double b = h < 4 ? y : (h == 12 || h == 14 ? x : z);
        return ((h & 1) == 0 ? a : -a) + ((h & 2) == 0 ? b : -b);
    }

    // Leaves the fraction in t and returns the cell, wrapped to 0 to 255. Truncation goes toward
    // zero, so negatives need the step down: -1.25 becomes cell -2 with fraction 0.75. The
    // unsigned wraparound is harmless, as 256 divides 2^32. Adding the octave shifts each one to
    // other cells of the shared permutation.
    static uint32_t lattice(double& t, uint32_t octave)
    {
        uint32_t cell = static_cast<uint32_t>(static_cast<uint64_t>(Zelk::Math::split_to_int64(t)));
        if (t < 0.0)
        {
            t += 1.0;
            cell -= 1u;
        }
        return (cell + 20000u + octave) & 255u;
    }

    double octave_noise(uint32_t i, double x, double y) const
    {
        const Octave& o = m_octaves[i];
        double fx = o.matrix[0][0] * x + o.matrix[0][1] * y;
        double fy = o.matrix[1][0] * x + o.matrix[1][1] * y;
        double fz = o.matrix[2][0] * x + o.matrix[2][1] * y;
        // These calls also reduce fx, fy and fz to fractions, so they must come before the fades
        // and gradients.
        const int32_t X = static_cast<int32_t>(lattice(fx, i));
        const int32_t Y = static_cast<int32_t>(lattice(fy, i));
        const int32_t Z = static_cast<int32_t>(lattice(fz, i));
        const int32_t* perm = m_permutation.data();
        // Hashes the eight cell corners by chained lookups. In the two-letter names the first
        // letter is the x side and the second the y side; adding 1 to the final index moves to the
        // far z side.
        const int32_t ha = perm[X] + Y;
        const int32_t aa = perm[ha] + Z;
        const int32_t ab = perm[ha + 1] + Z;
        const int32_t hb = perm[X + 1] + Y;
        const int32_t ba = perm[hb] + Z;
        const int32_t bb = perm[hb + 1] + Z;
        const double u = fade(fx);
        const double v = fade(fy);
        const double w = fade(fz);
        const auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
        const double x1 = lerp(u, grad(perm[aa], fx, fy, fz), grad(perm[ba], fx - 1, fy, fz));
        const double x2 = lerp(u, grad(perm[ab], fx, fy - 1, fz), grad(perm[bb], fx - 1, fy - 1, fz));
        const double x3 = lerp(u, grad(perm[aa + 1], fx, fy, fz - 1), grad(perm[ba + 1], fx - 1, fy, fz - 1));
        const double x4 = lerp(u, grad(perm[ab + 1], fx, fy - 1, fz - 1), grad(perm[bb + 1], fx - 1, fy - 1, fz - 1));
        return lerp(w, lerp(v, x1, x2), lerp(v, x3, x4)) * 1.3333333333333333;
    }

    // Gives octave i the weight x^(i + 1) and a factor that evens out the total. It writes only to
    // its arguments, so it serves both the members and the locals of compute_sample.
    void compute_weights(double roughness, std::array<double, OCTAVES_COUNT>& weights, uint32_t& active,
                         double& normaliser) const
    {
        // Keeps x at 1e-7 or more for a roughness from 0 up. At 0 the first octave therefore just
        // passes the test below and the normaliser restores it to full strength.
        const double x = roughness * 0.9999998000000001 + 1e-7;
        active = m_octaves_count;
        double w = x;
        for (uint32_t i = 0; i < m_octaves_count; ++i)
        {
            // Drops octaves too faint to matter. With roughness 0.05 and 11 octaves, x^5 is about
            // 3.1e-7 and is kept, x^6 is about 1.6e-8 and stops the loop with 5 active.
            if (w < 1e-7)
            {
                active = i;
                break;
            }
            weights[i] = w;
            w *= x;
        }
        // Scales the last octave by the remainder, so that raising Details brings it in gradually
        // rather than at once.
        if (m_octaves_count > 0 && m_fractional_octave >= 1e-6)
            weights[m_octaves_count - 1] *= m_fractional_octave;
        double sum = 0.0;
        for (uint32_t i = 0; i < active; ++i)
            sum += weights[i] * weights[i];
        // Dividing by the root of the summed squares keeps the contrast similar whatever the
        // roughness and octave count. Weights 0.5 and 0.25 give 1 / sqrt(0.3125), about 1.79.
        normaliser = 1.0 / Zelk::Math::sqrt(sum);
    }

    ColorInput m_background_input;
    ColorInput m_noise_input;
    double m_details = 1.0;
    ValueInput m_roughness_input;
    double m_scale = 0.0;
    double m_stretch = 0.0;
    double m_frequency_x = 0.0;
    double m_frequency_y = 0.0;
    double m_angle = 0.0;
    uint32_t m_seed = 0;
    std::array<int32_t, 512> m_permutation{};
    std::array<Octave, OCTAVES_COUNT> m_octaves{};
    // Used for a constant roughness only, and meaningful only below m_active_octaves_count; later
    // entries may be left from earlier settings.
    std::array<double, OCTAVES_COUNT> m_weights{};
    // Fetched from the input in initialize; this class does not free it.
    Curve* m_octave_curve = nullptr;
    uint32_t m_octaves_count = 0;
    uint32_t m_active_octaves_count = 0;
    double m_fractional_octave = 0.0;
    double m_normaliser = 0.0;
    bool m_seamless = false;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(DebugNoise)
