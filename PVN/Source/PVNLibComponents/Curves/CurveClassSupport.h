// Pieces shared by the curve component classes: the schema functions every class declares, the record of a
// curve input taken once per pass, the bias and sine ease of shaped rises, and checksum choices.
#pragma once

#include "PVNLib/CachedInputs.h"

#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterface.h"
#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/Curve.h"
#include "PVNLib/PointCurve.h"

#include "Zelk_Core/Math.h"

#include <cstdint>
#include <string>
#include <utility>

namespace PVNLib
{

constexpr double HALF_PI = 1.5707963267948966;

// The statics and the constructor every curve class declares; the schemas hold the component's common items
// and one item per input of a fresh interface description.
#define PVN_CURVE_CLASS(Class)                                                                                      \
public:                                                                                                            \
    Class(ComponentManager* manager, const ComponentCreateParams& params);                                          \
    ~Class() override { prepare_destruction(); }                                                                   \
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }                            \
    static const ClassInfo& get_class_info_static();                                                               \
    static ComponentInterfaceDescription get_class_interface_description();                                        \
    static void create_component_schema(Serialization::Schema& item)                                               \
    {                                                                                                              \
        FilterComponent::create_component_schema(item);                                                           \
        get_class_interface_description().create_schema(item);                                                     \
    }                                                                                                              \
    static void create_defaults_schema(Serialization::Schema& item)                                                \
    {                                                                                                              \
        get_class_interface_description().create_defaults_schema(item);                                           \
    }

// One generation of a curve engine: the class, its constructor (the engine's, given the generation's
// description and the engine arguments that follow describe_args), its class information, its description
// (Engine::describe with describe_args) and its registration.
#define PVN_CURVE_GENERATION(Class, Engine, class_name, display_name, category, describe_args, ...)                 \
    class Class : public Engine, public virtual Zelk::Features::NonCopyable                                         \
    {                                                                                                              \
        PVN_CURVE_CLASS(Class)                                                                                     \
    };                                                                                                             \
    Class::Class(ComponentManager* manager, const ComponentCreateParams& params)                                   \
        : Engine(manager, params, get_class_interface_description() __VA_OPT__(, ) __VA_ARGS__)                    \
    {                                                                                                              \
    }                                                                                                              \
    const ClassInfo& Class::get_class_info_static()                                                                \
    {                                                                                                              \
        static const ClassInfo info = curve_class_info(class_name, display_name, category);                        \
        return info;                                                                                               \
    }                                                                                                              \
    ComponentInterfaceDescription Class::get_class_interface_description()                                         \
    {                                                                                                              \
        return Engine::describe describe_args;                                                                     \
    }                                                                                                              \
    namespace                                                                                                      \
    {                                                                                                              \
    const bool Class##_registered = ComponentRegistrar<Class>::register_class();                                   \
    }

// Class information of a public curve class: listed with the curves, or with the others when obsolete.
inline ClassInfo curve_class_info(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category)
{
    const bool obsolete = std::wstring(category) == L"Obsolete";
    return ClassInfo(class_name, display_name, category, obsolete ? PLACEMENT_OTHERS : PLACEMENT_CURVES, true,
                     CLASS_TYPE_CURVE);
}

// Base of the curve classes here: refreshes the cached inputs once per pass while the pass is changed and the
// curve complete, and answers 0 without reading anything while a required input has no source.
class CurveComponent : public Curve, public virtual Zelk::Features::NonCopyable
{
public:
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) final
    {
        Curve::initialize(renderer, flow_values);
        if (is_changed() && !is_incomplete())
            refresh();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) final
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        compute(record, context, states, key);
    }

protected:
    CurveComponent(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description)
        : Curve(manager, params, description)
    {
    }

    // Takes the pass's constants and sources into the cached records.
    virtual void refresh() = 0;
    // The curve's value at the record's argument.
    virtual void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                         uint64_t key) = 0;
};

// Runs the rest of a curve's constructor; on failure releases the half-built curve and rethrows, so that its
// destruction finds it released.
template <class Step>
void construct_curve(Curve& curve, Step&& step)
{
    try
    {
        step();
    }
    catch (...)
    {
        try
        {
            curve.release();
        }
        catch (...)
        {
        }
        throw;
    }
}

// The point of an input looked up by name.
inline ConnectionPoint& input_point(const RenderableComponent& component, const wchar_t* name)
{
    return *component.get_interface().get_connection_point(name);
}

// Folds a choice into the record's checksum (0 leaves it as it is).
inline void merge_choice(SampleRecord& record, uint32_t word)
{
    record.checksum = merge_sample_checksum(record.checksum, word);
}

// Puts an upside-down pair in order (low above high, NaN never), merging the salt XOR 1 when it swaps.
inline void order_range(SampleRecord& record, uint32_t salt, double& low, double& high)
{
    if (high < low)
    {
        merge_choice(record, salt ^ 1u);
        std::swap(low, high);
    }
}

// The key under which a curve input samples its curve at an argument of its own: the point's identity when
// its perks ask for it (2), else the caller's key, mixed with the point when the perks ask for that (4).
inline uint64_t curve_input_key(const ConnectionPoint& point, uint64_t key)
{
    if (point.has_perks(2))
        return reinterpret_cast<uintptr_t>(&point);
    return input_sample_key(point, key);
}

// A curve input and the curve it supplies for the pass (none until the first refresh).
struct CurveSourceInput
{
    explicit CurveSourceInput(ConnectionPoint& source_point) : point(&source_point) {}

    void update()
    {
        curve = nullptr;
        if (point->has_samplable_source() || point->is_required())
            curve = point->get_curve();
    }

    // The curve's value at the record's own argument, left in the record with the curve's checksum merged.
    double sample_here(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                       uint64_t key) const
    {
        if (curve == nullptr)
            record.value = record.t;
        else
            curve->sample_cached(record, context, states, input_sample_key(*point, key));
        return record.value;
    }

    // The curve's value at the argument t (t itself without a curve); the checksum is merged into the record.
    double sample_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                     double t) const
    {
        return sample_curve_input(record, context, states, curve_input_key(*point, key), curve, t);
    }

    ConnectionPoint* point;
    Curve* curve = nullptr;
};

// Bias of a shape setting in 0..1: the open interval from -1 to 1, 0.5 giving exactly 0.
inline double shape_bias(double shape)
{
    return (shape * 0.9999999999999996 + CURVE_EPSILON) * 2.0 - 1.0;
}

// Bends r in 0..1 by a bias q: a positive bias climbs early, a negative one late; 0 and 1 stay.
inline double apply_bias(double r, double q)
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

} // namespace PVNLib
