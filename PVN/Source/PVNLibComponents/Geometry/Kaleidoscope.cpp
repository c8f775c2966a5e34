// The kaleidoscopes: the plane cut into cells (RepeatH by RepeatV per unit), each point folded by mirror lines
// into one tile of a shape (square, two triangles, three rhombs, hexagon), and the Source read at the folded
// point inside the window of side ShapeSize at (OffsetH, OffsetV). Every tile has a 32-bit key (cell and mirror
// position, wrapping products) that goes into the checksum, so that what comes after can vary per tile.
// Three generations share the folds bit for bit:
//   1, 2: repeats and mode read once per pass; the first reads its Source clamped, the second unclamped;
//   3:    repeats and mode read per point (maps may drive them), at the unwrapped point.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

namespace
{

constexpr uint32_t P1 = 702395077u;
constexpr uint32_t P2 = 915488749u;
constexpr uint32_t MODE_COUNT = 7;

constexpr double C = 0.8660254037844386;
constexpr double D = 0.0669872981077807;
constexpr double H = 0.4330127018922193;
constexpr double T1 = 0.3080127018922193;
constexpr double T2 = 0.5580127018922193;
constexpr double L1 = 0.09150635094610965;
constexpr double L2 = 0.34150635094610965;
// The squared length of (0.25, H) as the doubles give it: one unit in the last place below 0.25.
constexpr double N = 0.24999999999999997;

// The settings of one fold: the window and the cell counts; the wrap counts hold only when seamless.
struct FoldFrame
{
    double shape_size;
    double offset_h;
    double offset_v;
    uint32_t repeat_h;
    uint32_t repeat_v;
    bool seamless;
    uint32_t wrap_h;
    uint32_t wrap_v;
};

double fold(double t)
{
    return t > 0.5 ? 1.0 - t : t;
}
double clamp01(double z)
{
    return z >= 0.0 ? (z >= 1.0 ? 1.0 : z) : 0.0;
}
uint32_t flag(bool condition)
{
    return condition ? 1u : 0u;
}

// The cell of a coordinate: floor(r * v) as a 32-bit word (any double has one; beyond the 32-bit range the
// cell keys are arbitrary but defined), and the fraction in (0, 1].
void split_cell(double scaled, uint32_t& cell, double& fraction)
{
    cell = static_cast<uint32_t>(Zelk::Math::floor_to_int(scaled));
    fraction = Zelk::Math::positive_fraction(scaled);
}

void wrap_cells(const FoldFrame& frame, uint32_t& cx, uint32_t& cy)
{
    if (!frame.seamless)
        return;
    if (cx >= frame.wrap_h)
        cx -= frame.wrap_h;
    if (cy >= frame.wrap_v)
        cy -= frame.wrap_v;
}

// Moves the point into the central cell of the rhombic lattice of modes 4 and 6 (mode 6 skips the tests of X
// against 0.5) and marks the cell.
void centre_rhomb(double& X, double& Y, uint32_t& cx, uint32_t& cy, bool test_half)
{
    const double s = 0.25 * X + H * Y;
    if (s <= 0.125)
    {
        X += H;
        Y += 0.75;
    }
    else if (0.25 * X - H * Y > 0.125)
    {
        X += -H;
        Y += 0.75;
        cx += 2;
    }
    else if ((!test_half || X <= 0.5) && H * Y - 0.25 * X > T1)
    {
        X += H;
        Y += -0.75;
        cy += 2;
    }
    else if ((!test_half || X > 0.5) && s > T2)
    {
        X += -H;
        Y += -0.75;
        cx += 2;
        cy += 2;
    }
    else
    {
        cx |= 1;
        cy |= 1;
    }
}

// The mirror fold of modes 4 to 6 on (X, Y): t is X folded about 0.5 (code `folded` when it was past it, else
// 1), then reflected across one of two lines when past it: the first adds 1 (hexagon 6), the second adds 2
// (hexagon: sets the bits 12). Returns the code.
uint32_t fold_rhomb(double X, double& t, double& Y, uint32_t folded, bool hexagon)
{
    const bool f = X > 0.5;
    t = f ? 1.0 - X : X;
    uint32_t c = f ? folded : 1u;
    const double e1 = H * Y - 0.25 * t;
    if (e1 < L1)
    {
        const double k = (e1 - L1) * (-2.0) / N;
        t = t - 0.25 * k;
        Y = Y + H * k;
        c += hexagon ? 6u : 1u;
        return c;
    }
    const double e2 = H * Y + 0.25 * t;
    if (e2 > L2)
    {
        const double k = (e2 - L2) * (-2.0) / N;
        t = t + 0.25 * k;
        Y = Y + H * k;
        c = hexagon ? (c | 12u) : c + 2u;
    }
    return c;
}

// The point's cell of the repeat grid: its indices, the point's place inside it and the cell's own key.
struct GridCell
{
    uint32_t ix;
    uint32_t iy;
    double fx;
    double fy;
    uint32_t key;
};

// Each fold below moves (x, y) into the mode's window and returns the tile key.

// Mode 0, "Square": four mirrored copies of the window per cell.
uint32_t fold_square(const GridCell& cell, double& x, double& y, const FoldFrame& frame)
{
    const double S = frame.shape_size;
    const double u = fold(cell.fx);
    const double v = fold(cell.fy);
    x = u * S * 2.0 + frame.offset_h;
    y = v * S * 2.0 + frame.offset_v;
    return cell.key + 2u * flag(cell.fx > 0.5) + flag(cell.fy > 0.5);
}

// Mode 1, "Triangle 1": the quarter cell folded once more along its diagonal.
uint32_t fold_triangle_1(const GridCell& cell, double& x, double& y, const FoldFrame& frame)
{
    const double S = frame.shape_size;
    const double u = fold(cell.fx);
    const double v = fold(cell.fy);
    const double lo = u > v ? v : u;
    const double hi = u > v ? u : v;
    x = lo * S * 2.0 + frame.offset_h;
    y = hi * S * 2.0 + frame.offset_v;
    return cell.key + 4u * flag(cell.fx > 0.5) + 2u * flag(cell.fy > 0.5) + flag(u > v);
}

// Mode 2, "Triangle 2": the quarter cell folded along its other diagonal.
uint32_t fold_triangle_2(const GridCell& cell, double& x, double& y, const FoldFrame& frame)
{
    const double S = frame.shape_size;
    const double u = fold(cell.fx);
    const double v = fold(cell.fy);
    const bool far = u + v >= 0.5;
    const double a = far ? 0.5 - v : u;
    const double b = far ? 0.5 - u : v;
    x = a * S * 2.0 + frame.offset_h;
    y = b * S * 2.0 + frame.offset_v;
    return cell.key + 4u * flag(cell.fx > 0.5) + 2u * flag(cell.fy > 0.5) + flag(far);
}

// Mode 3, "Rhomb 1": a lattice of squares turned by 45 degrees, each made of four mirrored quarters.
uint32_t fold_rhomb_1(const GridCell& cell, double& x, double& y, const FoldFrame& frame)
{
    const double S = frame.shape_size;
    const double a = cell.fx;
    const double b = cell.fy;
    uint32_t cx = 2u * cell.ix;
    uint32_t cy = 2u * cell.iy;
    const double s = a + b;
    double A;
    double B;
    if (s < 0.5)
    {
        A = a + 0.5;
        B = b + 0.5;
    }
    else if (s > 1.5)
    {
        A = a - 0.5;
        B = b - 0.5;
        cx += 2;
        cy += 2;
    }
    else if (b > a + 0.5)
    {
        A = a + 0.5;
        B = b - 0.5;
        cy += 2;
    }
    else if (a > b + 0.5)
    {
        A = a - 0.5;
        B = b + 0.5;
        cx += 2;
    }
    else
    {
        A = a;
        B = b;
        cx |= 1;
        cy |= 1;
    }
    const double M = B > A ? B : A;
    const double m = B > A ? A : B;
    uint32_t c = 2u * flag(B > A) + 1u;
    double P = M;
    double Q = m;
    if (M + m > 1.0)
    {
        P = 1.0 - m;
        Q = 1.0 - M;
        c += 1;
    }
    wrap_cells(frame, cx, cy);
    x = (2.0 * P - 0.5) * S + frame.offset_h;
    y = 2.0 * Q * S + frame.offset_v;
    return ((cx * P1) ^ (cy * P2)) + c;
}

// The fold of "Rhomb 2" along the first axis given (fraction fa, cell number ca, result a at offset_a) across
// the second; "Rhomb 3" is the same fold with the axes exchanged, the cell rules included.
uint32_t fold_rhomb_on_axes(double fa, double fb, uint32_t& ca, uint32_t& cb, double& a, double& b, double offset_a,
                            double offset_b, double S)
{
    double A = fa * C + D;
    double B = fb * 1.5;
    centre_rhomb(A, B, ca, cb, true);
    double t;
    const uint32_t c = fold_rhomb(A, t, B, 4u, false);
    a = clamp01((t - D) / H) * S + offset_a;
    b = clamp01((B - 0.25) * 2.0) * S + offset_b;
    return c;
}

// Mode 4, "Rhomb 2".
uint32_t fold_rhomb_2(const GridCell& cell, double& x, double& y, const FoldFrame& frame)
{
    uint32_t cx = 2u * cell.ix;
    uint32_t cy = 2u * cell.iy;
    const uint32_t c =
        fold_rhomb_on_axes(cell.fx, cell.fy, cx, cy, x, y, frame.offset_h, frame.offset_v, frame.shape_size);
    wrap_cells(frame, cx, cy);
    return ((cx * P1) ^ (cy * P2)) + c;
}

// Mode 5, "Rhomb 3": mode 4 with the axes exchanged.
uint32_t fold_rhomb_3(const GridCell& cell, double& x, double& y, const FoldFrame& frame)
{
    uint32_t cx = 2u * cell.ix;
    uint32_t cy = 2u * cell.iy;
    const uint32_t c =
        fold_rhomb_on_axes(cell.fy, cell.fx, cy, cx, y, x, frame.offset_v, frame.offset_h, frame.shape_size);
    wrap_cells(frame, cx, cy);
    return ((cx * P1) ^ (cy * P2)) + c;
}

// Mode 6, "Hexagon".
uint32_t fold_hexagon(const GridCell& cell, double& x, double& y, const FoldFrame& frame)
{
    const double S = frame.shape_size;
    double X = cell.fx * C + D;
    double Y = cell.fy;
    uint32_t cx = 2u * cell.ix;
    uint32_t cy = 2u * cell.iy;
    centre_rhomb(X, Y, cx, cy, false);
    double P;
    uint32_t c = fold_rhomb(X, P, Y, 19u, true);
    double R = Y;
    if (H * R + 0.75 * P > 0.375 && R > 0.5)
    {
        R = 1.0 - R;
        c += 2;
    }
    const double g = 0.75 * P - H * R;
    if (g > -0.0580127018922193)
    {
        const double k = (g + 0.0580127018922193) * (-2.0) / 0.75;
        P = P + 0.75 * k;
        R = R - H * k;
        c += 4;
    }
    const double R2 = R > 0.5 ? 1.0 - R : R;
    x = clamp01((P - D) / 0.14433756729740643) * S + frame.offset_h;
    y = clamp01((R2 - 0.25) * 4.0) * S + frame.offset_v;
    wrap_cells(frame, cx, cy);
    return ((cx * P1) ^ (cy * P2)) + c + flag(R > 0.5);
}

// The values of the "Mode" list, as stored in filters.
enum class FoldMode : uint32_t
{
    SQUARE = 0,
    TRIANGLE_1 = 1,
    TRIANGLE_2 = 2,
    RHOMB_1 = 3,
    RHOMB_2 = 4,
    RHOMB_3 = 5,
    HEXAGON = 6,
};

// Folds (x, y) in place by the mode's mirrors and returns the tile key; 0 for a mode beyond the seven.
uint32_t fold_point(uint32_t mode, double& x, double& y, const FoldFrame& frame)
{
    GridCell cell{};
    split_cell(static_cast<double>(frame.repeat_h) * x, cell.ix, cell.fx);
    split_cell(static_cast<double>(frame.repeat_v) * y, cell.iy, cell.fy);
    cell.key = (cell.iy * P2 + 1u) ^ (cell.ix * P1);
    switch (static_cast<FoldMode>(mode))
    {
    case FoldMode::SQUARE:
        return fold_square(cell, x, y, frame);
    case FoldMode::TRIANGLE_1:
        return fold_triangle_1(cell, x, y, frame);
    case FoldMode::TRIANGLE_2:
        return fold_triangle_2(cell, x, y, frame);
    case FoldMode::RHOMB_1:
        return fold_rhomb_1(cell, x, y, frame);
    case FoldMode::RHOMB_2:
        return fold_rhomb_2(cell, x, y, frame);
    case FoldMode::RHOMB_3:
        return fold_rhomb_3(cell, x, y, frame);
    case FoldMode::HEXAGON:
        return fold_hexagon(cell, x, y, frame);
    }
    return 0;
}

// The seamless wrap count of an axis: the region's whole units times the repeat, doubled (wrapping words).
uint32_t wrap_count(double region, uint32_t repeat)
{
    return static_cast<uint32_t>(Zelk::Math::round_to_int(region)) * repeat * 2u;
}

} // namespace

class KaleidoscopeEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        switch (generation)
        {
        case 1:
            return obsolete_class_info(L"Kaleidoscope", L"Kaleidoscope 1.017", CLASS_TYPE_MAP);
        case 2:
            return obsolete_class_info(L"Kaleidoscope2", L"Kaleidoscope 6.003", CLASS_TYPE_MAP);
        default:
            return current_class_info(L"Kaleidoscope3", L"Kaleidoscope", L"Patterns", CLASS_TYPE_MAP);
        }
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const InputDeclaration shape_size{L"ShapeSize", L"Shape Size", CONNECTION_POINT_GRAYSCALE, 0};
        if (generation <= 2)
            return describe_inputs({{L"Mode", L"Mode", CONNECTION_POINT_LIST, 0},
                                    {L"Source", L"Source", CONNECTION_POINT_COLOR,
                                     CONNECTION_POINT_REQUIRED | (generation == 2 ? CONNECTION_POINT_HDR : 0u)},
                                    {L"OffsetH", L"Offset H", CONNECTION_POINT_GRAYSCALE, 0},
                                    {L"OffsetV", L"Offset V", CONNECTION_POINT_GRAYSCALE, 0},
                                    shape_size,
                                    {L"RepeatH", L"Repeat H", CONNECTION_POINT_UNSIGNED, 0, 1, 100},
                                    {L"RepeatV", L"Repeat V", CONNECTION_POINT_UNSIGNED, 0, 1, 100}},
                                   L"Source");
        const uint32_t samplable = CONNECTION_POINT_SAMPLABLE;
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR},
             {L"RepeatH", L"Repeat H", CONNECTION_POINT_UNSIGNED, samplable, 1, 100},
             {L"RepeatV", L"Repeat V", CONNECTION_POINT_UNSIGNED, samplable, 1, 100},
             {L"Mode", L"Mode", CONNECTION_POINT_LIST, samplable},
             {L"OffsetH", L"Offset H", CONNECTION_POINT_GRAYSCALE, 0},
             {L"OffsetV", L"Offset V", CONNECTION_POINT_GRAYSCALE, 0},
             shape_size},
            L"Source");
    }

    Perks get_own_perks() const override { return geometry_perks(false, true); }
    bool clamps_output() const override { return m_generation >= 2; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_source.update();
        if (m_generation == 3)
        {
            m_mode.update();
            m_repeat_h.update();
            m_repeat_v.update();
        }
        m_frame.offset_h = input(L"OffsetH").get_real_value();
        m_frame.offset_v = input(L"OffsetV").get_real_value();
        m_frame.shape_size = input(L"ShapeSize").get_real_value();
        m_frame.seamless = get_last_settings().seamless;
        if (m_generation == 3)
            return;
        m_frame.repeat_h = m_repeat_h.point->get_unsigned_value();
        m_frame.repeat_v = m_repeat_v.point->get_unsigned_value();
        const uint32_t mode = m_mode.point->get_unsigned_value();
        if (mode < MODE_COUNT)
            m_fold_mode = mode;
        if (m_frame.seamless)
        {
            m_frame.wrap_h = wrap_count(get_seamless_region_x(), m_frame.repeat_h);
            m_frame.wrap_v = wrap_count(get_seamless_region_y(), m_frame.repeat_v);
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        double x = record.x;
        double y = record.y;
        if (m_generation <= 2)
        {
            wrap_point(x, y);
            merge_choice(record, fold_point(m_fold_mode, x, y, m_frame));
            sample_source_at(m_source, record, x, y, context, states, key, m_generation == 2);
            return;
        }
        FoldFrame frame = m_frame;
        frame.repeat_h = m_repeat_h.sample(record, context, states, key);
        frame.repeat_v = m_repeat_v.sample(record, context, states, key);
        frame.wrap_h = 0;
        frame.wrap_v = 0;
        if (frame.seamless)
        {
            frame.wrap_h = wrap_count(get_seamless_region_x(), frame.repeat_h);
            frame.wrap_v = wrap_count(get_seamless_region_y(), frame.repeat_v);
        }
        wrap_point(x, y);
        const uint32_t mode = m_mode.sample(record, context, states, key);
        if (mode < MODE_COUNT)
            merge_choice(record, fold_point(mode, x, y, frame));
        sample_source_at(m_source, record, x, y, context, states, key, true);
    }

protected:
    KaleidoscopeEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(input(L"Source"));
            m_mode = IntegerInput(input(L"Mode"));
            m_repeat_h = IntegerInput(input(L"RepeatH"));
            m_repeat_v = IntegerInput(input(L"RepeatV"));
            m_source.point->set_propagation_blocked();
            input(L"OffsetH").apply_default_real_value(defaults, 0.1);
            input(L"OffsetV").apply_default_real_value(defaults, 0.1);
            input(L"ShapeSize").apply_default_real_value(defaults, 0.5);
            m_repeat_h.apply_default(defaults, 1);
            m_repeat_v.apply_default(defaults, 1);
            for (const wchar_t* item :
                 {L"Square", L"Triangle 1", L"Triangle 2", L"Rhomb 1", L"Rhomb 2", L"Rhomb 3", L"Hexagon"})
                m_mode.point->add_string(item);
            m_mode.apply_default(defaults, 0);
        });
    }

private:
    int m_generation;
    ColorInput m_source;
    IntegerInput m_mode;
    IntegerInput m_repeat_h;
    IntegerInput m_repeat_v;
    // The fold of the first two generations: "Square" until a pass has read a mode.
    uint32_t m_fold_mode = 0;
    FoldFrame m_frame{0.5, 0.1, 0.1, 1, 1, false, 0, 0};
};

class Kaleidoscope final : public ComponentGeneration<KaleidoscopeEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Kaleidoscope2 final : public ComponentGeneration<KaleidoscopeEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Kaleidoscope3 final : public ComponentGeneration<KaleidoscopeEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Kaleidoscope)
PVN_REGISTER_COMPONENT(Kaleidoscope2)
PVN_REGISTER_COMPONENT(Kaleidoscope3)

} // namespace PVNLib
