/*
 * Gives curves and maps a class that is looked up by name in the component dispatcher instead of
 * being fixed at compile time. The constructor takes the input description from the dispatcher,
 * and later class queries go back to it with the stored name, so changing that name is what moves
 * a component to another class. The sampling methods give the fallback output.
 */
#include "PVNLib/Graph/CustomComponent.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

// Base is constructed before m_dispatcher and m_class_name, so the interface description has to
// come from the constructor's parameters.
template <class Base>
CustomComponent<Base>::CustomComponent(ComponentManager* manager, TheComponentDispatcher& dispatcher,
                                       const std::wstring& class_name, const ComponentCreateParams& params)
    : Base(manager, params, dispatcher.get_interface_description(class_name)), m_dispatcher(dispatcher),
      m_class_name(class_name)
{
}

template <class Base>
const ClassInfo& CustomComponent<Base>::get_class_info() const
{
    return m_dispatcher.get_class_info(m_class_name);
}

template <class Base>
void CustomComponent<Base>::set_custom_class(const CustomClassDefinition& definition)
{
    const std::wstring& new_name = definition.get_class_name();
    if (new_name == m_class_name)
        return;
    // Both definitions are fetched from the dispatcher by name; the argument only supplies the new
    // name.
    const CustomClassDefinition& current = m_dispatcher.get_custom_class(m_class_name);
    const CustomClassDefinition& target = m_dispatcher.get_custom_class(new_name);
    if (!TheComponentDispatcher::is_compatible_custom_class(current, target))
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Unable to replace the custom class %ls with the class %ls because their descriptors are not compatible",
            m_class_name.c_str(), new_name.c_str()));
    // Reached only after the compatibility test, so a rejected move throws with the old name still
    // in place.
    m_class_name = new_name;
}

template <class Base>
const ClassInfo& CustomComponent<Base>::get_class_info_static()
{
    throw Zelk::RuntimeError(L"Static class information for custom components is not supported");
}

template <class Base>
ComponentInterfaceDescription CustomComponent<Base>::get_class_interface_description()
{
    throw Zelk::RuntimeError(L"Static component interface is not available for custom components.");
}

template <class Base>
void CustomComponent<Base>::create_component_schema(Serialization::Schema& item)
{
    // Called without an instance, so nothing specific to one custom class can enter the schema.
    FilterComponent::create_component_schema(item);
}

// The member templates are defined in this source, so each Base in use needs an explicit
// instantiation here.
template class CustomComponent<Curve>;
template class CustomComponent<Map>;

// ---- Curve ----

CustomCurve::CustomCurve(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                         const ComponentCreateParams& params)
    : CustomComponent(manager, dispatcher, class_name, params)
{
}

CustomCurve::~CustomCurve()
{
    // Runs in the destructor body, before any member or base is destroyed.
    prepare_destruction();
}

void CustomCurve::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    record.value = record.t;
}

// ---- Map ----

CustomMap::CustomMap(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                     const ComponentCreateParams& params)
    : CustomComponent(manager, dispatcher, class_name, params)
{
}

CustomMap::~CustomMap()
{
    prepare_destruction();
}

void CustomMap::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    record.red = 1.0;
    record.green = 1.0;
    record.blue = 1.0;
    record.alpha = 1.0;
}

} // namespace PVNLib
