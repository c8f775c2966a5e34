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
                         const ComponentInterfaceDescription& description, const wchar_t* shape)
    : CurveEngine(manager, params, description)
{
    construct([&] {
        if (shape != nullptr)
            m_shape = ValueInput(input(shape));
        m_maximum = ValueInput(input(L"Maximum"));
        m_minimum = ValueInput(input(L"Minimum"));
        m_end = ValueInput(input(L"End"));
        m_start = ValueInput(input(L"Start"));
        m_invert = BoolInput(input(L"Invert"));
    });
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
