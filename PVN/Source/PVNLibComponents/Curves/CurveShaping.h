// What the curve component classes share beyond the component frame: the shaping constants, the ordering of
// a pair of inputs, and the window-and-range mapping of the shaped curves (a window on the argument, a shape
// inside it, an optional inversion and the output range), the bias and sine ease of shaped rises.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/PointCurve.h"
#include "PVNLib/Graph/SampleFlowMap.h"

#include "Zelk_Core/Math.h"

#include <cstdint>
#include <utility>

namespace PVNLib
{

namespace Curves
{

// 2^-52: keeps the shaping parameters of the bias and gain functions away from 0 and 1.
constexpr double SHAPE_EPSILON = 2.220446049250313e-16;
// 1 - 2^-51.
constexpr double SHAPE_SCALE = 0.9999999999999996;
constexpr double HALF_PI = 1.5707963267948966;

// Orders a pair so that low <= high, recording an exchange as choice 1. A NaN never exchanges.
inline void order_pair(SampleRecord& record, uint32_t salt, double& low, double& high)
{
    if (high < low)
    {
        merge_choice(record, salt, 1);
        std::swap(low, high);
    }
}

// The four inputs of the window-and-range mapping.
struct WindowInputs
{
    const ValueInput& maximum;
    const ValueInput& minimum;
    const ValueInput& start;
    const ValueInput& end;
};

// The order in which a class reads the window inputs and makes the two order tests.
enum class WindowReading
{
    // Maximum, Minimum, Start, End, then both tests.
    ALL_THEN_TESTS,
    // Maximum, Minimum, the range test, Start, End, the window test.
    START_THEN_END,
    // Maximum, Minimum, the range test, End, Start, the window test.
    END_THEN_START,
};

// The window-and-range mapping of the record's argument x: 0 at or below the window's start (choice 1), 1
// above its end (choice 2), the shape f(t) of the position t in (0, 1] inside; then the inversion and the
// output range. A NaN argument takes the inside branch. Returns the curve value.
template <class Shape>
double map_window(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                  uint32_t salt, const WindowInputs& inputs, WindowReading reading, bool invert, Shape&& shape)
{
    double hi = inputs.maximum.sample(record, context, states, key, false);
    double lo = inputs.minimum.sample(record, context, states, key, false);
    double s = 0.0;
    double e = 0.0;
    if (reading == WindowReading::ALL_THEN_TESTS)
    {
        s = inputs.start.sample(record, context, states, key, false);
        e = inputs.end.sample(record, context, states, key, false);
        order_pair(record, salt, lo, hi);
    }
    else
    {
        order_pair(record, salt, lo, hi);
        if (reading == WindowReading::START_THEN_END)
        {
            s = inputs.start.sample(record, context, states, key, false);
            e = inputs.end.sample(record, context, states, key, false);
        }
        else
        {
            e = inputs.end.sample(record, context, states, key, false);
            s = inputs.start.sample(record, context, states, key, false);
        }
    }
    order_pair(record, salt, s, e);

    const double x = record.t;
    double y;
    if (x <= s)
    {
        y = 0.0;
        merge_choice(record, salt, 1);
    }
    else if (x > e)
    {
        y = 1.0;
        merge_choice(record, salt, 2);
    }
    else
    {
        y = shape((x - s) / (e - s));
    }
    if (invert)
        y = 1.0 - y;
    return lo + (hi - lo) * y;
}

// Base of the curves built on the window-and-range mapping: after an optional shape input, the inputs Start,
// End, Minimum, Maximum and Invert (a plain setting in the first generation, map-driven after).
class WindowCurve : public CurveEngine
{
public:
    static ComponentInterfaceDescription describe_window(const wchar_t* shape, int generation);

protected:
    // The shape input, when the class has one, is looked up first, then Maximum, Minimum, End, Start and,
    // from the second generation on, Invert; the first generation keeps Invert as a setting read per pass.
    WindowCurve(ComponentManager* manager, const ComponentCreateParams& params,
                const ComponentInterfaceDescription& description, int generation, const wchar_t* shape = nullptr);

    // Minimum, Maximum, Start and End, then Invert.
    void update_window();
    // The Invert input (second generation on), or the setting read by name from its point (first).
    void update_invert();
    void apply_invert_default(const Serialization::DataItem* defaults);

    // Invert first (its map, if any, sampled before the other inputs), then the mapping.
    template <class Shape>
    double map(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
               WindowReading reading, Shape&& shape)
    {
        const bool invert = m_invert_is_input ? m_invert.sample(record, context, states, key) : m_invert_flag;
        return map_window(record, context, states, key, get_checksum_salt(),
                          WindowInputs{m_maximum, m_minimum, m_start, m_end}, reading, invert,
                          std::forward<Shape>(shape));
    }

    ValueInput m_shape;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    // The first generation's Invert setting.
    bool m_invert_flag = false;
    BoolInput m_invert;

private:
    bool m_invert_is_input;
};

// Bias of a shape setting in 0..1: the open interval from -1 to 1, 0.5 giving exactly 0.
inline double shape_bias(double shape)
{
    return (shape * SHAPE_SCALE + CURVE_EPSILON) * 2.0 - 1.0;
}

// Bends r in 0..1 by a shape bias q: a positive bias climbs early, a negative one late; 0 and 1 stay.
inline double apply_shape_bias(double r, double q)
{
    if (q < 0.0)
        return (r + q * r) / (q * r + 1.0);
    if (q > 0.0)
        return r / (q * r + (1.0 - q));
    return r;
}

// Sine ease of r in 0..1.
inline double sine_ease(double r)
{
    return (Zelk::Math::sin((2.0 * r - 1.0) * HALF_PI) + 1.0) * 0.5;
}

// Schlick's bias function of t with the shaping factor k = 1/b' - 2 of a bias b.
inline double bias_factor(double bias)
{
    return 1.0 / (bias * SHAPE_SCALE + SHAPE_EPSILON) - 2.0;
}
inline double apply_bias(double t, double factor)
{
    return t / (factor * (1.0 - t) + 1.0);
}

} // namespace Curves
} // namespace PVNLib
