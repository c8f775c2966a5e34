#include "PVNLibComponents/Curves/CurveShaping.h"

#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoint.h"

namespace PVNLib::Curves
{

ComponentInterfaceDescription WindowCurve::describe_window(const wchar_t* shape, int generation)
{
    ComponentInterfaceDescription description;
    if (shape != nullptr)
        declare_input(description, value_input(shape));
    for (const wchar_t* name : {L"Start", L"End", L"Minimum", L"Maximum"})
        declare_input(description, value_input(name));
    declare_input(description, bool_input(L"Invert", generation != 1));
    description.set_default_connection(shape != nullptr ? shape : L"Start", DEFAULT_MAP);
    return description;
}

WindowCurve::WindowCurve(ComponentManager* manager, const ComponentCreateParams& params,
                         const ComponentInterfaceDescription& description, int generation, const wchar_t* shape)
    : CurveEngine(manager, params, description), m_invert_is_input(generation != 1)
{
    construct([&] {
        if (shape != nullptr)
            m_shape = ValueInput(input(shape));
        m_maximum = ValueInput(input(L"Maximum"));
        m_minimum = ValueInput(input(L"Minimum"));
        m_end = ValueInput(input(L"End"));
        m_start = ValueInput(input(L"Start"));
        if (m_invert_is_input)
            m_invert = BoolInput(input(L"Invert"));
        m_invert_flag = false;
    });
}

void WindowCurve::update_window()
{
    m_minimum.update();
    m_maximum.update();
    m_start.update();
    m_end.update();
    update_invert();
}

void WindowCurve::update_invert()
{
    if (m_invert_is_input)
        m_invert.update();
    else
        m_invert_flag = input(L"Invert").get_bool_value();
}

void WindowCurve::apply_invert_default(const Serialization::DataItem* defaults)
{
    if (m_invert_is_input)
        m_invert.apply_default(defaults, false);
    else
        input(L"Invert").apply_default_bool_value(defaults, false);
}

} // namespace PVNLib::Curves
