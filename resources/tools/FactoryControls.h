// The tables of the factory filters' controls and presets (resources/FactoryLibrary/Controls/<family>.txt): for
// every filter the control components a user turns, the inputs each drives, its range, and the named presets.
// Read by pvn-factory-controls, which writes them into the example filters, and by the tests that check the
// shipped filters against them.
//
// A table is a list of lines; "#" starts a comment line, words are separated by blanks, a text with blanks is
// written in double quotes:
//
//   filter <file>                       the filter the following lines describe, relative to examples/filters
//   control <id> <class> <inputs> [range <low> <high>] [max <n>] [solid low|high|both] [nopicture] "<name>"
//       a control component <id> of the class (SliderControl, AngleControl, IntSliderControl, CheckboxControl,
//       ColorMapControl, GrayscaleMapControl, CurveControl) that drives the inputs, "<component>.<input>" joined
//       by commas, each with its own range where it is written "<component>.<input>@<low>:<high>" (an input that
//       moves with the first one by another amount). Its default is the value the first input holds, so that the
//       filter renders as before.
//       range: the inputs' values at the two ends of the control (a slider's 0 and 1, an angle's 0 and 360
//       degrees, an integer slider's first and last position, a check box's unchecked and checked values of a
//       whole-number or list input), the control's remapping; without it the control covers the input's own
//       range (a check box on a whole-number or list input: its first two values). max: the last position of
//       an integer slider without a range (on a list input: the last of the entries it covers). solid: the
//       picture is a single colour at that end of the control (its lowest value, black, a curve flat at 0 or
//       unchecked for "low"), because that end is a brightness of nothing or of everything; every other end of
//       every control renders more than one colour. nopicture: a colour or greyscale map control that takes no
//       picture, only its colour (a picture would be cropped where the input is a particle's).
//   curve <id> smooth|lines <x>,<y> ... the default curve of a curve control, its points from left to right,
//                                       joined smoothly or by straight lines
//   preset "<name>" <id>=<value> ... [@size=<factor>] [@variation=<n>]
//       a preset named in words: the values are those of the first input of each control (a number, "on" or
//       "off", a colour "#rrggbb", for a curve control "<x>,<y>;<x>,<y>..."); the other controls keep their
//       defaults, the rendering settings those of the default preset but for the size factor and the variation
//       given after "@".
//   lock <id> ...                       controls that Randomize leaves as they are
//   none "<reason>"                     the filter has no control, for this reason
//   unreached "<input and why>"         an input a user would turn that no control reaches, and why
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace FactoryControls
{

namespace fs = std::filesystem;
using Zelk::Strings::format;

// The classes a table may name, as the filter file names them.
inline const std::set<std::string>& control_classes()
{
    static const std::set<std::string> classes = {"SliderControl",   "AngleControl",    "IntSliderControl",
                                                  "CheckboxControl", "ColorMapControl", "GrayscaleMapControl",
                                                  "CurveControl"};
    return classes;
}

struct Input
{
    std::string component;
    std::string point;
    // The input's values at the control's two ends where they differ from the control's range.
    std::optional<std::pair<double, double>> range;
};

struct Control
{
    std::string id;
    std::string class_name;
    std::vector<Input> inputs;
    std::optional<std::pair<double, double>> range;
    std::uint32_t max = 0;
    // The ends of the control at which the picture is one colour by the control's meaning.
    bool solid_low = false;
    bool solid_high = false;
    // Whether a map control lets the user load a picture in place of its colour.
    bool takes_picture = true;
    std::wstring name;
    // The points of a curve control: x, y pairs, and whether straight lines join them.
    std::vector<std::pair<double, double>> curve;
    bool lines = false;
    int line = 0;
};

struct Preset
{
    std::wstring name;
    // Control id and value text, in the table's order.
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<double> size;
    std::optional<std::uint32_t> variation;
    int line = 0;
};

struct Filter
{
    std::string file;
    std::vector<Control> controls;
    std::vector<Preset> presets;
    std::vector<std::string> locks;
    std::wstring none;
    std::vector<std::wstring> unreached;
    std::string table;
    int line = 0;

    const Control* find(const std::string& id) const
    {
        for (const Control& control : controls)
            if (control.id == id)
                return &control;
        return nullptr;
    }
};

struct Tables
{
    // By file, relative to examples/filters.
    std::map<std::string, Filter> filters;
};

[[noreturn]] inline void fail(const std::string& table, int line, const std::string& message)
{
    throw Zelk::RuntimeError(Zelk::Strings::from_utf8(table + ":" + std::to_string(line) + ": " + message));
}

// The words of a line; a text in double quotes is one word, without its quotes.
inline std::vector<std::string> split_words(const std::string& text, const std::string& table, int line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true)
    {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            return words;
        if (text[at] == '"')
        {
            const std::size_t end = text.find('"', at + 1);
            if (end == std::string::npos)
                fail(table, line, "a text without its closing quote");
            words.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        const std::size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return words;
        at = end;
    }
}

// A number written in full (no trailing text); nullopt otherwise.
inline std::optional<double> parse_number(const std::string& text)
{
    try
    {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size())
            return value;
    }
    catch (const std::exception&)
    {
    }
    return std::nullopt;
}

inline double number(const std::string& text, const std::string& table, int line)
{
    const std::optional<double> value = parse_number(text);
    if (!value)
        fail(table, line, "\"" + text + "\" is no number");
    return *value;
}

// "x,y" pairs separated by blanks (curve lines) or semicolons (preset values).
inline std::vector<std::pair<double, double>> parse_curve(const std::vector<std::string>& pairs,
                                                          const std::string& table, int line)
{
    std::vector<std::pair<double, double>> points;
    for (const std::string& pair : pairs)
    {
        const std::size_t comma = pair.find(',');
        if (comma == std::string::npos)
            fail(table, line, "a curve point is \"<x>,<y>\", not \"" + pair + "\"");
        points.emplace_back(number(pair.substr(0, comma), table, line), number(pair.substr(comma + 1), table, line));
    }
    if (points.size() < 2)
        fail(table, line, "a curve has two points at least");
    for (std::size_t i = 1; i < points.size(); ++i)
        if (!(points[i - 1].first < points[i].first))
            fail(table, line, "the points of a curve go from left to right");
    return points;
}

inline std::vector<std::pair<double, double>> parse_curve_value(const std::string& text, const std::string& table,
                                                                int line)
{
    std::vector<std::string> pairs;
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t end = text.find(';', start);
        pairs.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parse_curve(pairs, table, line);
}

// "#rrggbb" as four channels (alpha 1); nullopt for another text.
inline std::optional<std::vector<double>> parse_color(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    std::vector<double> channels;
    for (int i = 0; i < 3; ++i)
    {
        const std::string digits = text.substr(1 + 2 * i, 2);
        if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        channels.push_back(std::stoi(digits, nullptr, 16) / 255.0);
    }
    channels.push_back(1.0);
    return channels;
}

inline void read_control(Filter& filter, const std::vector<std::string>& words, const std::string& table, int line)
{
    if (words.size() < 5)
        fail(table, line,
             "a control is \"control <id> <class> <inputs> [range <low> <high>] [max <n>] [solid low|high|both] "
             "\\\"<name>\\\"\"");
    Control control;
    control.id = words[1];
    control.class_name = words[2];
    control.line = line;
    if (control_classes().count(control.class_name) == 0)
        fail(table, line, "unknown control class \"" + control.class_name + "\"");
    if (filter.find(control.id) != nullptr)
        fail(table, line, "the control \"" + control.id + "\" is listed twice");
    std::size_t start = 0;
    const std::string& inputs = words[3];
    while (start <= inputs.size())
    {
        const std::size_t end = inputs.find(',', start);
        const std::string written = inputs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t at_sign = written.find('@');
        const std::string input = written.substr(0, at_sign);
        const std::size_t dot = input.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == input.size())
            fail(table, line, "an input is \"<component>.<input>\", not \"" + input + "\"");
        Input entry{input.substr(0, dot), input.substr(dot + 1), std::nullopt};
        if (at_sign != std::string::npos)
        {
            const std::string range = written.substr(at_sign + 1);
            const std::size_t colon = range.find(':');
            if (colon == std::string::npos)
                fail(table, line, "an input's range is \"@<low>:<high>\", not \"" + range + "\"");
            entry.range = std::make_pair(number(range.substr(0, colon), table, line),
                                         number(range.substr(colon + 1), table, line));
        }
        control.inputs.push_back(std::move(entry));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::size_t at = 4;
    while (at + 1 < words.size())
    {
        if (words[at] == "range" && at + 3 < words.size())
        {
            control.range = std::make_pair(number(words[at + 1], table, line), number(words[at + 2], table, line));
            at += 3;
        }
        else if (words[at] == "max" && at + 2 < words.size())
        {
            const double max = number(words[at + 1], table, line);
            if (max < 2 || max > 65000 || max != static_cast<double>(static_cast<std::uint32_t>(max)))
                fail(table, line, "the last position of an integer slider is a whole number from 2 to 65000");
            control.max = static_cast<std::uint32_t>(max);
            at += 2;
        }
        else if (words[at] == "solid" && at + 2 < words.size())
        {
            const std::string& end = words[at + 1];
            if (end != "low" && end != "high" && end != "both")
                fail(table, line, "a solid end is \"low\", \"high\" or \"both\"");
            control.solid_low = control.solid_low || end != "high";
            control.solid_high = control.solid_high || end != "low";
            at += 2;
        }
        else if (words[at] == "nopicture")
        {
            control.takes_picture = false;
            at += 1;
        }
        else
            fail(table, line, "unexpected \"" + words[at] + "\"");
    }
    if (at + 1 != words.size())
        fail(table, line, "the control's name comes last, in quotes");
    control.name = Zelk::Strings::from_utf8(words[at]);
    if (control.name.empty())
        fail(table, line, "a control has a name");
    if (control.class_name == "CurveControl" && control.range)
        fail(table, line, "a curve control has no range");
    for (const Input& input : control.inputs)
        if (input.range && control.class_name != "SliderControl" && control.class_name != "AngleControl")
            fail(table, line, "only a slider's or an angle's inputs have ranges of their own");
    if (control.max != 0 && control.class_name != "IntSliderControl")
        fail(table, line, "only an integer slider has a last position");
    if (!control.takes_picture && control.class_name != "ColorMapControl" &&
        control.class_name != "GrayscaleMapControl")
        fail(table, line, "only a map control takes a picture");
    filter.controls.push_back(std::move(control));
}

inline void read_preset(Filter& filter, const std::vector<std::string>& words, const std::string& table, int line)
{
    if (words.size() < 3)
        fail(table, line, "a preset is \"preset \\\"<name>\\\" <control>=<value> ...\"");
    Preset preset;
    preset.name = Zelk::Strings::from_utf8(words[1]);
    preset.line = line;
    for (std::size_t i = 2; i < words.size(); ++i)
    {
        const std::size_t equals = words[i].find('=');
        if (equals == std::string::npos || equals == 0)
            fail(table, line, "a preset value is \"<control>=<value>\", not \"" + words[i] + "\"");
        const std::string id = words[i].substr(0, equals);
        const std::string value = words[i].substr(equals + 1);
        if (id == "@size")
            preset.size = number(value, table, line);
        else if (id == "@variation")
        {
            const double variation = number(value, table, line);
            if (variation < 1 || variation != static_cast<double>(static_cast<std::uint32_t>(variation)))
                fail(table, line, "a variation is a whole number from 1");
            preset.variation = static_cast<std::uint32_t>(variation);
        }
        else if (filter.find(id) == nullptr)
            fail(table, line, "the preset names the unknown control \"" + id + "\"");
        else
            preset.values.emplace_back(id, value);
    }
    for (const Preset& other : filter.presets)
        if (other.name == preset.name)
            fail(table, line, "two presets have the same name");
    filter.presets.push_back(std::move(preset));
}

inline void read_table(const fs::path& path, Tables& tables)
{
    std::ifstream stream(path);
    const std::string table = path.filename().string();
    if (!stream)
        fail(table, 0, "cannot be read");
    Filter* filter = nullptr;
    std::string text;
    int line = 0;
    while (std::getline(stream, text))
    {
        ++line;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const std::vector<std::string> words = split_words(text, table, line);
        if (words.empty() || words[0][0] == '#')
            continue;
        const std::string& key = words[0];
        if (key == "filter")
        {
            if (words.size() != 2)
                fail(table, line, "a filter is \"filter <file>\"");
            if (tables.filters.count(words[1]) != 0)
                fail(table, line, "\"" + words[1] + "\" is listed twice");
            filter = &tables.filters[words[1]];
            filter->file = words[1];
            filter->table = table;
            filter->line = line;
            continue;
        }
        if (filter == nullptr)
            fail(table, line, "\"" + key + "\" before the first filter");
        if (key == "control")
            read_control(*filter, words, table, line);
        else if (key == "curve")
        {
            Control* control = const_cast<Control*>(words.size() > 2 ? filter->find(words[1]) : nullptr);
            if (control == nullptr || control->class_name != "CurveControl")
                fail(table, line, "a curve line names a curve control given before it");
            if (words[2] != "smooth" && words[2] != "lines")
                fail(table, line, "a curve is \"smooth\" or \"lines\"");
            control->lines = words[2] == "lines";
            control->curve = parse_curve(std::vector<std::string>(words.begin() + 3, words.end()), table, line);
        }
        else if (key == "preset")
            read_preset(*filter, words, table, line);
        else if (key == "lock")
        {
            for (std::size_t i = 1; i < words.size(); ++i)
            {
                if (filter->find(words[i]) == nullptr)
                    fail(table, line, "the lock names the unknown control \"" + words[i] + "\"");
                filter->locks.push_back(words[i]);
            }
        }
        else if (key == "none" && words.size() == 2)
            filter->none = Zelk::Strings::from_utf8(words[1]);
        else if (key == "unreached" && words.size() == 2)
            filter->unreached.push_back(Zelk::Strings::from_utf8(words[1]));
        else
            fail(table, line, "unknown line \"" + key + "\"");
    }
    for (auto& [file, entry] : tables.filters)
    {
        if (entry.table != table)
            continue;
        if (entry.controls.empty() == entry.none.empty())
            fail(table, entry.line, file + ": a filter has controls or a reason for having none");
        for (const Control& control : entry.controls)
            if (control.class_name == "CurveControl" && control.curve.empty())
                fail(table, control.line, "a curve control needs its curve line");
    }
}

// Every table of the folder (files ending in ".txt").
inline Tables read_tables(const fs::path& folder)
{
    Tables tables;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths)
        read_table(path, tables);
    return tables;
}

} // namespace FactoryControls
