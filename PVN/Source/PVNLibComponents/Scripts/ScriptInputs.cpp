/*
 * Reads each connection point once, when rebuild() constructs its ScriptInput, and answers later
 * reads from the stored copy. Every value getter first checks the input's type, then whether a map
 * or curve is present where that matters, so a refusal surfaces as an exception and not as a
 * default value of the wrong member. LuaInputSamplingException mostly reports a type mismatch,
 * StateError a map or curve that is present or missing against the request, and RuntimeError a
 * list input or a number outside the table.
 */
#include "PVNLibComponents/Scripts/ScriptInputs.h"

#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{
// Any kind other than colour or greyscale is worded as a curve; the result is only used in error
// texts.
const wchar_t* get_sample_kind_name(int32_t kind)
{
    switch (kind)
    {
    case SCRIPT_SAMPLE_COLOR:
        return L"color";
    case SCRIPT_SAMPLE_GRAYSCALE:
        return L"grayscale";
    default:
        return L"curve";
    }
}

// Being noreturn, it can end a switch case or a check without a return or break after it.
[[noreturn]] void raise_list_input()
{
    throw Zelk::RuntimeError(L"Scripts does not support list inputs.");
}
} // namespace

// m_hdr is computed from m_type and m_flags, so both must stay declared before it in the class.
// The map and curve are held as plain pointers that are never released here, so they must outlive
// the reads.
ScriptInput::ScriptInput(ConnectionPoint& point)
    : m_point(&point), m_type(static_cast<int32_t>(point.get_type())), m_flags(static_cast<int32_t>(point.get_flags())),
      m_name(point.get_name()),
      m_global_name(Zelk::Strings::narrow(Zelk::Strings::to_upper(Zelk::Strings::trim(point.get_name())))),
      m_hdr((m_type == SCRIPT_INPUT_COLOR || m_type == SCRIPT_INPUT_GRAYSCALE) && (m_flags & FLAG_HDR) != 0)
{
    switch (m_type)
    {
    case SCRIPT_INPUT_CHECKBOX:
        m_boolean = point.get_bool_value();
        break;
    case SCRIPT_INPUT_ANGLE:
        m_number = point.get_real_value();
        break;
    case SCRIPT_INPUT_COLOR:
        // A connected colour stores only the map and leaves m_color at zeros; m_map being null is
        // what later tells get_color() that the constant is valid.
        if (point.has_samplable_source())
            m_map = point.get_map();
        else
        {
            const RGBAColor color = point.get_color_value();
            m_color[0] = color.r;
            m_color[1] = color.g;
            m_color[2] = color.b;
            m_color[3] = color.a;
        }
        break;
    case SCRIPT_INPUT_GRAYSCALE:
        if (point.has_samplable_source())
            m_map = point.get_map();
        else
            m_number = m_hdr ? point.get_big_value() : point.get_real_value();
        break;
    case SCRIPT_INPUT_CURVE:
        m_curve = point.get_curve();
        break;
    // A list is captured like an integer without complaint; it is refused only when a script asks
    // for its value, so its presence alone does not stop rebuild().
    case SCRIPT_INPUT_INTEGER:
    case SCRIPT_INPUT_LIST:
        m_integer = static_cast<int32_t>(point.get_unsigned_value());
        break;
    default:
        break;
    }
}

const wchar_t* ScriptInput::get_type_name() const
{
    switch (m_type)
    {
    case SCRIPT_INPUT_CHECKBOX:
        return L"Checkbox";
    case SCRIPT_INPUT_INTEGER:
        return L"Intslider";
    case SCRIPT_INPUT_ANGLE:
        return L"Angle";
    case SCRIPT_INPUT_COLOR:
        return L"Color";
    case SCRIPT_INPUT_GRAYSCALE:
        // Maps and sliders share one type and differ by flag: flags 0x14 contain 0x10 and give
        // "Grayscale", flags 0x4 give "Slider".
        return (m_flags & FLAG_GRAYSCALE_MAP) != 0 ? L"Grayscale" : L"Slider";
    case SCRIPT_INPUT_CURVE:
        return L"Curve";
    case SCRIPT_INPUT_LIST:
        raise_list_input();
    default:
        return L"";
    }
}

// The kind text of a requested type; a greyscale request is a slider value (the only greyscale request
// made by type).
const wchar_t* ScriptInput::get_kind_text(int32_t type) const
{
    switch (type)
    {
    case SCRIPT_INPUT_CHECKBOX:
        return L"Checkbox value";
    case SCRIPT_INPUT_INTEGER:
        return L"Intslider value";
    case SCRIPT_INPUT_ANGLE:
        return L"Angle value";
    case SCRIPT_INPUT_GRAYSCALE:
        return L"Slider value";
    case SCRIPT_INPUT_COLOR:
        return L"Color sample";
    case SCRIPT_INPUT_CURVE:
        return L"Curve sample";
    case SCRIPT_INPUT_LIST:
        raise_list_input();
    default:
        return L"";
    }
}

// The list test comes first so that a list raises its own RuntimeError whatever type was
// requested.
void ScriptInput::require_type(int32_t type) const
{
    if (m_type == SCRIPT_INPUT_LIST)
        raise_list_input();
    if (m_type != type)
        throw LuaInputSamplingException(
            format(L"Failed to get %ls for %ls input", get_kind_text(type), get_type_name()));
}

void ScriptInput::require_sample_types(std::initializer_list<int32_t> types, int32_t sample_kind) const
{
    if (m_type == SCRIPT_INPUT_LIST)
        raise_list_input();
    for (int32_t type : types)
        if (type == m_type)
            return;
    throw LuaInputSamplingException(
        format(L"Failed to get %ls sample for %ls input", get_sample_kind_name(sample_kind), get_type_name()));
}

// Only a greyscale input without the map flag is refused; colour inputs pass whatever their flags.
void ScriptInput::require_samplable() const
{
    if (m_type == SCRIPT_INPUT_GRAYSCALE && (m_flags & FLAG_GRAYSCALE_MAP) == 0)
        throw Zelk::StateError(format(L"Cannot get map value for non-samplable input '%ls'.", m_name.c_str()));
}

bool ScriptInput::is_mapped(int32_t sample_kind) const
{
    // Type before samplability: a curve input then fails with the sample error, and only a slider
    // reaches the non-samplable one.
    require_sample_types({SCRIPT_INPUT_COLOR, SCRIPT_INPUT_GRAYSCALE}, sample_kind);
    require_samplable();
    return m_map != nullptr;
}

const double* ScriptInput::get_color(int32_t sample_kind) const
{
    require_sample_types({SCRIPT_INPUT_COLOR}, sample_kind);
    if (m_map != nullptr)
        throw Zelk::StateError(format(L"Cannot get color value for mapped input '%ls'.", m_name.c_str()));
    return m_color;
}

// Makes the same checks as is_mapped() but throws where that returns false, so callers ask
// is_mapped() first when a constant is acceptable.
Map* ScriptInput::get_source_map(int32_t sample_kind) const
{
    require_sample_types({SCRIPT_INPUT_COLOR, SCRIPT_INPUT_GRAYSCALE}, sample_kind);
    require_samplable();
    if (m_map == nullptr)
        throw Zelk::StateError(format(L"Cannot get map value for unmapped input '%ls'.", m_name.c_str()));
    return m_map;
}

double ScriptInput::get_grayscale_value(int32_t sample_kind) const
{
    // Narrows to greyscale before is_mapped(), which would also let a colour input through.
    require_sample_types({SCRIPT_INPUT_GRAYSCALE}, sample_kind);
    // Only a greyscale map input gets here (a slider fails in is_mapped), so its kind text is a sample's.
    if (is_mapped(sample_kind))
        throw LuaInputSamplingException(
            format(L"Cannot get %ls for mapped input '%ls'.", L"Grayscale sample", m_name.c_str()));
    return m_number;
}

// Throws for an unconnected curve; has_curve() makes the same type check and lets a caller test
// for that beforehand.
Curve* ScriptInput::get_curve(int32_t sample_kind) const
{
    require_sample_types({SCRIPT_INPUT_CURVE}, sample_kind);
    if (m_curve == nullptr)
        throw Zelk::StateError(format(L"Cannot get curve value for unmapped input '%ls'.", m_name.c_str()));
    return m_curve;
}

bool ScriptInput::has_curve() const
{
    require_sample_types({SCRIPT_INPUT_CURVE}, SCRIPT_SAMPLE_CURVE);
    return m_curve != nullptr;
}

bool ScriptInput::get_checkbox_value() const
{
    require_type(SCRIPT_INPUT_CHECKBOX);
    return m_boolean;
}

int32_t ScriptInput::get_integer_value() const
{
    require_type(SCRIPT_INPUT_INTEGER);
    return m_integer;
}

double ScriptInput::get_angle_value() const
{
    // Angles and greyscale constants share m_number, so this test is what keeps one from being
    // read as the other.
    require_type(SCRIPT_INPUT_ANGLE);
    return m_number;
}

double ScriptInput::get_slider_value() const
{
    require_type(SCRIPT_INPUT_GRAYSCALE);
    return m_number;
}

// Clearing first restarts the numbering at 1 and invalidates references and pointers obtained from
// get_input() or find(). If a point's getter throws, the table keeps the inputs added before it.
void ScriptInputTable::rebuild(const RenderableComponent& component)
{
    m_inputs.clear();
    for (ConnectionPoint* point : component.get_interface())
        m_inputs.emplace_back(*point);
}

const ScriptInput& ScriptInputTable::get_input(int32_t number) const
{
    // With three inputs, 1 to 3 map to indices 0 to 2, while 0 and 4 throw. The unsigned cast
    // makes -1 appear as 4294967295 in the message.
    if (!find_input(number))
        throw Zelk::RuntimeError(
            format(L"Failed to find component input with index %u.", static_cast<uint32_t>(number)));
    return m_inputs[static_cast<std::size_t>(number - 1)];
}

} // namespace PVNLib
