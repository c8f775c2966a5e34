// What the curve component classes share: declaring and defaulting their inputs, the branch choices they
// merge into a sample's checksum, the keys under which they sample curve inputs, and the window-and-range
// mapping of the shaped curves (a window on the argument, a shape inside it, an optional inversion and the
// output range).
#pragma once

#include "PVNLib/CachedInputs.h"

#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/Curve.h"
#include "PVNLib/FilterComponent.h"
#include "PVNLib/SampleFlowMap.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace PVNLib
{

class RenderableComponent;

namespace Serialization
{
class Schema;
}

namespace Curves
{

// 2^-52: keeps the shaping parameters of the bias and gain functions away from 0 and 1.
constexpr double SHAPE_EPSILON = 2.220446049250313e-16;
// 1 - 2^-51.
constexpr double SHAPE_SCALE = 0.9999999999999996;
constexpr double HALF_PI = 1.5707963267948966;

// Adds greyscale inputs, samplable, each captioned by its name.
void add_value_inputs(ComponentInterfaceDescription& description, std::initializer_list<const wchar_t*> names);

// Adds a boolean input captioned by its name: a plain setting, or samplable (a map may drive it per point).
void add_bool_input(ComponentInterfaceDescription& description, const wchar_t* name, bool samplable);

// The point of an input, looked up by name ("Connection point '%ls' not found ..." when absent).
ConnectionPoint& find_point(RenderableComponent& component, const wchar_t* name);

// Gives a value input its class default: kept as the cached constant and handed to the point, which takes a
// value stored in the class's defaults instead. Optionally sets the point's perks afterwards.
void apply_value_default(ValueInput& input, const Serialization::DataItem* defaults, double value);
void apply_value_default(ValueInput& input, const Serialization::DataItem* defaults, double value, uint32_t perks);

// Filter file item of a curve class: the common component parameters and one item per input.
void create_component_schema(Serialization::Schema& item, const ComponentInterfaceDescription& description);

// Runs the remaining steps of a component constructor; on failure releases the half-built component (any
// error of the release is dropped) and rethrows the first error.
template <class Step>
void construct_component(RenderableComponent& component, Step&& step)
{
    try
    {
        step();
    }
    catch (...)
    {
        try
        {
            component.release();
        }
        catch (...)
        {
        }
        throw;
    }
}

// Class information of a current curve class ("Curves" or "Curve Ops") and of an obsolete generation.
ClassInfo current_curve_class(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category);
ClassInfo obsolete_curve_class(const wchar_t* class_name, const wchar_t* display_name);

// One registered generation of a curve class. The engine does the work, told its generation, and gives each
// generation's class information and inputs: Engine::class_info(generation), Engine::describe(generation).
template <class Engine, int Generation>
class CurveGeneration final : public Engine
{
public:
    CurveGeneration(ComponentManager* manager, const ComponentCreateParams& params)
        : Engine(manager, params, Generation)
    {
    }
    ~CurveGeneration() override { this->prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = Engine::class_info(Generation);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return Engine::describe(Generation); }
    static void create_component_schema(Serialization::Schema& item)
    {
        Curves::create_component_schema(item, get_class_interface_description());
    }
    static void create_defaults_schema(Serialization::Schema& item)
    {
        get_class_interface_description().create_defaults_schema(item);
    }
};

// Registers the generations of a curve class; called from a static initialiser.
template <class Engine, int... Generations>
bool register_generations()
{
    bool all = true;
    ((all = ComponentRegistrar<CurveGeneration<Engine, Generations>>::register_class() && all), ...);
    return all;
}

// Records a branch choice: the component's salt XOR the choice number.
inline void merge_choice(SampleRecord& record, uint32_t salt, uint32_t choice)
{
    record.checksum = merge_sample_checksum(record.checksum, salt ^ choice);
}

// Orders a pair so that low <= high, recording an exchange as choice 1. A NaN never exchanges.
inline void order_pair(SampleRecord& record, uint32_t salt, double& low, double& high)
{
    if (high < low)
    {
        merge_choice(record, salt, 1);
        std::swap(low, high);
    }
}

// The key under which a consumer samples the curve of one of its curve inputs: the point's own identity when
// its perks hold bit 2, the key mixed with the point when they hold bit 4, else the key itself.
inline uint64_t curve_input_key(const ConnectionPoint& point, uint64_t key)
{
    if (point.has_perks(2))
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&point));
    return input_sample_key(point, key);
}

// Takes the curve a curve input supplies for the pass (its connected curve, default curve or preset); the
// old one is dropped first, so a failing lookup leaves none.
inline void take_curve(Curve*& curve, const ConnectionPoint& point)
{
    curve = nullptr;
    curve = point.get_curve();
}

// Samples a curve input's curve at the caller's own record: the value lands in the record and the curve's
// checksum is merged into the record's.
inline double sample_curve_here(Curve& curve, const ConnectionPoint& point, SampleRecord& record,
                                SamplingContext& context, const MetadataStack* states, uint64_t key)
{
    curve.sample_cached(record, context, states, input_sample_key(point, key));
    return record.value;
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
class WindowCurve : public Curve
{
public:
    static ComponentInterfaceDescription describe_window(const wchar_t* shape, int generation);

protected:
    WindowCurve(ComponentManager* manager, const ComponentCreateParams& params,
                const ComponentInterfaceDescription& description);

    void update_window();

    // Invert first (its map, if any, sampled before the other inputs), then the mapping.
    template <class Shape>
    double map(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
               WindowReading reading, Shape&& shape)
    {
        const bool invert = m_invert.sample(record, context, states, key);
        return map_window(record, context, states, key, get_checksum_salt(),
                          WindowInputs{m_maximum, m_minimum, m_start, m_end}, reading, invert,
                          std::forward<Shape>(shape));
    }

    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_end;
    ValueInput m_start;
    BoolInput m_invert;
};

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
