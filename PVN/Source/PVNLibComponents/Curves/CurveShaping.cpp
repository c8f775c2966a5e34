#include "PVNLibComponents/Curves/CurveShaping.h"

#include "PVNLib/ComponentInterface.h"
#include "PVNLib/ConnectionPoint.h"

namespace PVNLib::Curves
{

ClassInfo current_curve_class(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category)
{
    return ClassInfo(class_name, display_name, category, PLACEMENT_CURVES, true, CLASS_TYPE_CURVE);
}

ClassInfo obsolete_curve_class(const wchar_t* class_name, const wchar_t* display_name)
{
    return ClassInfo(class_name, display_name, L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_CURVE);
}

void add_value_inputs(ComponentInterfaceDescription& description, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* name : names)
        description.add_connection_point(name, name, CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE);
}

void add_bool_input(ComponentInterfaceDescription& description, const wchar_t* name, bool samplable)
{
    description.add_connection_point(name, name, CONNECTION_POINT_BOOL, samplable ? CONNECTION_POINT_SAMPLABLE : 0u);
}

ConnectionPoint& find_point(RenderableComponent& component, const wchar_t* name)
{
    return *component.get_interface().get_connection_point(name);
}

void apply_value_default(ValueInput& input, const Serialization::DataItem* defaults, double value)
{
    input.apply_default(defaults, value);
}

void apply_value_default(ValueInput& input, const Serialization::DataItem* defaults, double value, uint32_t perks)
{
    apply_value_default(input, defaults, value);
    input.point->set_perks(perks);
}

void create_component_schema(Serialization::Schema& item, const ComponentInterfaceDescription& description)
{
    FilterComponent::create_component_schema(item);
    description.create_schema(item);
}

ComponentInterfaceDescription WindowCurve::describe_window(const wchar_t* shape, int generation)
{
    ComponentInterfaceDescription description;
    if (shape != nullptr)
        add_value_inputs(description, {shape});
    add_value_inputs(description, {L"Start", L"End", L"Minimum", L"Maximum"});
    add_bool_input(description, L"Invert", generation != 1);
    description.set_default_connection(shape != nullptr ? shape : L"Start", DEFAULT_MAP);
    return description;
}

WindowCurve::WindowCurve(ComponentManager* manager, const ComponentCreateParams& params,
                         const ComponentInterfaceDescription& description)
    : Curve(manager, params, description), m_maximum(find_point(*this, L"Maximum")),
      m_minimum(find_point(*this, L"Minimum")), m_end(find_point(*this, L"End")), m_start(find_point(*this, L"Start")),
      m_invert(find_point(*this, L"Invert"))
{
}

void WindowCurve::update_window()
{
    m_minimum.update();
    m_maximum.update();
    m_start.update();
    m_end.update();
    m_invert.update();
}

} // namespace PVNLib::Curves
