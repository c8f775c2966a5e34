// The frame every component class of the component library is built on.
//
// A class derives from MapFrame<T> (a map) or CurveFrame<T> (a curve) and provides, beside its constructor
// and compute_sample:
//
//     static const ClassInfo& get_class_info_static();                  // one static ClassInfo
//     static ComponentInterfaceDescription get_class_interface_description();
//
// The frame supplies get_class_info and the three schema functions the registrar asks for (the component
// item: base items and one item per input; the defaults item: one item per input; no preset item unless
// the class declares a preset kind and its own create_preset_schema). Its source file ends with
//
//     PVN_REGISTER_COMPONENT(BiasCurve2)
//
// which registers the class from a static initialiser (the programs link the whole library, so no class
// is dropped). A sketch of a curve:
//
//     class BiasCurve2 : public CurveFrame<BiasCurve2>
//     {
//     public:
//         BiasCurve2(ComponentManager* manager, const ComponentCreateParams& params) : CurveFrame(manager, params)
//         {
//             construct([&] {
//                 m_bias = ValueInput(input(L"Bias"));
//                 m_bias.apply_default(params.get_defaults(), 0.5);
//             });
//         }
//         ~BiasCurve2() override { prepare_destruction(); }
//         void initialize(Renderer& renderer, const SampleFlowValues& flow) override
//         {
//             CurveFrame::initialize(renderer, flow);
//             if (is_changed())
//                 m_bias.update();
//         }
//         void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
//                             uint64_t key) override;   // reads record.t, writes record.value
//         ...
//     private:
//         ValueInput m_bias;
//     };
//
// Inputs are looked up by name once, in the constructor, inside construct(): when a step fails the
// component is released before the exception leaves, so that its destruction is orderly. Every class's
// destructor calls prepare_destruction() first, like every Zelk object.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Map.h"

#include <string>
#include <utility>

namespace PVNLib
{

// Records the branch, step or period a sample took: the choice XOR the component's salt, merged into the
// record's checksum (nothing when the two are equal).
inline void merge_choice(SampleRecord& record, uint32_t salt, uint32_t choice)
{
    record.checksum = merge_sample_checksum(record.checksum, salt ^ choice);
}

// Runs the remaining steps of a component's constructor; when one throws, the half-built component is
// released (an error of the release is dropped) before the first exception passes on, so that its
// destructor finds it released.
template <class Steps>
void construct_component(RenderableComponent& component, Steps&& steps)
{
    try
    {
        std::forward<Steps>(steps)();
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

// Class information of a current class (listed with the maps or the curves, by its output type) and of an
// obsolete generation (category "Obsolete").
ClassInfo current_class_info(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category,
                             uint32_t class_type);
ClassInfo obsolete_class_info(const wchar_t* class_name, const wchar_t* display_name, uint32_t class_type);

// A class's item in the filter file schema: the common component items, then one per input.
void create_component_item_schema(Serialization::Schema& item, const ComponentInterfaceDescription& description);

// What every frame class has, whatever describes it: the input lookup, the choice merge, the seed and the
// guarded construction. Base is Map or Curve.
template <class Base>
class FrameCore : public Base
{
protected:
    FrameCore(ComponentManager* manager, const ComponentCreateParams& params,
              const ComponentInterfaceDescription& description)
        : Base(manager, params, description)
    {
    }

    // The connection point of that name; ArgumentError "Connection point '%ls' not found in component
    // interface %p." when the interface has none.
    ConnectionPoint& input(const std::wstring& name) { return *this->get_interface().get_connection_point(name); }

    void merge_choice(SampleRecord& record, uint32_t choice) const
    {
        PVNLib::merge_choice(record, this->get_checksum_salt(), choice);
    }

    // The seed of a randomizable class: its own variation XOR the render's variation (1 to 30000), unless its
    // "Randomizable" setting is off. Such a class also declares the randomizable perk, so that a new
    // variation marks it changed.
    uint32_t randomize(uint32_t variation, bool randomizable = true) const
    {
        return randomizable ? variation ^ static_cast<uint32_t>(this->get_last_settings().variation) : variation;
    }

    // Runs the constructor's steps; when one throws, the half-built component is released before the
    // exception passes on (its destructor then finds it released).
    template <class Steps>
    void construct(Steps&& steps)
    {
        construct_component(*this, std::forward<Steps>(steps));
    }
};

// What the registrar asks of a registered class T built on Base: its class information and its three
// schemas, all from T's static class information and interface description.
template <class T, class Base>
class FrameRegistration : public Base
{
public:
    const ClassInfo& get_class_info() const override { return T::get_class_info_static(); }

    static void create_component_schema(Serialization::Schema& item)
    {
        create_component_item_schema(item, T::get_class_interface_description());
    }
    // The class's item in the component defaults schema: one per input (the full input items).
    static void create_defaults_schema(Serialization::Schema& item)
    {
        T::get_class_interface_description().create_schema(item);
    }
    // Reached only for a class with a preset kind; such a class declares its own.
    static void create_preset_schema(Serialization::Schema& item) { FilterComponent::create_preset_schema(item); }

protected:
    using Base::Base;
};

template <class T, class Base>
class ComponentFrame : public FrameRegistration<T, FrameCore<Base>>
{
protected:
    ComponentFrame(ComponentManager* manager, const ComponentCreateParams& params)
        : FrameRegistration<T, FrameCore<Base>>(manager, params, T::get_class_interface_description())
    {
    }
};

template <class T>
class MapFrame : public ComponentFrame<T, Map>
{
protected:
    using ComponentFrame<T, Map>::ComponentFrame;
};

template <class T>
class CurveFrame : public ComponentFrame<T, Curve>
{
protected:
    using ComponentFrame<T, Curve>::ComponentFrame;
};

// Several generations of one class (obsolete ones stay registered, so that old filters load) share one
// engine that is told its generation. The engine derives from MapEngine or CurveEngine and gives, per
// generation, the class information and the inputs:
//
//     class BiasCurveEngine : public CurveEngine
//     {
//     public:
//         static ClassInfo class_info(int generation);
//         static ComponentInterfaceDescription describe(int generation);
//         ...
//     protected:
//         BiasCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
//             : CurveEngine(manager, params, describe(generation)) { construct([&] { ... }); }
//     };
//
// Each generation is a class of its own, named as the class it stands for, so that its objects are named by it:
//
//     class BiasCurve2 final : public ComponentGeneration<BiasCurveEngine, 2>
//     {
//     public:
//         using ComponentGeneration::ComponentGeneration;
//     };
//     PVN_REGISTER_COMPONENT(BiasCurve)
//     PVN_REGISTER_COMPONENT(BiasCurve2)
using MapEngine = FrameCore<Map>;
using CurveEngine = FrameCore<Curve>;

// One generation of an engine; the registered class of the generation derives from it.
template <class Engine, int Generation>
class ComponentGeneration : public FrameRegistration<ComponentGeneration<Engine, Generation>, Engine>
{
public:
    ComponentGeneration(ComponentManager* manager, const ComponentCreateParams& params)
        : FrameRegistration<ComponentGeneration, Engine>(manager, params, Generation)
    {
    }
    ~ComponentGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = Engine::class_info(Generation);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return Engine::describe(Generation); }

    // An engine whose items hold more than the inputs (settings of its own) describes them per generation:
    //     static void create_component_schema(Serialization::Schema& item, int generation);
    //     static void create_defaults_schema(Serialization::Schema& item, int generation);
    static void create_component_schema(Serialization::Schema& item)
    {
        if constexpr (requires { Engine::create_component_schema(item, Generation); })
            Engine::create_component_schema(item, Generation);
        else
            FrameRegistration<ComponentGeneration, Engine>::create_component_schema(item);
    }
    static void create_defaults_schema(Serialization::Schema& item)
    {
        if constexpr (requires { Engine::create_defaults_schema(item, Generation); })
            Engine::create_defaults_schema(item, Generation);
        else
            FrameRegistration<ComponentGeneration, Engine>::create_defaults_schema(item);
    }
};

// An input of a class's interface description: name, caption, type and flags, in declaration order, and
// for an integer input its range (none while both ends are 0).
struct InputDeclaration
{
    const wchar_t* name;
    const wchar_t* caption;
    uint32_t type;
    uint32_t flags;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
};

// A greyscale input captioned by its name, samplable (a map may feed it) unless told otherwise.
constexpr InputDeclaration value_input(const wchar_t* name, uint32_t flags = CONNECTION_POINT_SAMPLABLE)
{
    return {name, name, CONNECTION_POINT_GRAYSCALE, flags};
}
// A boolean input captioned by its name: a plain setting, or samplable (a map may drive it per point).
constexpr InputDeclaration bool_input(const wchar_t* name, bool samplable)
{
    return {name, name, CONNECTION_POINT_BOOL, samplable ? CONNECTION_POINT_SAMPLABLE : 0u};
}

// Adds one declared input to a description.
void declare_input(ComponentInterfaceDescription& description, const InputDeclaration& declaration);

// An interface description from a list of inputs, with the named input (when given) as the default
// connection of the kind (a map source by default).
ComponentInterfaceDescription describe_inputs(std::initializer_list<InputDeclaration> inputs,
                                              const wchar_t* default_input = nullptr,
                                              int32_t default_kind = DEFAULT_MAP);

} // namespace PVNLib

// Registers a component class of namespace PVNLib from a static initialiser of its source file.
#define PVN_REGISTER_COMPONENT(T)                                                                             \
    namespace                                                                                                 \
    {                                                                                                         \
    [[maybe_unused]] const bool registered_##T = ::PVNLib::ComponentRegistrar<::PVNLib::T>::register_class(); \
    }
