// The bases of components whose class is defined inside a filter (groups, scripts): their inputs and class
// information come from the filter's custom class definition, held by the component dispatcher, and they
// can move to another custom class whose definition is compatible.
#pragma once

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"

#include <string>

namespace PVNLib
{

namespace Serialization
{
class Schema;
}

class CustomClassDefinition;
class TheComponentDispatcher;

// What both custom bases add to their output kind (Curve or Map): the dispatcher and the current class name.
template <class Base>
class CustomComponent : public Base, public virtual Zelk::Features::NonCopyable
{
public:
    CustomComponent(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                    const ComponentCreateParams& params);

    // The dispatcher's class information for the current class name.
    const ClassInfo& get_class_info() const override;
    bool supports_default_values() const override { return false; }
    bool is_custom_component() const override { return true; }
    // Moves to the definition's class when it is compatible with the current one; nothing for the current name.
    void set_custom_class(const CustomClassDefinition& definition) override;

    TheComponentDispatcher& get_dispatcher() const { return m_dispatcher; }
    const std::wstring& get_custom_class_name() const { return m_class_name; }

    [[noreturn]] static const ClassInfo& get_class_info_static();
    [[noreturn]] static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);

private:
    TheComponentDispatcher& m_dispatcher;
    std::wstring m_class_name;
};

extern template class CustomComponent<Curve>;
extern template class CustomComponent<Map>;

// A curve whose class is defined per filter. Unless a derived class computes otherwise, the identity curve.
class CustomCurve : public CustomComponent<Curve>, public virtual Zelk::Features::NonCopyable
{
public:
    CustomCurve(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                const ComponentCreateParams& params);
    ~CustomCurve() override;

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static uint32_t get_class_type() { return CLASS_TYPE_CURVE; }
};

// A map whose class is defined per filter. Unless a derived class computes otherwise, opaque white.
class CustomMap : public CustomComponent<Map>, public virtual Zelk::Features::NonCopyable
{
public:
    CustomMap(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
              const ComponentCreateParams& params);
    ~CustomMap() override;

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static uint32_t get_class_type() { return CLASS_TYPE_MAP; }
};

} // namespace PVNLib
