// Edge Detector: the edge strength |GX| + |GY| of a pair of 3 x 3 kernels (Sobel, Roberts cross or plain
// differences) whose taps lie d = "Radius" x 0.0249999 + 1e-7 sample units apart, optionally thinned by
// non-maximum suppression along the gradient, combined over the channels by "Mode", scaled by
// "Amplitude" / d, with the alpha chosen by "AlphaMode". The source is sampled directly at the taps, past its
// per-pass cache. Generation 3 reads its four lists per point (a map may drive them); 2 and 1 read them once
// per pass; 1 reads a map on "Amplitude" clamped.
#include "PVNLibComponents/ComponentFrame.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVNLib
{

namespace
{

// With the 1e-7 added wherever a step is computed, radius 1 gives 0.025, radius 0.15 gives
// 0.003750085 and radius 0 gives 1e-7, so a radius of 0 still leaves a step that can be divided
// by.
constexpr double STEP_FACTOR = 0.025 - 0.0000001;
constexpr double PI = 3.141592653589793;

// Kernels of the formulas, row by row: rows at y - d, y, y + d; columns at x - d, x, x + d.
constexpr int32_t KERNELS[3][2][3][3] = {
    {{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}, {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}}},
    {{{0, 0, 0}, {0, 4, 0}, {0, 0, -4}}, {{0, 0, 0}, {0, 0, 4}, {0, -4, 0}}},
    {{{0, 0, 0}, {0, 4, -4}, {0, 0, 0}}, {{0, 0, 0}, {0, 4, 0}, {0, -4, 0}}},
};

using Kernel = int32_t[3][3];

// The responses of a kernel pair over the cells (i, j), rows j outer and columns i inner, each term added in
// that order; a cell where both kernels are 0 is left out unless every cell counts.
template <class Value>
void kernel_responses(const Kernel& kx, const Kernel& ky, bool every_cell, Value&& value, double& sx, double& sy)
{
    sx = 0.0;
    sy = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
        {
            const int32_t wx = kx[j + 1][i + 1];
            const int32_t wy = ky[j + 1][i + 1];
            // The skip keeps the stored lattice from being read at cells that were not sampled.
            // When every cell counts, a zero weight still matters, since 0 times an infinite or
            // NaN value is NaN.
            if (!every_cell && wx == 0 && wy == 0)
                continue;
            const double v = value(i, j);
            sx += wx * v;
            sy += wy * v;
        }
}

// Unit steps in eighths of a turn, indexed by the rounded direction. The ninth entry repeats the
// first because an angle just below a full turn rounds to 8: 6.2 / (pi / 4) is about 7.89.
constexpr int32_t LATTICE[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};

} // namespace

// The generations share this code and differ only where GENERATION is tested. Initialize keeps
// what holds for a whole pass in the members, while compute_sample puts the work of one point into
// a local Sampler that it shares with suppress.
template <int GENERATION>
class EdgeDetectorEngine : public MapFrame<EdgeDetectorEngine<GENERATION>>
{
    using Frame = MapFrame<EdgeDetectorEngine<GENERATION>>;

public:
    EdgeDetectorEngine(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        // The base depends on the template parameter, so its members are reached through this-> or
        // Frame::; a bare name would not be looked up there.
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source_point = &this->input(L"Source");
            m_radius = ValueInput(this->input(L"Radius"));
            m_amplitude = ValueInput(this->input(L"Amplitude"));
            m_formula = IntegerInput(this->input(L"Formula"));
            m_mode = IntegerInput(this->input(L"Mode"));
            m_uniformity = IntegerInput(this->input(L"Uniformity"));
            m_alpha_mode = IntegerInput(this->input(L"AlphaMode"));
            m_radius.apply_default(defaults, 0.15, 1);
            m_amplitude.apply_default(defaults, 0.1, 1);
            m_source_point->set_perks(POINT_PERK_FORWARDS_KEYS | POINT_PERK_OWN_KEY);
            // The order of the items is the first index into KERNELS. Another item needs its own
            // kernel pair and a higher limit in both initialize and compute_sample.
            for (const wchar_t* item : {L"Sobel", L"Roberts", L"Gradient"})
                m_formula.point->add_string(item);
            m_formula.apply_default(defaults, 0);
            // compute_sample tests these by position: 0 works on one grey channel, 1 and 2 merge
            // the three strengths, and 3 has no branch and so leaves the channels separate.
            for (const wchar_t* item : {L"Grayscale", L"Min", L"Max", L"Channel-Wise"})
                m_mode.point->add_string(item);
            m_mode.apply_default(defaults, 0);
            // Index 0 skips the thinning, 1 compares with neighbours on the sample lattice, and 2
            // compares with neighbours placed exactly along the gradient, at the cost of more
            // source samples.
            for (const wchar_t* item : {L"None", L"Coarse", L"Fine"})
                m_uniformity.point->add_string(item);
            m_uniformity.apply_default(defaults, 1);
            for (const wchar_t* item : {L"Source", L"Average", L"Source+Edges"})
                m_alpha_mode.point->add_string(item);
            m_alpha_mode.apply_default(defaults, 0);
        });
    }
    ~EdgeDetectorEngine() override { this->prepare_destruction(); }

    // compute_sample does not limit the colours itself: the scaled strengths can pass 1.
    bool clamps_output() const override { return true; }
    Perks get_own_perks() const override
    {
        Perks perks = Frame::get_own_perks();
        perks[PERK_SIZABLE] = 1;
        return perks;
    }

    void initialize(Renderer& renderer, const SamplableComponent::SampleFlowValues& flow_values) override
    {
        Frame::initialize(renderer, flow_values);
        // With nothing changed, the step, the source map and the list values of the previous pass
        // stay in use.
        if (!this->is_changed())
            return;
        m_radius.update();
        // With a map on the radius m_step is left alone, because compute_sample then derives the
        // step at each point.
        if (m_radius.map == nullptr)
            m_step = m_radius.constant * STEP_FACTOR + 0.0000001;
        m_amplitude.update();
        if (GENERATION < 3)
        {
            // The plain lists of the older generations: each selected item read and checked in turn.
            m_source = m_source_point->get_map();
            read_checked(m_uniformity, 2, L"Unexpected edge suppression index %u in %ls '%ls'.");
            read_checked(m_formula, 2, L"Unexpected formula index %u in %ls '%ls'.");
            read_checked(m_mode, 3, L"Unexpected edge mode index %u in %ls '%ls'.");
            read_checked(m_alpha_mode, 2, L"Unexpected alpha mode index %u in %ls '%ls'.");
            return;
        }
        m_formula.update();
        m_mode.update();
        m_uniformity.update();
        m_alpha_mode.update();
        m_source = m_source_point->get_map();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const uint32_t u = m_uniformity.sample(record, context, states, key);
        if (u > 2)
            fail(u, L"Unexpected edge suppression index %u in %ls '%ls'.");
        const uint32_t f = m_formula.sample(record, context, states, key);
        // f indexes KERNELS below, so a value out of range has to throw before the kernels are
        // picked. Generation 3 depends on this test, as its initialize does not check the lists.
        if (f > 2)
            fail(f, L"Unexpected formula index %u in %ls '%ls'.");
        const uint32_t am = m_alpha_mode.sample(record, context, states, key);
        if (am > 2)
            fail(am, L"Unexpected alpha mode index %u in %ls '%ls'.");
        const uint32_t m = m_mode.sample(record, context, states, key);
        const bool grey = m == 0;

        double d = m_step;
        if (m_radius.map != nullptr)
        {
            // A negative (or NaN) radius from a map would make the step 0 or negative and the scale infinite.
            const double g = m_radius.sample(record, context, states, key, false);
            d = (g > 0.0 ? g : 0.0) * STEP_FACTOR + 0.0000001;
        }
        const double amp = m_amplitude.sample(record, context, states, key, GENERATION >= 2);

        // One sampler serves the main kernels and the coarse suppression of every channel, so a
        // lattice tap is sampled at most once per point.
        Sampler sampler{this, context, states, record.x, record.y, d, grey, {}};
        const auto& kx = KERNELS[f][0];
        const auto& ky = KERNELS[f][1];
        double alpha_sum = 0.0;
        int32_t n = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
            {
                // Only weighted taps are sampled: 8 for Sobel, 4 for Roberts and 3 for Gradient.
                // The same counts become n for the average alpha, so that division never meets 0.
                if (kx[j + 1][i + 1] == 0 && ky[j + 1][i + 1] == 0)
                    continue;
                const Cell& cell = sampler.lattice(i, j);
                if (am == 1)
                {
                    alpha_sum += cell.value[3];
                    ++n;
                }
            }
        double gx[3], gy[3];
        for (int c = 0; c < 3; ++c)
        {
            // Reads the cells without sampling, which relies on the loop above having filled each
            // cell that carries a weight.
            const auto stored = [&](int i, int j) { return sampler.cells[j + 2][i + 2].value[c]; };
            kernel_responses(kx, ky, false, stored, gx[c], gy[c]);
        }
        double out[3] = {0, 0, 0};
        const int channels = grey ? 1 : 3;
        for (int c = 0; c < channels; ++c)
        {
            double strength = Zelk::Math::abs(gx[c]) + Zelk::Math::abs(gy[c]);
            // A flat spot has no usable gradient direction, so strengths up to the double epsilon
            // skip the neighbour tests and their samples.
            if (u != 0 && strength > 2.220446049250313e-16)
                strength = suppress(record, sampler, f, c, u, strength, gx[c], gy[c]);
            out[c] = strength;
        }
        // The channels are merged after suppression, so under Min a single suppressed channel
        // turns the whole result to 0.
        if (m == 0)
            out[1] = out[2] = out[0];
        else if (m == 1)
            out[0] = out[1] = out[2] = std::min(std::min(out[2], out[1]), out[0]);
        else if (m == 2)
            out[0] = out[1] = out[2] = std::max(std::max(out[2], out[1]), out[0]);
        // Dividing by d turns a difference between taps into a slope: on an even ramp the Sobel
        // response grows in step with d, and the result stays the same for any radius. With
        // amplitude 0.1 and radius 0.15 the scale is about 0.667.
        const double scale = amp * STEP_FACTOR / d;
        record.red = out[0] * scale;
        record.green = out[1] * scale;
        record.blue = out[2] * scale;
        if (am == 1)
        {
            record.alpha = alpha_sum / n;
            return;
        }
        double source_alpha;
        // Roberts and Gradient weight the centre, so its alpha is already there. Sobel does not,
        // and needs an extra sample unless coarse suppression has read the centre on its way to a
        // neighbour.
        if (sampler.cells[2][2].sampled)
            source_alpha = sampler.cells[2][2].value[3];
        else
        {
            SampleRecord centre = fresh_sample_record(record);
            m_source->compute_sample(centre, context, states, key);
            source_alpha = centre.alpha;
        }
        if (am == 0)
            record.alpha = source_alpha;
        else
        {
            // Uses the colours already scaled above: edges of 0.3 in each channel over a source
            // alpha of 0.5 give 0.8. In generation 3 a NaN fails the comparison and ends as 0.
            const double t = (record.red + record.green + record.blue) / 3.0 + source_alpha;
            record.alpha = GENERATION >= 3 ? (t >= 0.0 ? std::min(t, 1.0) : 0.0) : t;
        }
    }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            GENERATION == 3   ? current_class_info(L"EdgeDetector3", L"Edge Detector", L"Processing", 0)
            : GENERATION == 2 ? obsolete_class_info(L"EdgeDetector2", L"Edge Detector 6.003", 0)
                              : obsolete_class_info(L"EdgeDetector", L"Edge Detector 5.008", 0);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        // Only generation 3 samples the lists at each point; the older ones read them in
        // initialize, so their lists are not declared samplable.
        const uint32_t lists = GENERATION == 3 ? uint32_t(CONNECTION_POINT_SAMPLABLE) : 0u;
        // The first string of each entry is the name the constructor passes to input(), hence
        // "AlphaMode" there and not "Alpha Channel".
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR},
             {L"Radius", L"Radius", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
             {L"Amplitude", L"Amplitude", CONNECTION_POINT_GRAYSCALE,
              CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_HDR},
             {L"Formula", L"Formula", CONNECTION_POINT_LIST, lists},
             {L"Mode", L"Mode", CONNECTION_POINT_LIST, lists},
             {L"Uniformity", L"Uniformity", CONNECTION_POINT_LIST, lists},
             {L"AlphaMode", L"Alpha Channel", CONNECTION_POINT_LIST, lists}},
            L"Source");
    }

private:
    // Holds red, green and blue multiplied by alpha, then alpha itself. The flag is needed because
    // four zeros are also a valid sample.
    struct Cell
    {
        bool sampled = false;
        double value[4] = {0, 0, 0, 0};
    };

    // The source samples of one sampling operation on the lattice (x + i d, y + j d), i and j in -2..2.
    struct Sampler
    {
        // The sampler borrows the engine, the context and the states, so it must not outlive the
        // compute_sample call that made it.
        const EdgeDetectorEngine* owner;
        SamplingContext& context;
        const MetadataStack* states;
        double x, y, d;
        bool grey;
        // A neighbour lies one step away and its kernel reaches one step further, which gives
        // -2..2 on both axes; the centre is cells[2][2].
        Cell cells[5][5];

        // Samples the source at any position and stores nothing in the cells. Multiplying by alpha
        // makes a fully transparent pixel count as black, so its hidden colour raises no edge,
        // while a change in alpha over a bright colour does.
        void read(double px, double py, double (&value)[4]) const
        {
            SampleRecord fresh;
            fresh.x = px;
            fresh.y = py;
            owner->m_source->compute_sample(fresh, context, states, reinterpret_cast<uintptr_t>(owner->m_source_point));
            if (grey)
            {
                value[0] = value[1] = value[2] = (fresh.red + fresh.green + fresh.blue) * fresh.alpha / 3.0;
            }
            else
            {
                value[0] = fresh.red * fresh.alpha;
                value[1] = fresh.green * fresh.alpha;
                value[2] = fresh.blue * fresh.alpha;
            }
            value[3] = fresh.alpha;
        }
        // Samples on first use and afterwards returns the stored cell. i and j must stay within
        // -2..2, as they index the array unchecked: (-2, 1) is cells[3][0].
        const Cell& lattice(int i, int j)
        {
            Cell& cell = cells[j + 2][i + 2];
            if (!cell.sampled)
            {
                read(x + i * d, y + j * d, cell.value);
                cell.sampled = true;
            }
            return cell;
        }
    };

    // Applies the same kernel pair one step back and one step ahead along the gradient, and
    // returns 0 if either response is stronger than this one. Equal neighbours do not suppress, so
    // a plateau survives.
    double suppress(SampleRecord& record, Sampler& sampler, uint32_t f, int c, uint32_t u, double strength, double gx,
                    double gy) const
    {
        const auto& kx = KERNELS[f][0];
        const auto& ky = KERNELS[f][1];
        const double theta = Zelk::Math::atan2(gy, gx);
        // This is theta plus half a turn, wrapped into one turn. Pointing the opposite way does no
        // harm because both sides are tested: gx = 4, gy = 0 gives phi = pi, o = 4 and the
        // neighbours (1, 0) and (-1, 0).
        const double phi = Zelk::Math::fraction((theta + PI) / (2.0 * PI)) * (2.0 * PI);
        const double z = Zelk::Math::abs(Zelk::Math::fraction(phi / (PI / 2.0)));
        // At a quarter turn the exact neighbours fall on lattice points, so the fine setting can
        // reuse the stored cells there. On a diagonal they do not: the fine neighbour is d away,
        // the lattice one d times the root of 2.
        const bool coarse = u == 1 || z < 0.00001;
        double neighbours[2];
        for (int side = 0; side < 2; ++side)
        {
            const int k = side == 0 ? -1 : 1;
            double sx = 0.0, sy = 0.0;
            if (coarse)
            {
                // phi lies in [0, 2 pi), so o lies in 0..8.
                const int32_t o = Zelk::Math::round_to_int(phi / (PI / 4.0));
                const int32_t dx = LATTICE[o][0];
                const int32_t dy = LATTICE[o][1];
                // The store's lattice points in row order, each sampled once however often it is read.
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        if (kx[j + 1][i + 1] != 0 || ky[j + 1][i + 1] != 0)
                            sampler.lattice(k * dx + i, k * dy + j);
                const auto stored = [&](int i, int j) {
                    return sampler.cells[k * dy + j + 2][k * dx + i + 2].value[c];
                };
                kernel_responses(kx, ky, false, stored, sx, sy);
            }
            else
            {
                // Only the centre of the kernel moves along the gradient; its 3 x 3 taps stay
                // parallel to the axes. These samples are not kept, so each channel costs 18 more
                // reads.
                double cs, sn;
                Zelk::Math::sin_cos(phi, sn, cs);
                double values[3][3];
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                    {
                        double value[4];
                        sampler.read(sampler.x + sampler.d * (k * cs + i), sampler.y + sampler.d * (k * sn + j), value);
                        values[j + 1][i + 1] = value[c];
                    }
                const auto read = [&](int i, int j) { return values[j + 1][i + 1]; };
                kernel_responses(kx, ky, true, read, sx, sy);
            }
            neighbours[side] = Zelk::Math::abs(sx) + Zelk::Math::abs(sy);
        }
        if (neighbours[0] > strength || neighbours[1] > strength)
        {
            // The number records both outcome and channel: 1 to 3 for a suppressed channel, 4 to 6
            // for one that was kept.
            this->merge_choice(record, static_cast<uint32_t>(c + 1));
            return 0.0;
        }
        this->merge_choice(record, static_cast<uint32_t>(c + 4));
        return strength;
    }

    void read_checked(IntegerInput& list, uint32_t maximum, const wchar_t* message) const
    {
        list.value = list.point->get_unsigned_value();
        if (list.value > maximum)
            fail(list.value, message);
    }
    // Each message must take the value, the class name and the component name in that order, as
    // %u, %ls and %ls.
    [[noreturn]] void fail(uint32_t value, const wchar_t* message) const
    {
        throw Zelk::StateError(Zelk::Strings::format(message, value, get_class_info_static().get_class_name().c_str(),
                                                     this->get_name().c_str()));
    }

    ConnectionPoint* m_source_point = nullptr;
    // Set by initialize and used for every tap, so initialize has to run before compute_sample.
    Map* m_source = nullptr;
    ValueInput m_radius;
    double m_step = 0.0;
    ValueInput m_amplitude;
    IntegerInput m_formula;
    IntegerInput m_mode;
    IntegerInput m_uniformity;
    IntegerInput m_alpha_mode;
};

// The three final classes add only a name and the inherited constructors; the unnumbered one is
// generation 1.
class EdgeDetector final : public EdgeDetectorEngine<1>
{
public:
    using EdgeDetectorEngine::EdgeDetectorEngine;
};

class EdgeDetector2 final : public EdgeDetectorEngine<2>
{
public:
    using EdgeDetectorEngine::EdgeDetectorEngine;
};

class EdgeDetector3 final : public EdgeDetectorEngine<3>
{
public:
    using EdgeDetectorEngine::EdgeDetectorEngine;
};

PVN_REGISTER_COMPONENT(EdgeDetector)
PVN_REGISTER_COMPONENT(EdgeDetector2)
PVN_REGISTER_COMPONENT(EdgeDetector3)

} // namespace PVNLib
