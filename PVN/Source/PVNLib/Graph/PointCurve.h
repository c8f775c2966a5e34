// Point curves: a curve definition (control points with Bezier handles, a continuation per side and a
// periodic flag) evaluated as y(x) in [0, 1]. Every choice made on the way is mixed into the sample's
// checksum so that caches tell results from different pieces and periods apart.
#pragma once

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Object.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace PVNLib
{

class ControlPointSet;

// How a curve continues outside the x range of its control points; stored per side in a curve definition.
enum class CurveContinuationType : int32_t
{
    BorderValues = 0,
    Extrapolation = 1,
    Mirror = 2,
    Repeat = 3,
    RelativeRepeat = 4,
    Zero = 5,
};

// 2^-52: widths and slopes below it count as zero.
constexpr double CURVE_EPSILON = 2.220446049250313e-16;

// Mixes a value into a sample's checksum (0 leaves it unchanged); negative values mix as two's complement.
inline void mix_curve_choice(SampleRecord& record, uint32_t value)
{
    record.checksum = merge_sample_checksum(record.checksum, value);
}

// Clamps the curve value to [0, 1], mixing 1 when it was below and 2 when above; NaN stays.
inline void clamp_curve_value(SampleRecord& record)
{
    if (record.value < 0.0)
    {
        record.value = 0.0;
        mix_curve_choice(record, 1);
    }
    else if (record.value > 1.0)
    {
        record.value = 1.0;
        mix_curve_choice(record, 2);
    }
}

// y at x on the straight line through p and q; a pair narrower than 2^-52 gives p.y.
inline double interpolate_straight(const CurveVector& p, const CurveVector& q, double x)
{
    if (p.x <= q.x)
    {
        const double width = q.x - p.x;
        const double t = width > CURVE_EPSILON ? (x - p.x) / width : 0.0;
        return p.y + t * (q.y - p.y);
    }
    const double width = p.x - q.x;
    const double t = width > CURVE_EPSILON ? (x - q.x) / width : 1.0;
    return q.y + t * (p.y - q.y);
}

// Parameter t at which the x of the quadratic Bezier (x0, cx, x1) reaches x, with x pulled 1e-8 inside
// the ends; t is not clamped.
inline double quadratic_curve_parameter(double x0, double cx, double x1, double x)
{
    if (x1 - x < 1e-8)
        x = x1 - 1e-8;
    else if (x - x0 < 1e-8)
        x = x0 + 1e-8;
    const double a = x0 - 2 * cx + x1;
    const double b = 2 * (cx - x0);
    const double c = x0 - x;
    if (std::abs(a) < 1e-10)
        return std::abs(b) < 1e-10 ? 0.0 : -c / b;
    const double d = b * b - 4 * a * c;
    if (d < 0.0)
        return 0.0;
    if (d < CURVE_EPSILON)
        return -b / (2 * a);
    const double root = std::sqrt(d);
    const double r1 = (-b + root) / (2 * a);
    const double r2 = (-b - root) / (2 * a);
    const bool r1_inside = r1 >= 0.0 && r1 <= 1.0;
    const bool r2_inside = r2 >= 0.0 && r2 <= 1.0;
    return r1_inside && !r2_inside ? r1 : r2;
}

class PointCurveBase : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // One piece of a quadratic point curve over [start.x, end.x]; the ends are stored left to right.
    class CurveSegmentBase
    {
    public:
        virtual ~CurveSegmentBase() = default;
        virtual double evaluate(double x) const = 0;

        const CurveVector& get_start() const { return m_start; }
        const CurveVector& get_end() const { return m_end; }
        uint32_t get_id() const { return m_id; }

    protected:
        CurveSegmentBase(const CurveVector& start, const CurveVector& end, uint32_t id);

        CurveVector m_start;
        CurveVector m_end;
        uint32_t m_id;
    };

    ~PointCurveBase() override;

    // Stores the definition; rebuilds unless only the continuation types changed.
    void set_definition(const CurveDefinition& definition);
    const CurveDefinition& get_definition() const { return m_definition; }
    // ArgumentError outside [1e-7, 0.5]; takes effect with the next build.
    void set_approximation_threshold(double threshold);
    double get_approximation_threshold() const { return m_threshold; }
    std::pair<double, double> get_x_range() const { return {m_x_min, m_x_max}; }

    // Same object, or the same points in order, continuation types and periodic flag.
    static bool points_equal(const CurveDefinition& a, const CurveDefinition& b);

    // The curve value at the record's argument t, continued outside the point range; writes the record's
    // value and checksum only, so render threads may sample one curve at once.
    void sample(SampleRecord& record) const;

    // Rebuilds the approximation and the end data from the definition and the threshold.
    virtual void build() = 0;
    // Value at an x inside the point range: writes the value, mixes the piece's id and clamps.
    virtual void evaluate(SampleRecord& record, double x) const = 0;
    virtual uint32_t get_first_segment_id() const = 0;
    virtual uint32_t get_last_segment_id() const = 0;

protected:
    PointCurveBase();
    // Positions and outward slopes of both ends, from the normalised points.
    void compute_end_data(const ControlPointSet& set);

    CurveDefinition m_definition;
    double m_threshold = 0.5;
    double m_x_min = 0.0;
    double m_y_at_min = 0.0;
    double m_x_max = 0.0;
    double m_y_at_max = 0.0;
    double m_left_slope = 0.0;
    double m_right_slope = 0.0;
    bool m_left_vertical = false;
    bool m_right_vertical = false;
    uint32_t m_first_segment_id = 0;
    uint32_t m_last_segment_id = 0;
};

using CurveSegmentList = std::vector<std::unique_ptr<PointCurveBase::CurveSegmentBase>>;

class CurveSegmentLinear : public PointCurveBase::CurveSegmentBase
{
public:
    CurveSegmentLinear(const CurveVector& start, const CurveVector& end, uint32_t id);
    double evaluate(double x) const override { return interpolate_straight(m_start, m_end, x); }
};

class CurveSegmentQuadratic : public PointCurveBase::CurveSegmentBase
{
public:
    // ArgumentError when the ends lie within 1e-7 in x.
    CurveSegmentQuadratic(const CurveVector& start, const CurveVector& end, const CurveVector& control, uint32_t id);
    double evaluate(double x) const override
    {
        const double t = quadratic_curve_parameter(m_start.x, m_control.x, m_end.x, x);
        const double s = 1.0 - t;
        return s * s * m_start.y + 2 * s * t * m_control.y + t * t * m_end.y;
    }
    const CurveVector& get_control() const { return m_control; }

private:
    CurveVector m_control;
};

// Polyline approximation; the curve editor draws its nodes.
class PointCurveLinear : public PointCurveBase
{
public:
    PointCurveLinear();
    ~PointCurveLinear() override;

    const std::vector<CurveVector>& get_nodes() const { return m_nodes; }

    void build() override;
    void evaluate(SampleRecord& record, double x) const override;
    uint32_t get_first_segment_id() const override { return 1; }
    uint32_t get_last_segment_id() const override { return static_cast<uint32_t>(m_nodes.size() - 1); }

private:
    std::vector<CurveVector> m_nodes;
};

// Chain of straight and quadratic Bezier segments; what components sample.
class PointCurveQuadratic : public PointCurveBase
{
public:
    PointCurveQuadratic();
    ~PointCurveQuadratic() override;

    void release() override;
    void dispose() override;

    const CurveSegmentList& get_segments() const { return m_segments; }

    void build() override;
    void evaluate(SampleRecord& record, double x) const override;
    uint32_t get_first_segment_id() const override;
    uint32_t get_last_segment_id() const override;

private:
    CurveSegmentList m_segments;
};

inline void PointCurveBase::sample(SampleRecord& record) const
{
    const double x = record.t;
    if (x >= m_x_min && x <= m_x_max)
    {
        mix_curve_choice(record, 2);
        evaluate(record, x);
        return;
    }
    // A NaN argument counts as left.
    const bool right = x >= m_x_min;
    const auto type = static_cast<CurveContinuationType>(right ? m_definition.get_right_continuation_type()
                                                               : m_definition.get_left_continuation_type());
    const double range = m_x_max - m_x_min;
    switch (type)
    {
    case CurveContinuationType::BorderValues:
        mix_curve_choice(record, right ? 3 : 1);
        record.value = right ? m_y_at_max : m_y_at_min;
        clamp_curve_value(record);
        return;
    case CurveContinuationType::Extrapolation:
        mix_curve_choice(record, 2);
        if (right)
        {
            record.value = m_right_vertical ? m_right_slope : (x - m_x_max) * m_right_slope + m_y_at_max;
            mix_curve_choice(record, m_last_segment_id);
        }
        else
        {
            record.value = m_left_vertical ? m_left_slope : (m_x_min - x) * m_left_slope + m_y_at_min;
            mix_curve_choice(record, m_first_segment_id);
        }
        clamp_curve_value(record);
        return;
    case CurveContinuationType::Mirror:
    {
        if (range < CURVE_EPSILON)
        {
            evaluate(record, m_x_min);
            return;
        }
        const double u = (x - m_x_min) / range;
        const double f = Zelk::Math::positive_fraction(u / 2);
        const double folded = f < 0.5 ? f : 1.0 - f;
        evaluate(record, 2 * folded * range + m_x_min);
        mix_curve_choice(record, static_cast<uint32_t>(Zelk::Math::floor_to_int(u)));
        return;
    }
    case CurveContinuationType::Repeat:
    {
        if (range < CURVE_EPSILON)
        {
            evaluate(record, m_x_min);
            return;
        }
        const double u = (x - m_x_min) / range;
        evaluate(record, Zelk::Math::positive_fraction(u) * range + m_x_min);
        mix_curve_choice(record, static_cast<uint32_t>(Zelk::Math::floor_to_int(u)));
        return;
    }
    case CurveContinuationType::RelativeRepeat:
    {
        if (range < CURVE_EPSILON)
        {
            evaluate(record, m_x_min);
            return;
        }
        const double u = (x - m_x_min) / range;
        evaluate(record, Zelk::Math::positive_fraction(u) * range + m_x_min);
        record.value += Zelk::Math::floor(u) * (m_y_at_max - m_y_at_min);
        clamp_curve_value(record);
        mix_curve_choice(record, static_cast<uint32_t>(Zelk::Math::floor_to_int(u)));
        return;
    }
    case CurveContinuationType::Zero:
    default:
        // Definitions refuse other types; a stray value reads as Zero rather than leaving the value unset.
        mix_curve_choice(record, right ? 3 : 1);
        record.value = 0.0;
        return;
    }
}

} // namespace PVNLib
