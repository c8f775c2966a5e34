// One input of a script component as the input editor edits it: the fields of its connection point descriptor,
// whether its fields pass their rules, and the bounds of an integer slider as the user typed them (the rules
// check these; the descriptor's bounds hold their low 32 bits).
#pragma once

#include "Application/Editors/InputGroups.h"

#include <cstdint>
#include <string>

namespace PVNLib
{
class ConnectionPointDescriptor;
}

namespace PVN::InputEditorFormHelpers
{

struct InputItem
{
    InputItem() = default;
    // Valid, with the typed bounds equal to the descriptor's.
    explicit InputItem(const PVNLib::ConnectionPointDescriptor& descriptor);

    InputGroups::Category get_category() const { return InputGroups::get_category(type, flags); }
    bool is_samplable() const;
    bool is_map_input() const { return InputGroups::is_map_input(type, flags); }
    bool is_control_input() const;
    bool is_integer_slider() const;
    bool is_slider() const;
    // Toggle the required (maps and curves) and HDR (maps) flags.
    void set_required(bool required);
    void set_hdr(bool hdr);
    bool is_required() const;
    bool is_hdr() const;

    // Everything but the first option word and the valid flag.
    bool operator==(const InputItem& other) const;

    std::wstring name;
    std::wstring caption;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t option1 = 0;
    std::uint32_t option2 = 0;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    double double_minimum = 0.0;
    double double_maximum = 0.0;
    bool m_is_valid = true;
    std::uint64_t m_typed_minimum = 0;
    std::uint64_t m_typed_maximum = 0;
};

} // namespace PVN::InputEditorFormHelpers
