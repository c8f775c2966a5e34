// The rules of the input editor's fields and the texts they report, how a script identifier is formed from
// what the user typed, the bounds typed into an integer slider's fields, and the Lua lines that read an input.
// An error text is a list of messages, each beginning with "- ", joined by the separator (the mark-up's
// line break unless one is given); an empty text means the field is valid.
#pragma once

#include "Application/Editors/InputItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PVN
{

class InputRules
{
public:
    using Items = std::vector<InputEditorFormHelpers::InputItem>;

    // The limits of an integer slider's typed bounds.
    static constexpr std::uint64_t MAX_MINIMUM = 0xFFFFFFFDull;
    static constexpr std::uint64_t MAX_MAXIMUM = 0xFFFFFFFFull;
    // Display names and script identifiers are at most this long.
    static constexpr std::size_t MAX_NAME_LENGTH = 30;

    // Position -1 is a caption that is not in the storage; any other position is skipped in the uniqueness
    // rule. ArgumentError "Invalid input index %i in inputs validator." below -1 or past the storage.
    static std::wstring validate_display_name(const Items& items, const std::wstring& caption, std::int32_t position,
                                              const std::wstring& separator = {});
    static std::wstring validate_script_identifier(const Items& items, std::int32_t position);
    // Empty for every type but the integer slider.
    static std::wstring validate_minimum(const Items& items, std::int32_t position);
    static std::wstring validate_maximum(const Items& items, std::int32_t position);

    static bool is_display_name_unique(const Items& items, const std::wstring& caption, std::int32_t position);
    static bool is_script_identifier_unique(const Items& items, const std::wstring& identifier, std::int32_t position);
    // A character other than an ASCII letter, digit or underscore (or, with spaces allowed, hyphen or space).
    static bool has_invalid_characters(const std::wstring& text, bool spaces_allowed);

    // Trimmed, spaces and hyphens to underscores, runs of underscores to one, upper case, and "MY_" before a
    // name the script host reserves.
    static std::wstring make_script_identifier(const std::wstring& text);
    // The identifier of a new input: formed from the name, then grown by its last character while another
    // input has it, up to 30 characters.
    static std::wstring make_new_identifier(const Items& items, const std::wstring& name);

    // A bound typed into an integer slider's field, read as the unsigned decimal conversion reads it: white
    // space before it, an optional sign (a minus wraps around), the digits up to the first other character;
    // no digits, or a number past 64 bits, does not parse.
    static std::optional<std::uint64_t> parse_bound(const std::wstring& text);

    // The text of the snippet box for the item, or an empty text without one. LogicError
    // "Connection point type '%d' is not supported by the input editor" for a list input.
    static std::wstring make_snippet(const InputEditorFormHelpers::InputItem* item);
    // The name of the input's type in the editor's type field ("Control (Slider)", "Map (Color)", ...).
    static std::wstring get_type_name(std::uint32_t type, std::uint32_t flags);

private:
    static void check_position(const Items& items, std::int32_t position, bool outside_allowed);
    static void append(std::wstring& text, const std::wstring& separator, const wchar_t* message);
};

} // namespace PVN
