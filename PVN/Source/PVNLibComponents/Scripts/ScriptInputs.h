// The inputs of a script component as the script sees them: numbered from 1 in the order of the component's
// connection points, each with its type, names and the value it had when the script was prepared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{

class ConnectionPoint;
class Curve;
class Map;
class RenderableComponent;

enum ScriptInputType : int32_t
{
    SCRIPT_INPUT_CHECKBOX = 0,
    SCRIPT_INPUT_INTEGER = 1,
    SCRIPT_INPUT_ANGLE = 2,
    SCRIPT_INPUT_COLOR = 3,
    SCRIPT_INPUT_GRAYSCALE = 4,
    SCRIPT_INPUT_CURVE = 5,
    SCRIPT_INPUT_LIST = 6,
};

// Sample kinds a sampling host function asks for.
enum ScriptSampleKind : int32_t
{
    SCRIPT_SAMPLE_COLOR = 0,
    SCRIPT_SAMPLE_GRAYSCALE = 1,
    SCRIPT_SAMPLE_CURVE = 2,
};

class ScriptInput
{
public:
    static constexpr int32_t FLAG_HDR = 0x4;
    static constexpr int32_t FLAG_REQUIRED = 0x8;
    static constexpr int32_t FLAG_GRAYSCALE_MAP = 0x10;

    // Captures the point's value; errors of the point's getters pass through.
    explicit ScriptInput(ConnectionPoint& point);

    ConnectionPoint* get_point() const { return m_point; }
    int32_t get_type() const { return m_type; }
    int32_t get_flags() const { return m_flags; }
    const std::wstring& get_name() const { return m_name; }
    const std::string& get_global_name() const { return m_global_name; }
    bool is_hdr() const { return m_hdr; }

    // "Checkbox", "Intslider", "Angle", "Color", "Grayscale" / "Slider", "Curve"; RuntimeError for lists.
    const wchar_t* get_type_name() const;

    // LuaInputSamplingException "Failed to get %ls for %ls input" unless the input has the type.
    void require_type(int32_t type) const;
    // LuaInputSamplingException "Failed to get %ls sample for %ls input" unless the type is listed.
    void require_sample_types(std::initializer_list<int32_t> types, int32_t sample_kind) const;

    bool is_mapped(int32_t sample_kind) const;
    const double* get_color(int32_t sample_kind) const;
    Map* get_source_map(int32_t sample_kind) const;
    double get_grayscale_value(int32_t sample_kind) const;
    Curve* get_curve(int32_t sample_kind) const;
    bool has_curve() const;
    bool get_checkbox_value() const;
    int32_t get_integer_value() const;
    double get_angle_value() const;
    double get_slider_value() const;

private:
    const wchar_t* get_kind_text(int32_t type) const;
    void require_samplable() const;

    ConnectionPoint* m_point;
    int32_t m_type;
    int32_t m_flags;
    std::wstring m_name;
    std::string m_global_name;
    bool m_hdr;
    bool m_boolean = false;
    int32_t m_integer = 0;
    double m_number = 0.0;
    Map* m_map = nullptr;
    Curve* m_curve = nullptr;
    double m_color[4] = {0.0, 0.0, 0.0, 0.0};
};

class ScriptInputTable
{
public:
    // One input per connection point of the component, numbered from 1.
    void rebuild(const RenderableComponent& component);
    void clear() { m_inputs.clear(); }

    int32_t get_count() const { return static_cast<int32_t>(m_inputs.size()); }
    bool find_input(int32_t number) const { return number >= 1 && number <= get_count(); }
    // RuntimeError "Failed to find component input with index %u." for a number outside the table.
    const ScriptInput& get_input(int32_t number) const;
    // Null for a number outside the table.
    const ScriptInput* find(int32_t number) const
    {
        return find_input(number) ? &m_inputs[static_cast<std::size_t>(number - 1)] : nullptr;
    }

private:
    std::vector<ScriptInput> m_inputs;
};

} // namespace PVNLib
