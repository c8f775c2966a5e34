/*
 * Tests the names and bounds of the inputs and builds the texts and identifiers that the editor
 * shows. Each validator runs all its tests and appends one message per broken rule, so one result
 * can hold several. The bounds are judged by the typed 64-bit values, since the 32-bit fields
 * could not show that a number was too large. The items are only read, and storing a result is
 * left to the caller.
 */
#include "Application/Editors/InputRules.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <array>
#include <charconv>
#include <cwctype>
#include <limits>

namespace PVN
{

using InputEditorFormHelpers::InputItem;
using Zelk::Strings::format;

namespace
{

bool is_ascii_letter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool is_digit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool has_wide_characters(const std::wstring& text)
{
    // Only codes above 255 count as wide. An accented letter such as U+00E9 (233) passes here and
    // is caught by has_invalid_characters, while a character above 255 breaks both rules and gets
    // both messages.
    for (const wchar_t c : text)
        if (static_cast<std::uint32_t>(c) > 255)
            return true;
    return false;
}

std::wstring line_break()
{
    return Controls::ScriptBasedControl::get_format(0);
}

} // namespace

void InputRules::check_position(const Items& items, std::int32_t position, bool outside_allowed)
{
    // The size is compared as a signed 64-bit number. Against an unsigned size, -1 would turn into
    // a huge value and be refused even where it is allowed.
    const std::int32_t lowest = outside_allowed ? -1 : 0;
    if (position < lowest || position >= static_cast<std::int64_t>(items.size()))
        throw Zelk::ArgumentError(format(L"Invalid input index %i in inputs validator.", position));
}

void InputRules::append(std::wstring& text, const std::wstring& separator, const wchar_t* message)
{
    // The separator goes only between messages, so a single message stands without one.
    if (!text.empty())
        text += separator;
    text += message;
}

std::wstring InputRules::validate_display_name(const Items& items, const std::wstring& caption, std::int32_t position,
                                               const std::wstring& separator)
{
    check_position(items, position, true);
    const std::wstring joint = separator.empty() ? line_break() : separator;
    std::wstring text;
    // An empty caption can also equal another empty one, in which case the uniqueness message
    // follows this one.
    if (caption.empty())
        append(text, joint, L"- Must be non-empty.");
    if (!is_display_name_unique(items, caption, position))
        append(text, joint, L"- Must be unique among other Display Names.");
    if (has_wide_characters(caption))
        append(text, joint, L"- Only ANSI characters are allowed.");
    if (has_invalid_characters(caption, true))
        append(text, joint, L"- Only letters, digits, underscores, spaces and hyphens are allowed.");
    if (!caption.empty() && (is_digit(caption[0]) || caption[0] == L'-' || caption[0] == L'_'))
        append(text, joint, L"- Must not begin with a digit, hyphen or underscore.");
    return text;
}

std::wstring InputRules::validate_script_identifier(const Items& items, std::int32_t position)
{
    // Position -1 is refused here because the name is read from the item itself, and the check
    // must come before the indexing.
    check_position(items, position, false);
    // A name of nothing but spaces becomes empty and is reported as such.
    const std::wstring identifier = Zelk::Strings::trim(items[static_cast<std::size_t>(position)].name);
    const std::wstring joint = line_break();
    std::wstring text;
    if (identifier.empty())
        append(text, joint, L"- Must be non-empty.");
    if (!is_script_identifier_unique(items, identifier, position))
        append(text, joint, L"- Must be unique among other Script Identifiers.");
    if (has_wide_characters(identifier))
        append(text, joint, L"- Only ANSI characters are allowed.");
    if (has_invalid_characters(identifier, false))
        append(text, joint, L"- Only letters, digits and underscores are allowed.");
    // A leading hyphen needs no mention, as the character rule above already refuses it in an
    // identifier.
    if (!identifier.empty() && (is_digit(identifier[0]) || identifier[0] == L'_'))
        append(text, joint, L"- Must not begin with a digit or underscore.");
    return text;
}

std::wstring InputRules::validate_minimum(const Items& items, std::int32_t position)
{
    check_position(items, position, false);
    const InputItem& item = items[static_cast<std::size_t>(position)];
    if (!item.is_integer_slider())
        return {};
    const std::uint64_t min = item.m_typed_minimum;
    const std::uint64_t max = item.m_typed_maximum;
    const std::wstring joint = line_break();
    std::wstring text;
    if (max <= min)
        append(text, joint, L"- Must be less than the Maximum Value.");
    // The limits of the two fields fit together with the smallest range of 2: a minimum of 1
    // allows a maximum of 3, and MAX_MINIMUM + 2 is MAX_MAXIMUM.
    if (min == 0 || min > MAX_MINIMUM)
        append(text, joint, L"- Must be between 1 and 2^32-3.");
    // The first comparison guards the unsigned subtraction. With a minimum of 2^64-1 and a maximum
    // of 0 the difference would wrap around to 1 and add a false message.
    if (min < max && max - min == 1)
        append(text, joint, L"- The range between the values must be greater or equal to 2.");
    return text;
}

std::wstring InputRules::validate_maximum(const Items& items, std::int32_t position)
{
    check_position(items, position, false);
    const InputItem& item = items[static_cast<std::size_t>(position)];
    if (!item.is_integer_slider())
        return {};
    const std::uint64_t min = item.m_typed_minimum;
    const std::uint64_t max = item.m_typed_maximum;
    const std::wstring joint = line_break();
    std::wstring text;
    // Mirrors the test in validate_minimum, so a wrong pair is reported at both fields. For 1 and
    // 2 the order is right, but this field reports both its limits and the range.
    if (min >= max)
        append(text, joint, L"- Must be greater than the Minimum Value.");
    if (max < 3 || max > MAX_MAXIMUM)
        append(text, joint, L"- Must be between 3 and 2^32-1.");
    if (min < max && max - min == 1)
        append(text, joint, L"- The range between the values must be greater or equal to 2.");
    return text;
}

bool InputRules::is_display_name_unique(const Items& items, const std::wstring& caption, std::int32_t position)
{
    // Position -1 equals no index, so the caption is then compared with every item. The comparison
    // is exact, including case.
    for (std::size_t index = 0; index < items.size(); ++index)
        if (static_cast<std::int64_t>(index) != position && items[index].caption == caption)
            return false;
    return true;
}

bool InputRules::is_script_identifier_unique(const Items& items, const std::wstring& identifier, std::int32_t position)
{
    for (std::size_t index = 0; index < items.size(); ++index)
        if (static_cast<std::int64_t>(index) != position && items[index].name == identifier)
            return false;
    return true;
}

bool InputRules::has_invalid_characters(const std::wstring& text, bool spaces_allowed)
{
    for (const wchar_t c : text)
    {
        // Fixed ASCII ranges keep the result independent of the locale.
        if (is_ascii_letter(c) || is_digit(c) || c == L'_')
            continue;
        if (spaces_allowed && (c == L'-' || c == L' '))
            continue;
        return true;
    }
    return false;
}

std::wstring InputRules::make_script_identifier(const std::wstring& text)
{
    // Written in upper case because the comparison takes place after the conversion to upper case.
    static const std::array<const wchar_t*, 7> reserved = {L"SIZE",
                                                           L"VARIATION",
                                                           L"OUTPUT_WIDTH",
                                                           L"OUTPUT_HEIGHT",
                                                           L"SEAMLESS_REGION_WIDTH",
                                                           L"SEAMLESS_REGION_HEIGHT",
                                                           L"SEAMLESS"};
    std::wstring collapsed;
    for (wchar_t c : Zelk::Strings::trim(text))
    {
        if (c == L' ' || c == L'-')
            c = L'_';
        // " Base - colour " is trimmed, its space, hyphen and space become one underscore, and the
        // result is BASE_COLOUR. Other characters pass through unchanged, so the result can still
        // fail validate_script_identifier.
        if (c == L'_' && !collapsed.empty() && collapsed.back() == L'_')
            continue;
        collapsed += c;
    }
    std::wstring identifier = Zelk::Strings::to_upper(collapsed);
    // Only a whole match counts: "Size" becomes MY_SIZE, while "Size 2" stays SIZE_2.
    for (const wchar_t* name : reserved)
        if (identifier == name)
            return L"MY_" + identifier;
    return identifier;
}

std::wstring InputRules::make_new_identifier(const Items& items, const std::wstring& name)
{
    std::wstring identifier = make_script_identifier(name);
    // With MAP and MAPP taken, MAP grows to MAPPP. The empty test protects back(), and the length
    // limit ends the loop even if the name is still taken, so the result is not certain to be
    // unique. Position -1 is passed because the new input is not among the items yet.
    while (!identifier.empty() && identifier.size() < MAX_NAME_LENGTH &&
           !is_script_identifier_unique(items, identifier, -1))
        identifier += identifier.back();
    return identifier;
}

std::optional<std::uint64_t> InputRules::parse_bound(const std::wstring& text)
{
    // The unsigned decimal conversion: leading white space, an optional sign (a minus wraps around), the
    // digits, and whatever follows them is ignored.
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(text[at]))
        ++at;
    bool negative = false;
    // Takes one sign at most, so "+-5" finds no digit next and does not parse.
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    if (at >= text.size() || !is_digit(text[at]))
        return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at)
    {
        // The overflow test divides instead of multiplying, so it cannot overflow itself. After
        // 1844674407370955161 a final 5 is accepted, which gives 2^64-1, and a final 6 is refused.
        const auto digit = static_cast<std::uint64_t>(text[at] - L'0');
        // A number past 64 bits has no defined result: the bound stays as it was.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // "-1" becomes 2^64-1. That lies above both limits, so the validators report it.
    return negative ? std::uint64_t{0} - value : value;
}

std::wstring InputRules::get_type_name(std::uint32_t type, std::uint32_t flags)
{
    switch (type)
    {
    case PVNLib::CONNECTION_POINT_BOOL:
        return L"Control (Checkbox)";
    case PVNLib::CONNECTION_POINT_UNSIGNED:
        return L"Control (Integer Slider)";
    case PVNLib::CONNECTION_POINT_ANGLE:
        return L"Control (Angle)";
    case PVNLib::CONNECTION_POINT_COLOR:
        return L"Map (Color)";
    case PVNLib::CONNECTION_POINT_GRAYSCALE:
        return (flags & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0 ? L"Map (Grayscale)" : L"Control (Slider)";
    case PVNLib::CONNECTION_POINT_CURVE:
        return L"Curve";
    // A list gets an empty name here, whereas make_snippet throws for it.
    default:
        return {};
    }
}

std::wstring InputRules::make_snippet(const InputItem* item)
{
    if (item == nullptr)
        return {};
    // The default suits the control inputs. Map and curve inputs replace it below, since their
    // calls take the sample position x, y.
    const wchar_t* call = L"prepare()";
    const wchar_t* statement = nullptr;
    switch (item->type)
    {
    case PVNLib::CONNECTION_POINT_BOOL:
        statement = L"state = get_checkbox_input(%ls)";
        break;
    case PVNLib::CONNECTION_POINT_UNSIGNED:
        statement = L"value = get_intslider_input(%ls)";
        break;
    case PVNLib::CONNECTION_POINT_ANGLE:
        statement = L"angle = get_angle_input(%ls)";
        break;
    case PVNLib::CONNECTION_POINT_COLOR:
        call = L"get_sample()";
        statement = L"local r, g, b, a = get_sample_map(x, y, %ls)";
        break;
    case PVNLib::CONNECTION_POINT_GRAYSCALE:
        if ((item->flags & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0)
        {
            call = L"get_sample()";
            statement = L"local v = get_sample_grayscale(x, y, %ls)";
        }
        else
            statement = L"value = get_slider_input(%ls)";
        break;
    case PVNLib::CONNECTION_POINT_CURVE:
        call = L"get_sample()";
        statement = L"local c = get_sample_curve(x, y, t, %ls)";
        break;
    // Every type without a statement ends here, so statement is never null when it is used below.
    default:
        throw Zelk::LogicError(
            format(L"Connection point type '%d' is not supported by the input editor", static_cast<int>(item->type)));
    }
    // The upper-case copy is a temporary that lives until the end of this statement, long enough
    // for format to read its characters.
    const std::wstring line = format(statement, Zelk::Strings::to_upper(item->name).c_str());
    // The finished line goes in as an argument and not as part of the pattern, so a percent sign
    // in a name is not read as a format directive.
    return format(L"-- Use the following function call to query this input. \r\n"
                  L"-- Should be called from script's %ls function.\r\n%ls",
                  call, line.c_str());
}

} // namespace PVN
