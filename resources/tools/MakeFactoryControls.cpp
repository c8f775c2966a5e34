// Writes the controls and presets of the factory filters, as the tables of resources/FactoryLibrary/Controls say,
// into the example filters they are made from.
//
// Usage: pvn-factory-controls write TABLES EXAMPLES [CURVE-PRESETS-FOLDER]
//        pvn-factory-controls check TABLES EXAMPLES [CURVE-PRESETS-FOLDER]
//        pvn-factory-controls describe FILTER... [--curve-presets FOLDER]
//
// write rebuilds every filter the tables name: the table's controls take the place of those the filter held,
// each driving its inputs with the default that gives the inputs the values they hold (checked bit for bit on
// the values the components read), the presets are made from the table, then the filter is saved as the editor
// saves it. check does the same in memory and names every file that differs from what write would make.
// describe prints the inputs of every component of the filters, with their kinds, ranges and values: what a
// table's author needs to choose the controls.
#include "FactoryControls.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/StringListConnectionPoint.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace PVNLib::Serialization;
using Zelk::Strings::format;
using Zelk::Strings::from_utf8;

// Connection point type numbers.
constexpr std::uint32_t POINT_BOOL = 0;
constexpr std::uint32_t POINT_UNSIGNED = 1;
constexpr std::uint32_t POINT_ANGLE = 2;
constexpr std::uint32_t POINT_COLOR = 3;
constexpr std::uint32_t POINT_GRAYSCALE = 4;
constexpr std::uint32_t POINT_CURVE = 5;
constexpr std::uint32_t POINT_LIST = 6;

// How far from the computed control value a default is looked for that gives the input its value bit for bit.
constexpr int NUDGE_STEPS = 4096;
// The slider positions a preset's values land on: whole percents, as the slider shows them.
constexpr double PRESET_STEP = 0.01;

[[noreturn]] void fail(const FactoryControls::Filter& filter, const std::string& message)
{
    throw Zelk::RuntimeError(from_utf8(filter.table + ": " + filter.file + ": " + message));
}

std::string narrow(const std::wstring& text)
{
    return Zelk::Strings::to_utf8(text);
}

std::string read_bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::unique_ptr<DataItem> read_filter(const fs::path& path, std::unique_ptr<Schema>& schema)
{
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    XMLSerializer serializer(PVNLib::get_filter_schema());
    std::unique_ptr<DataItem> root = serializer.read(file, false);
    closer.close();
    if (serializer.owns_schema())
        schema = serializer.release_schema();
    return root;
}

std::string write_text(const Schema& schema, const DataItem& root)
{
    Zelk::IO::MemoryStream stream;
    XMLSerializer(schema).write(stream, root);
    std::string text(static_cast<std::size_t>(stream.get_size()), '\0');
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    stream.read(text.size(), text.data());
    stream.release();
    // The repository keeps its text files with line feeds alone; the reader takes either.
    std::string lines;
    lines.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

// A filter's graph, built from its file's root item the way the renderer builds it.
class Graph
{
public:
    Graph(const DataItem& root, const DataItem* curve_presets)
    {
        if (root.has_item(L"CustomClasses"))
            m_dispatcher.load_custom_classes(root.get_item(L"CustomClasses"),
                                             root.has_item(L"Groups") ? &root.get_item(L"Groups") : nullptr);
        m_manager = std::make_unique<PVNLib::ComponentManager>(m_dispatcher, curve_presets, root);
    }
    ~Graph()
    {
        try
        {
            if (m_manager)
                m_manager->release();
            m_manager.reset();
            m_dispatcher.release();
        }
        catch (...)
        {
        }
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    PVNLib::ComponentManager& manager() { return *m_manager; }
    PVNLib::TheComponentDispatcher& dispatcher() { return m_dispatcher; }

private:
    PVNLib::TheComponentDispatcher m_dispatcher;
    std::unique_ptr<PVNLib::ComponentManager> m_manager;
};

// ---- Values of inputs ----

// The value a component reads from an input, as bits, so that two values compare exactly.
struct InputValue
{
    std::uint32_t type = 0;
    std::vector<std::uint64_t> bits;
    std::string text;

    bool operator==(const InputValue& other) const { return type == other.type && bits == other.bits; }
};

std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool is_hdr_grayscale(const PVNLib::ConnectionPoint& point)
{
    return point.get_type() == POINT_GRAYSCALE && point.has_extended_values();
}

InputValue read_input(const PVNLib::ConnectionPoint& point)
{
    InputValue value;
    value.type = point.get_type();
    const auto add = [&value](double number) {
        value.bits.push_back(bits_of(number));
        value.text += (value.text.empty() ? "" : " ") + format("%.17g", number);
    };
    switch (point.get_type())
    {
    case POINT_BOOL:
        value.bits.push_back(point.get_bool_value() ? 1 : 0);
        value.text = point.get_bool_value() ? "on" : "off";
        break;
    case POINT_UNSIGNED:
    case POINT_LIST:
    case POINT_CURVE:
        value.bits.push_back(point.get_unsigned_value());
        value.text = std::to_string(point.get_unsigned_value());
        break;
    case POINT_ANGLE:
        add(point.get_real_value());
        break;
    case POINT_GRAYSCALE:
        add(is_hdr_grayscale(point) ? point.get_big_value() : point.get_real_value());
        break;
    case POINT_COLOR:
    {
        const PVNLib::RGBAColor color = point.get_color_value();
        for (double channel : {color.r, color.g, color.b, color.a})
            add(channel);
        break;
    }
    default:
        value.text = "?";
    }
    return value;
}

// ---- Describing ----

const char* point_kind(const PVNLib::ConnectionPoint& point)
{
    switch (point.get_type())
    {
    case POINT_BOOL:
        return "bool";
    case POINT_UNSIGNED:
        return "unsigned";
    case POINT_ANGLE:
        return "angle";
    case POINT_COLOR:
        return point.has_extended_values() ? "colour HDR" : "colour";
    case POINT_GRAYSCALE:
        return point.has_extended_values() ? "grey HDR" : "grey";
    case POINT_CURVE:
        return "curve";
    case POINT_LIST:
        return "list";
    default:
        return "other";
    }
}

void describe_point(const PVNLib::ConnectionPoint& point)
{
    std::string line = format("    %-16s %-10s", narrow(point.get_name()).c_str(), point_kind(point));
    if (!point.is_visible())
        line += " hidden";
    if ((point.get_flags() & 0x10) != 0)
        line += " map";
    if (point.is_required())
        line += " required";
    if (point.is_connected())
        line += " <- " + narrow(point.get_connected_component()->get_name());
    if (const auto* grey = dynamic_cast<const PVNLib::GrayscaleConnectionPoint*>(&point))
    {
        double low = 0.0;
        double high = 0.0;
        grey->get_real_ui_range(low, high);
        double real_low = 0.0;
        double real_high = 0.0;
        grey->get_real_range(real_low, real_high);
        line += format(" ui %g..%g real %g..%g stored %.17g", low, high, real_low, real_high, grey->get_stored_value());
    }
    else if (const auto* list = dynamic_cast<const PVNLib::StringListConnectionPoint*>(&point);
             list != nullptr && !point.is_required())
    {
        line += format(" %u entries:", list->get_string_count());
        for (std::uint32_t i = 0; i < list->get_string_count() && i < 40; ++i)
            line += " " + std::to_string(i) + "=" + narrow(list->get_string(i));
    }
    else if (point.get_type() == POINT_UNSIGNED)
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        point.get_unsigned_range(low, high);
        line += format(" range %u..%u", low, high);
    }
    if (!point.is_connected() || point.is_controlled())
    {
        try
        {
            line += " = " + read_input(point).text;
        }
        catch (const Zelk::Exception&)
        {
        }
    }
    std::printf("%s\n", line.c_str());
}

void describe(const fs::path& path, const DataItem* curve_presets)
{
    std::unique_ptr<Schema> schema;
    std::unique_ptr<DataItem> root = read_filter(path, schema);
    Graph graph(*root, curve_presets);
    std::printf("== %s\n", path.string().c_str());
    for (const auto& [name, component] : graph.manager().get_components())
    {
        auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component);
        if (renderable == nullptr || component->is_service_component() || name == L"result")
            continue;
        std::printf("  %s (%s)\n", narrow(name).c_str(), narrow(component->get_class_info().get_class_name()).c_str());
        for (const PVNLib::ConnectionPoint* point : renderable->get_interface())
            describe_point(*point);
    }
}

// ---- Building the controls ----

void set_real_item(DataItem& item, const wchar_t* name, double value)
{
    item.add_unique_item(name).add_parameter(TYPE_REAL, L"value").set_real(value);
}

void set_unsigned_item(DataItem& item, const wchar_t* name, std::uint32_t value)
{
    item.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
}

void set_bool_item(DataItem& item, const wchar_t* name, bool value)
{
    item.add_unique_item(name).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(value);
}

// The curve of a curve control: smooth points (symmetrical handles along the neighbours' direction, a sixth of
// the span between them) or, with "lines", corners joined by straight lines.
PVNLib::CurveDefinition make_curve(const std::vector<std::pair<double, double>>& points, bool lines)
{
    std::vector<PVNLib::ControlPoint> control_points;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        if (lines)
        {
            control_points.emplace_back(PVNLib::Corner, points[i].first, points[i].second);
            continue;
        }
        PVNLib::ControlPoint point(PVNLib::Symmetrical, points[i].first, points[i].second);
        const std::pair<double, double>& before = points[i == 0 ? 0 : i - 1];
        const std::pair<double, double>& after = points[i + 1 == points.size() ? i : i + 1];
        const double scale = (i == 0 || i + 1 == points.size()) ? 1.0 / 3.0 : 1.0 / 6.0;
        point.set_symmetrical_handle({-(after.first - before.first) * scale, -(after.second - before.second) * scale},
                                     true);
        control_points.push_back(point);
    }
    return PVNLib::CurveDefinition(control_points, 0, 0, false);
}

// One control of a table built in a graph: the component, the inputs it drives and how a value in the units of
// its first input becomes the control's own value.
class BuiltControl
{
public:
    BuiltControl(const FactoryControls::Filter& filter, const FactoryControls::Control& spec, Graph& graph)
        : m_filter(filter), m_spec(spec), m_graph(graph)
    {
        for (const FactoryControls::Input& input : spec.inputs)
        {
            PVNLib::ConnectionPoint* point =
                graph.manager().get_connection_point(from_utf8(input.component), from_utf8(input.point));
            if (point == nullptr)
                fail(filter, "no input " + input.component + "." + input.point);
            if (point->is_connected())
                fail(filter, "the input " + input.component + "." + input.point + " is fed by " +
                                 narrow(point->get_connected_component()->get_name()));
            m_points.push_back(point);
            m_before.push_back(read_input(*point));
        }
    }

    const FactoryControls::Control& spec() const { return m_spec; }
    PVNLib::ControlComponent& component() const { return *m_control; }

    // Creates the control with the default that keeps the inputs' values and connects it.
    void build()
    {
        PVNLib::ConnectionPoint& first = *m_points.front();
        const std::string& kind = m_spec.class_name;
        DataItem item(from_utf8(kind));
        item.add_parameter(TYPE_ID, L"id").set_id(from_utf8(m_spec.id));
        item.add_unique_item(L"Name")
            .add_parameter(TYPE_STRING, L"value")
            .set_string(Zelk::LocalizedString(m_spec.name, "en"));
        if (kind == "ColorMapControl" || kind == "GrayscaleMapControl")
            build_map_item(item, first);
        else if (kind == "CurveControl")
            make_curve(m_spec.curve, m_spec.lines).store(item);
        else
        {
            set_bool_item(item, L"UseRemapping", uses_remapping());
            if (kind == "CheckboxControl")
            {
                m_default_checked = checked_state(first);
                set_bool_item(item, L"Checked", m_default_checked);
            }
            else if (kind == "IntSliderControl")
            {
                m_default_position = integer_position(first_value_as_integer());
                set_unsigned_item(item, L"RangeMax", integer_positions());
                set_unsigned_item(item, L"Value", m_default_position);
                set_bool_item(item, L"ClampRange", false);
            }
            else
                set_real_item(item, L"Value", default_real());
        }
        m_control = dynamic_cast<PVNLib::ControlComponent*>(m_graph.manager().create_component_from_item(item));
        if (m_control == nullptr)
            fail(m_filter, m_spec.id + " is no control");
        for (std::size_t i = 0; i < m_points.size(); ++i)
        {
            PVNLib::ConnectionPoint* point = m_points[i];
            const std::int32_t verdict = point->check_connection(m_control);
            if (verdict != 0)
                fail(m_filter, format("%s cannot drive %s (verdict %d)", m_spec.id.c_str(),
                                      narrow(point->get_name()).c_str(), verdict));
            point->connect(m_control);
            if (uses_remapping())
                point->fetch_remapper(remapper_item(*point, m_spec.inputs[i]));
        }
        if (kind == "SliderControl" || kind == "AngleControl")
            find_exact_default();
        check_inputs_kept();
    }

    // The control's value for the value text of a preset (in the units of the first input).
    void set_from_text(const std::string& text)
    {
        const std::string& kind = m_spec.class_name;
        if (kind == "CheckboxControl")
        {
            if (text != "on" && text != "off")
                fail(m_filter, m_spec.id + " is \"on\" or \"off\", not \"" + text + "\"");
            m_control->set_bool(text == "on");
        }
        else if (kind == "ColorMapControl")
        {
            const std::optional<std::vector<double>> color = FactoryControls::parse_color(text);
            if (!color)
                fail(m_filter, m_spec.id + " is a colour \"#rrggbb\", not \"" + text + "\"");
            set_map_value(*color);
        }
        else if (kind == "CurveControl")
        {
            DataItem item(L"CurveControl");
            make_curve(FactoryControls::parse_curve_value(text, m_filter.table, 0), m_spec.lines).store(item);
            apply_preset_item(item);
        }
        else
        {
            const std::optional<double> value = FactoryControls::parse_number(text);
            if (!value)
                fail(m_filter, m_spec.id + " takes a number, not \"" + text + "\"");
            if (kind == "GrayscaleMapControl")
                set_map_value({*value});
            else if (kind == "IntSliderControl")
            {
                if (*value != std::floor(*value))
                    fail(m_filter, m_spec.id + " takes a whole number, not \"" + text + "\"");
                m_control->set_unsigned(integer_position(static_cast<std::int64_t>(*value)));
            }
            else
            {
                double position = control_value(*value);
                if (kind == "SliderControl")
                    position = std::round(position / PRESET_STEP) * PRESET_STEP;
                m_control->set_real(std::clamp(position, 0.0, kind == "SliderControl" ? 1.0 : 360.0));
            }
        }
    }

    // Back to the default the control was built with.
    void reset()
    {
        const std::string& kind = m_spec.class_name;
        if (kind == "CheckboxControl")
            m_control->set_bool(m_default_checked);
        else if (kind == "IntSliderControl")
            m_control->set_unsigned(m_default_position);
        else if (kind == "SliderControl" || kind == "AngleControl")
            m_control->set_real(m_default);
        else if (kind == "CurveControl")
        {
            DataItem item(L"CurveControl");
            make_curve(m_spec.curve, m_spec.lines).store(item);
            apply_preset_item(item);
        }
        else
            set_map_value(m_map_default);
        check_inputs_kept();
    }

private:
    bool uses_remapping() const
    {
        if (is_choice_checkbox())
            return true;
        for (const FactoryControls::Input& input : m_spec.inputs)
            if (input.range)
                return true;
        return m_spec.range.has_value() && m_spec.class_name != "ColorMapControl" &&
               m_spec.class_name != "GrayscaleMapControl" && m_spec.class_name != "CurveControl";
    }

    // ---- Check boxes ----

    // A check box that chooses between two values of a whole-number or list input (in place of a two-position
    // integer slider).
    bool is_choice_checkbox() const
    {
        if (m_spec.class_name != "CheckboxControl")
            return false;
        const std::uint32_t type = m_points.front()->get_type();
        return type == POINT_UNSIGNED || type == POINT_LIST || type == POINT_CURVE;
    }

    // The input's values when unchecked and when checked: the table's range, else the input's first two values.
    std::pair<std::uint32_t, std::uint32_t> checkbox_values() const
    {
        if (m_spec.range)
        {
            const auto [unchecked, checked] = *m_spec.range;
            if (unchecked < 0 || checked < 0 || unchecked != std::floor(unchecked) || checked != std::floor(checked) ||
                unchecked == checked)
                fail(m_filter, m_spec.id + ": a check box's values are two different whole numbers");
            return {static_cast<std::uint32_t>(unchecked), static_cast<std::uint32_t>(checked)};
        }
        const PVNLib::ConnectionPoint& point = *m_points.front();
        std::uint32_t low = 0;
        std::uint32_t high = 1;
        if (point.get_type() == POINT_UNSIGNED)
            point.get_unsigned_range(low, high);
        if (high <= low)
            fail(m_filter, m_spec.id + ": a check box on an input without a range needs a range");
        return {low, low + 1};
    }

    bool checked_state(const PVNLib::ConnectionPoint& point) const
    {
        if (!is_choice_checkbox())
        {
            if (m_spec.range)
                fail(m_filter, m_spec.id + ": a check box on an on-off input takes no range");
            return point.get_bool_value();
        }
        const auto [unchecked, checked] = checkbox_values();
        const std::uint32_t value = point.get_unsigned_value();
        if (value != unchecked && value != checked)
            fail(m_filter,
                 format("%s: the input's value %u is neither of the check box's values", m_spec.id.c_str(), value));
        return value == checked;
    }

    // The input's own range in its units: the user-interface range of a greyscale input, 0 to 360 for an
    // angle.
    std::pair<double, double> own_range(const PVNLib::ConnectionPoint& point) const
    {
        if (const auto* grey = dynamic_cast<const PVNLib::GrayscaleConnectionPoint*>(&point))
        {
            double low = 0.0;
            double high = 0.0;
            grey->get_real_ui_range(low, high);
            return {low, high};
        }
        if (point.get_type() == POINT_ANGLE)
            return {0.0, 360.0};
        if (point.get_type() == POINT_COLOR)
            return {0.0, 1.0};
        fail(m_filter, m_spec.id + ": a " + m_spec.class_name + " drives a greyscale, an angle or a grey colour input");
    }

    std::pair<double, double> value_range() const
    {
        if (m_spec.inputs.front().range)
            return *m_spec.inputs.front().range;
        return m_spec.range ? *m_spec.range : own_range(*m_points.front());
    }

    // The stored value of the first input in its own units.
    double first_value() const
    {
        const PVNLib::ConnectionPoint& point = *m_points.front();
        if (const auto* grey = dynamic_cast<const PVNLib::GrayscaleConnectionPoint*>(&point))
            return grey->get_stored_value();
        if (point.get_type() == POINT_COLOR)
        {
            // A slider gives a colour input a grey between two greys.
            const PVNLib::RGBAColor color = point.get_color_value();
            if (color.r != color.g || color.r != color.b || color.a != 1.0)
                fail(m_filter, m_spec.id + ": a slider drives a colour input that holds a grey");
            return color.r;
        }
        return point.get_real_value();
    }

    // A slider's position (0 to 1) or an angle control's angle for a value in the first input's units.
    double control_value(double value) const
    {
        const auto [low, high] = value_range();
        const double fraction = (value - low) / (high - low);
        return m_spec.class_name == "AngleControl" ? fraction * 360.0 : fraction;
    }

    double default_real() const
    {
        const double value = control_value(first_value());
        const double top = m_spec.class_name == "AngleControl" ? 360.0 : 1.0;
        if (!(value >= 0.0 && value <= top))
            fail(m_filter,
                 format("%s: the input's value %g lies outside the control's range", m_spec.id.c_str(), first_value()));
        return value;
    }

    // ---- Integer sliders ----

    std::pair<std::int64_t, std::int64_t> integer_range() const
    {
        const PVNLib::ConnectionPoint& point = *m_points.front();
        if (m_spec.range)
            return {static_cast<std::int64_t>(m_spec.range->first), static_cast<std::int64_t>(m_spec.range->second)};
        if (point.get_type() == POINT_LIST || point.get_type() == POINT_CURVE)
        {
            // The first entries of the list, up to the last position where the table gives one.
            const std::int64_t last =
                static_cast<std::int64_t>(
                    dynamic_cast<const PVNLib::StringListConnectionPoint&>(point).get_string_count()) -
                1;
            return {0, m_spec.max != 0 ? std::min<std::int64_t>(last, std::int64_t(m_spec.max) - 1) : last};
        }
        if (point.get_type() == POINT_UNSIGNED)
        {
            std::uint32_t low = 0;
            std::uint32_t high = 0;
            point.get_unsigned_range(low, high);
            if (high > low)
                return {low, m_spec.max != 0 ? std::min<std::int64_t>(high, std::int64_t(low) + m_spec.max - 1)
                                             : std::int64_t(high)};
        }
        if (m_spec.max != 0)
            return {1, m_spec.max};
        fail(m_filter, m_spec.id + ": an integer slider on an input without a range needs a range");
    }

    std::uint32_t integer_positions() const
    {
        const auto [low, high] = integer_range();
        const std::int64_t count = high - low + 1;
        if (count < 2 || count > 65000)
            fail(m_filter, m_spec.id + ": an integer slider has 2 to 65000 positions");
        return static_cast<std::uint32_t>(count);
    }

    std::int64_t first_value_as_integer() const
    {
        const PVNLib::ConnectionPoint& point = *m_points.front();
        if (point.get_type() == POINT_UNSIGNED || point.get_type() == POINT_LIST || point.get_type() == POINT_CURVE)
            return point.get_unsigned_value();
        const double value = first_value();
        if (value != std::floor(value))
            fail(m_filter, m_spec.id + ": an integer slider drives an input that holds a whole number");
        return static_cast<std::int64_t>(value);
    }

    std::uint32_t integer_position(std::int64_t value) const
    {
        const auto [low, high] = integer_range();
        if (value < low || value > high)
            fail(m_filter, format("%s: %lld lies outside %lld..%lld", m_spec.id.c_str(), static_cast<long long>(value),
                                  static_cast<long long>(low), static_cast<long long>(high)));
        return static_cast<std::uint32_t>(value - low + 1);
    }

    // The remapper of an input: a slider's or an angle's values at its ends; an integer slider's first value.
    DataItem remapper_item(const PVNLib::ConnectionPoint& point, const FactoryControls::Input& input) const
    {
        DataItem item(point.get_name());
        if (is_choice_checkbox())
        {
            const auto [unchecked, checked] = checkbox_values();
            set_unsigned_item(item, L"Checked", checked);
            set_unsigned_item(item, L"Unchecked", unchecked);
            return item;
        }
        const auto [low, high] = input.range ? *input.range : m_spec.range ? *m_spec.range : own_range(point);
        if (m_spec.class_name == "IntSliderControl")
        {
            if (point.get_type() == POINT_UNSIGNED)
            {
                set_unsigned_item(item, L"Offset", static_cast<std::uint32_t>(static_cast<std::int64_t>(low) - 1));
                set_unsigned_item(item, L"Step", 1);
                set_bool_item(item, L"Flip", false);
                return item;
            }
            if (point.get_type() == POINT_LIST || point.get_type() == POINT_CURVE)
                fail(m_filter, m_spec.id + ": an integer slider covers a list's entries, it takes no range");
        }
        if (point.get_type() == POINT_COLOR)
        {
            PVNLib::Utils::write_color(item.add_unique_item(L"Minimum"), low, low, low, 1.0);
            PVNLib::Utils::write_color(item.add_unique_item(L"Maximum"), high, high, high, 1.0);
            return item;
        }
        if (point.get_type() == POINT_ANGLE)
        {
            set_real_item(item, L"Minimum", low);
            set_real_item(item, L"Maximum", high);
            set_real_item(item, L"Offset", 0.0);
            return item;
        }
        set_real_item(item, L"Minimum", low);
        set_real_item(item, L"Maximum", high);
        return item;
    }

    // ---- Map controls ----

    void build_map_item(DataItem& item, const PVNLib::ConnectionPoint& point)
    {
        const bool color = m_spec.class_name == "ColorMapControl";
        if (color != (point.get_type() == POINT_COLOR) || (!color && point.get_type() != POINT_GRAYSCALE))
            fail(m_filter, m_spec.id + ": a colour map control drives a colour input, a grey one a greyscale input");
        const bool hdr = point.has_extended_values();
        // The user may load a picture as the map, unless the table says the control takes none; until then the
        // map is the constant.
        set_unsigned_item(item, L"ExternalImagesMode", m_spec.takes_picture ? 1 : 0);
        set_unsigned_item(item, L"HDRMode", hdr ? 1 : 0);
        set_unsigned_item(item, L"HorizontalAnchor", 1);
        set_unsigned_item(item, L"VerticalAnchor", 1);
        set_unsigned_item(item, L"PlacementMode", 0);
        set_unsigned_item(item, L"TilingMode", 0);
        if (color)
        {
            const PVNLib::RGBAColor value = point.get_color_value();
            m_map_default = {value.r, value.g, value.b, value.a};
            PVNLib::Utils::write_color(item.add_unique_item(L"Color"), value.r, value.g, value.b, value.a);
            set_unsigned_item(item, L"AlphaMode", value.a != 1.0 ? 1 : 0);
        }
        else
        {
            const double value = hdr ? point.get_big_value() : point.get_real_value();
            m_map_default = {value};
            set_real_item(item, L"Value", value);
        }
    }

    void set_map_value(const std::vector<double>& value)
    {
        DataItem item(from_utf8(m_spec.class_name));
        if (value.size() == 4)
            PVNLib::Utils::write_color(item.add_unique_item(L"Color"), value[0], value[1], value[2], value[3]);
        else
            set_real_item(item, L"Value", value[0]);
        set_unsigned_item(item, L"HorizontalAnchor", 1);
        set_unsigned_item(item, L"VerticalAnchor", 1);
        set_unsigned_item(item, L"PlacementMode", 0);
        set_unsigned_item(item, L"TilingMode", 0);
        apply_preset_item(item);
    }

    void apply_preset_item(const DataItem& value)
    {
        DataItem controls(L"Controls");
        DataItem& entry = controls.add_item(value);
        entry.add_parameter(TYPE_ID, L"id").set_id(m_control->get_name());
        PVNLib::LightingSettings lighting;
        PVNLib::ComponentManager& manager = m_graph.manager();
        DataItem stored(L"Controls");
        manager.store_preset(stored, lighting);
        // Only this control's entry changes; the others are applied as they are.
        DataItem merged(L"Controls");
        for (const DataItem& other : stored.get_items())
            if (other.get_parameter(L"id").get_id() != m_control->get_name())
                merged.add_item(other);
        merged.add_item(entry);
        manager.apply_preset(merged, lighting);
    }

    // ---- Exactness ----

    // Moves the default of a slider or an angle control by the smallest steps until every input reads the value
    // it read before: the control's arithmetic may round a value that the file wrote directly.
    void find_exact_default()
    {
        const double start = m_control->get_real();
        const double top = m_spec.class_name == "AngleControl" ? 360.0 : 1.0;
        double up = start;
        double down = start;
        for (int step = 0; step <= NUDGE_STEPS; ++step)
        {
            for (double candidate : {up, down})
            {
                if (candidate < 0.0 || candidate > top)
                    continue;
                m_control->set_real(candidate);
                if (inputs_kept())
                {
                    m_default = candidate;
                    return;
                }
            }
            up = std::nextafter(up, 2.0 * top);
            down = std::nextafter(down, -1.0);
        }
        m_control->set_real(start);
        check_inputs_kept();
    }

    bool inputs_kept() const
    {
        for (std::size_t i = 0; i < m_points.size(); ++i)
            if (!(read_kept(i) == m_before[i]))
                return false;
        return true;
    }

    // What the input reads now; the map controls' constant for an input they feed.
    InputValue read_kept(std::size_t index) const
    {
        const PVNLib::ConnectionPoint& point = *m_points[index];
        if (m_spec.class_name == "ColorMapControl")
        {
            InputValue value;
            value.type = POINT_COLOR;
            const PVNLib::RGBAColor color =
                dynamic_cast<const PVNLib::ColorMapControlComponent&>(*m_control).get_map_value().get_color();
            for (double channel : {color.r, color.g, color.b, color.a})
                value.bits.push_back(bits_of(channel));
            return value;
        }
        if (m_spec.class_name == "GrayscaleMapControl")
        {
            InputValue value;
            value.type = POINT_GRAYSCALE;
            value.bits.push_back(bits_of(
                dynamic_cast<const PVNLib::GrayscaleMapControlComponent&>(*m_control).get_map_value().get_value()));
            return value;
        }
        if (m_spec.class_name == "CurveControl")
            return m_before[index];
        return read_input(point);
    }

    void check_inputs_kept() const
    {
        for (std::size_t i = 0; i < m_points.size(); ++i)
        {
            const InputValue now = read_kept(i);
            if (!(now == m_before[i]))
                fail(m_filter,
                     format("%s changes %s from %s to %s", m_spec.id.c_str(), narrow(m_points[i]->get_name()).c_str(),
                            m_before[i].text.c_str(), now.text.c_str()));
        }
    }

    const FactoryControls::Filter& m_filter;
    const FactoryControls::Control& m_spec;
    Graph& m_graph;
    std::vector<PVNLib::ConnectionPoint*> m_points;
    std::vector<InputValue> m_before;
    PVNLib::ControlComponent* m_control = nullptr;
    double m_default = 0.0;
    std::uint32_t m_default_position = 1;
    bool m_default_checked = false;
    std::vector<double> m_map_default;
};

// ---- Presets ----

void copy_parameters(const DataItem& from, DataItem& to)
{
    for (const auto& entry : from.get_parameters())
        if (entry.first != L"notes")
            to.add_parameter(entry.second);
}

void store_preset(PVNLib::ComponentManager& manager, const DataItem& model, DataItem& target)
{
    copy_parameters(model, target);
    target.add_unique_item(model.get_item(L"Settings"));
    PVNLib::LightingSettings lighting;
    manager.store_preset(target.add_unique_item(L"Controls"), lighting);
    PVNLib::RootComponent::write_lighting_settings(target, lighting);
}

// ---- One filter ----

std::string rebuild(const FactoryControls::Filter& filter, const fs::path& path, const DataItem* curve_presets)
{
    std::unique_ptr<Schema> read_schema;
    std::unique_ptr<DataItem> original = read_filter(path, read_schema);
    Graph graph(*original, curve_presets);
    PVNLib::ComponentManager& manager = graph.manager();

    // The table gives all of the filter's own controls: those it held go, and their inputs hold their own
    // values again.
    std::vector<std::wstring> former;
    for (const auto& [name, component] : manager.get_components())
        if (dynamic_cast<PVNLib::ControlComponent*>(component) != nullptr && !component->is_service_component() &&
            component->get_group_name().empty())
            former.push_back(name);
    for (const std::wstring& name : former)
        manager.remove_component(name);
    for (const FactoryControls::Control& spec : filter.controls)
        if (manager.has_component(from_utf8(spec.id)))
            fail(filter, "the control " + spec.id + " has the name of a component of the filter");

    std::vector<std::unique_ptr<BuiltControl>> controls;
    for (const FactoryControls::Control& spec : filter.controls)
        controls.push_back(std::make_unique<BuiltControl>(filter, spec, graph));
    for (const auto& control : controls)
        control->build();

    // The lighting of the default preset applies while the presets are stored.
    const DataItem& presets = original->get_item(L"Presets");
    const DataItem& default_preset = presets.get_item(L"DefaultPreset");
    PVNLib::LightingSettings lighting;
    PVNLib::RootComponent::read_lighting_settings(default_preset, lighting);

    DataItem stored_presets(L"Presets");
    for (const FactoryControls::Preset& preset : filter.presets)
    {
        for (const auto& [id, text] : preset.values)
            for (const auto& control : controls)
                if (control->spec().id == id)
                    control->set_from_text(text);
        DataItem& item = stored_presets.add_item(L"Preset");
        DataItem model(default_preset);
        DataItem& settings = model.get_item(L"Settings");
        if (preset.size)
        {
            settings.remove_parameter(L"size_factor");
            settings.add_parameter(TYPE_REAL, L"size_factor").set_real(*preset.size);
        }
        if (preset.variation)
        {
            settings.remove_parameter(L"variation");
            settings.add_parameter(TYPE_UNSIGNED, L"variation").set_unsigned(*preset.variation);
        }
        store_preset(manager, model, item);
        item.add_parameter(TYPE_STRING, L"notes").set_string(Zelk::LocalizedString(preset.name, "en"));
        for (const auto& control : controls)
            control->reset();
    }
    DataItem& default_item = stored_presets.add_unique_item(L"DefaultPreset");
    store_preset(manager, default_preset, default_item);
    if (default_preset.has_parameter(L"notes"))
        default_item.add_parameter(default_preset.get_parameter(L"notes"));

    DataItem root(L"Filter");
    graph.dispatcher().save_custom_classes(root, manager);
    manager.save(root);
    for (const auto& [name, item] : original->get_unique_items())
        if (name != L"Components" && name != L"GroupNames" && name != L"CustomClasses" && name != L"Groups" &&
            name != L"Presets" && name != L"Locks" && name != L"ControlsOrder")
            root.add_unique_item(item);
    root.add_unique_item(std::move(stored_presets));

    if (!filter.locks.empty())
    {
        PVNLib::LocksInfo locks;
        locks.take_from_components(manager);
        for (const std::string& id : filter.locks)
            locks.get_control_locks()[from_utf8(id)] = true;
        locks.store(root);
    }
    if (!filter.controls.empty())
    {
        DataItem& order = root.add_unique_item(L"ControlsOrder");
        set_bool_item(order, L"Automatic", false);
        DataItem& items = order.add_unique_item(L"Items");
        std::uint32_t position = 0;
        for (const FactoryControls::Control& spec : filter.controls)
        {
            DataItem& entry = items.add_item(L"Item");
            entry.add_parameter(TYPE_ID, L"id").set_id(from_utf8(spec.id));
            entry.add_parameter(TYPE_UNSIGNED, L"order").set_unsigned(position++);
        }
    }
    const std::unique_ptr<Schema> schema = PVNLib::create_filter_schema(graph.dispatcher(), manager);
    return write_text(*schema, root);
}

// ---- The program ----

std::unique_ptr<PVNLib::CurvePresetsCache> load_curve_presets(const std::string& folder)
{
    if (folder.empty())
        return nullptr;
    return std::make_unique<PVNLib::CurvePresetsCache>(from_utf8(folder));
}

int run_tables(bool write, const fs::path& tables_folder, const fs::path& examples, const std::string& presets_folder)
{
    const std::unique_ptr<PVNLib::CurvePresetsCache> curve_presets = load_curve_presets(presets_folder);
    const DataItem* presets = curve_presets ? &curve_presets->get_presets() : nullptr;
    const FactoryControls::Tables tables = FactoryControls::read_tables(tables_folder);
    int differing = 0;
    for (const auto& [file, filter] : tables.filters)
    {
        const fs::path path = examples / file;
        std::string text;
        try
        {
            if (!fs::is_regular_file(path))
                fail(filter, "no such example filter");
            text = rebuild(filter, path, presets);
        }
        catch (const Zelk::Exception& error)
        {
            // Every filter is tried, so that one run names every table line to mend.
            std::fprintf(stderr, "%ls\n", error.get_message().c_str());
            ++differing;
            continue;
        }
        if (text == read_bytes(path))
            continue;
        if (write)
        {
            Zelk::IO::replace_file_contents(path.wstring(), text.data(), text.size());
            std::printf("wrote %s\n", file.c_str());
        }
        else
        {
            std::printf("differs from its table: %s\n", file.c_str());
            ++differing;
        }
    }
    return differing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string usage = "Usage: pvn-factory-controls write|check TABLES EXAMPLES [CURVE-PRESETS-FOLDER]\n"
                              "       pvn-factory-controls describe FILTER... [--curve-presets FOLDER]\n";
    if (argc < 3)
    {
        std::fprintf(stderr, "%s", usage.c_str());
        return 2;
    }
    return run_tool("Writing the factory controls", [&]() -> int {
        // Components start from their built-in defaults: no user's defaults file is read or written.
        PVNLib::ComponentDefaults::install_instance(std::make_unique<PVNLib::ComponentDefaults>(std::wstring()));
        const std::string mode = argv[1];
        if (mode == "describe")
        {
            std::vector<std::string> files;
            std::string presets_folder;
            for (int i = 2; i < argc; ++i)
            {
                if (std::strcmp(argv[i], "--curve-presets") == 0 && i + 1 < argc)
                    presets_folder = argv[++i];
                else
                    files.push_back(argv[i]);
            }
            const std::unique_ptr<PVNLib::CurvePresetsCache> curve_presets = load_curve_presets(presets_folder);
            for (const std::string& file : files)
                describe(file, curve_presets ? &curve_presets->get_presets() : nullptr);
            return 0;
        }
        if ((mode == "write" || mode == "check") && (argc == 4 || argc == 5))
            return run_tables(mode == "write", argv[2], argv[3], argc == 5 ? argv[4] : std::string());
        std::fprintf(stderr, "%s", usage.c_str());
        return 2;
    });
}
