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

#include "PVNLib/CachedInputs.h"
#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterface.h"
#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ComponentRegistrar.h"
#include "PVNLib/Curve.h"
#include "PVNLib/FilterComponent.h"
#include "PVNLib/Map.h"
#include "PVNLib/Serialization.h"

#include <string>
#include <utility>

namespace PVNLib
{

template <class T, class Base>
class ComponentFrame : public Base
{
public:
    const ClassInfo& get_class_info() const override { return T::get_class_info_static(); }

    // The class's item in the filter file schema: the common component items, then one per input.
    static void create_component_schema(Serialization::Schema& item)
    {
        FilterComponent::create_component_schema(item);
        T::get_class_interface_description().create_schema(item);
    }
    // The class's item in the component defaults schema: one per input.
    static void create_defaults_schema(Serialization::Schema& item)
    {
        T::get_class_interface_description().create_schema(item);
    }
    // Reached only for a class with a preset kind; such a class declares its own.
    static void create_preset_schema(Serialization::Schema& item) { FilterComponent::create_preset_schema(item); }

protected:
    ComponentFrame(ComponentManager* manager, const ComponentCreateParams& params)
        : Base(manager, params, T::get_class_interface_description())
    {
    }

    // The connection point of that name; ArgumentError "Connection point '%ls' not found in component
    // interface %p." when the interface has none.
    ConnectionPoint& input(const std::wstring& name) { return *this->get_interface().get_connection_point(name); }

    // Records the branch, step or period a sample took: the choice XOR the component's salt, merged into the
    // record's checksum (nothing when the two are equal).
    void merge_choice(SampleRecord& record, uint32_t choice) const
    {
        record.checksum = merge_sample_checksum(record.checksum, this->get_checksum_salt() ^ choice);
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
        try
        {
            std::forward<Steps>(steps)();
        }
        catch (...)
        {
            try
            {
                this->release();
            }
            catch (...)
            {
            }
            throw;
        }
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

// An input of a class's interface description: name, caption, type and flags, in declaration order.
struct InputDeclaration
{
    const wchar_t* name;
    const wchar_t* caption;
    uint32_t type;
    uint32_t flags;
};

// An interface description from a list of inputs, with the named input (when given) as the default
// connection of the kind (a map source by default).
ComponentInterfaceDescription describe_inputs(std::initializer_list<InputDeclaration> inputs,
                                              const wchar_t* default_input = nullptr,
                                              int32_t default_kind = DEFAULT_MAP);

} // namespace PVNLib

// Registers a component class of namespace PVNLib from a static initialiser of its source file.
#define PVN_REGISTER_COMPONENT(T)                                                                                    \
    namespace                                                                                                        \
    {                                                                                                                \
    [[maybe_unused]] const bool registered_##T = ::PVNLib::ComponentRegistrar<::PVNLib::T>::register_class();       \
    }
