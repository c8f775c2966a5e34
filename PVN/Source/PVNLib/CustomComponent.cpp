/*
 * Provides the curve and map components whose class is defined at run time and found by name in
 * the dispatcher. Each component owns a CustomClassBinding, which stores the class name and
 * resolves it on demand, while the component's interface is fixed at construction from that
 * class's description. Sampling gives neutral results: a curve returns its input and a map returns
 * opaque white. The static class queries have no meaning without a class name, so they raise.
 */
#include "PVNLib/CustomComponent.h"

#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/CustomClassDefinition.h"
#include "PVNLib/SamplingContext.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

CustomClassBinding::CustomClassBinding(TheComponentDispatcher& dispatcher, const std::wstring& class_name)
    : m_dispatcher(dispatcher), m_class_name(class_name)
{
}

const ClassInfo& CustomClassBinding::get_class_info() const
{
    // Looked up by name on each call, so a successful set_class() takes effect at once.
    return m_dispatcher.get_class_info(m_class_name);
}

void CustomClassBinding::set_class(const CustomClassDefinition& definition)
{
    const std::wstring& new_name = definition.get_class_name();
    // Binding to the same class again is a no-op and skips the lookups and the compatibility
    // check.
    if (new_name == m_class_name)
        return;
    const CustomClassDefinition& current = m_dispatcher.get_custom_class(m_class_name);
    // Both sides of the check come from the dispatcher; the definition passed in supplies only the
    // name.
    const CustomClassDefinition& target = m_dispatcher.get_custom_class(new_name);
    // The component keeps the interface it was constructed with, so only a class with compatible
    // descriptors may take over. The throw comes before the assignment, so a refused change leaves
    // the old binding in place.
    if (!TheComponentDispatcher::is_compatible_custom_class(current, target))
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Unable to replace the custom class %ls with the class %ls because their descriptors are not compatible",
            m_class_name.c_str(), new_name.c_str()));
    m_class_name = new_name;
}

// Must not return: the callers that should give back a value have no return statement after this
// call.
void CustomClassBinding::raise_no_static_class_info()
{
    throw Zelk::RuntimeError(L"Static class information for custom components is not supported");
}

void CustomClassBinding::raise_no_static_interface()
{
    throw Zelk::RuntimeError(L"Static component interface is not available for custom components.");
}

// ---- Curve ----

CustomCurve::CustomCurve(ComponentManager* manager, TheComponentDispatcher& dispatcher,
                         const std::wstring& class_name, const ComponentCreateParams& params)
    : Curve(manager, params, dispatcher.get_interface_description(class_name)), m_binding(dispatcher, class_name)
{
}

CustomCurve::~CustomCurve()
{
    // Run from this destructor so that virtual calls still find the overrides of CustomCurve.
    prepare_destruction();
}

void CustomCurve::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    // The identity curve: an input t of 0.25 gives the value 0.25.
    record.value = record.t;
}

const ClassInfo& CustomCurve::get_class_info_static()
{
    CustomClassBinding::raise_no_static_class_info();
}

ComponentInterfaceDescription CustomCurve::get_class_interface_description()
{
    CustomClassBinding::raise_no_static_interface();
}

void CustomCurve::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

// ---- Map ----

CustomMap::CustomMap(ComponentManager* manager, TheComponentDispatcher& dispatcher, const std::wstring& class_name,
                     const ComponentCreateParams& params)
    : Map(manager, params, dispatcher.get_interface_description(class_name)), m_binding(dispatcher, class_name)
{
}

CustomMap::~CustomMap()
{
    prepare_destruction();
}

void CustomMap::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    // Opaque white at every position; neither the context nor the record's input is consulted.
    record.red = 1.0;
    record.green = 1.0;
    record.blue = 1.0;
    record.alpha = 1.0;
}

const ClassInfo& CustomMap::get_class_info_static()
{
    CustomClassBinding::raise_no_static_class_info();
}

ComponentInterfaceDescription CustomMap::get_class_interface_description()
{
    CustomClassBinding::raise_no_static_interface();
}

void CustomMap::create_component_schema(Serialization::Schema& item)
{
    // The schema is the one shared by filter components, with nothing added for the custom class.
    FilterComponent::create_component_schema(item);
}

} // namespace PVNLib
