/*
 * Copies a connection point descriptor into plain fields that can be edited, and answers from the
 * type and flag words what kind of input it is. The setters change one flag bit without looking at
 * the type, while the matching queries also check that the type can have the flag.
 */
#include "Application/Editors/InputItem.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

namespace PVN::InputEditorFormHelpers
{

// The typed bounds are read from the members minimum and maximum, not from the descriptor. This
// works because those two are declared, and so initialised, earlier in the struct.
InputItem::InputItem(const PVNLib::ConnectionPointDescriptor& descriptor)
    : name(descriptor.get_name()), caption(descriptor.get_caption()), type(descriptor.get_type()),
      flags(descriptor.get_flags()), option1(descriptor.get_group_interface()), option2(descriptor.get_editor_style()),
      minimum(descriptor.get_unsigned_minimum()), maximum(descriptor.get_unsigned_maximum()),
      double_minimum(descriptor.get_double_minimum()), double_maximum(descriptor.get_double_maximum()),
      m_typed_minimum(minimum), m_typed_maximum(maximum)
{
}

bool InputItem::is_samplable() const
{
    // Unlike is_map_input, this also accepts curves, with no need of the flag.
    return type == PVNLib::CONNECTION_POINT_COLOR || type == PVNLib::CONNECTION_POINT_CURVE ||
           (type == PVNLib::CONNECTION_POINT_GRAYSCALE && (flags & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0);
}

bool InputItem::is_control_input() const
{
    // Depends on the numeric order of the type constants, so renumbering them changes the answer.
    return type <= PVNLib::CONNECTION_POINT_ANGLE || is_slider();
}

bool InputItem::is_integer_slider() const
{
    return type == PVNLib::CONNECTION_POINT_UNSIGNED;
}

bool InputItem::is_slider() const
{
    return type == PVNLib::CONNECTION_POINT_GRAYSCALE && (flags & PVNLib::CONNECTION_POINT_SAMPLABLE) == 0;
}

bool InputItem::is_required() const
{
    // Outside this range of types the bit is ignored, even if set_required has set it.
    return type >= PVNLib::CONNECTION_POINT_COLOR && type <= PVNLib::CONNECTION_POINT_CURVE &&
           (flags & PVNLib::CONNECTION_POINT_REQUIRED) != 0;
}

bool InputItem::is_hdr() const
{
    return (type == PVNLib::CONNECTION_POINT_COLOR || type == PVNLib::CONNECTION_POINT_GRAYSCALE) &&
           (flags & PVNLib::CONNECTION_POINT_HDR) != 0;
}

void InputItem::set_required(bool required)
{
    if (required)
        flags |= PVNLib::CONNECTION_POINT_REQUIRED;
    else
        flags &= ~static_cast<std::uint32_t>(PVNLib::CONNECTION_POINT_REQUIRED);
}

void InputItem::set_hdr(bool hdr)
{
    if (hdr)
        flags |= PVNLib::CONNECTION_POINT_HDR;
    else
        flags &= ~static_cast<std::uint32_t>(PVNLib::CONNECTION_POINT_HDR);
}

bool InputItem::operator==(const InputItem& other) const
{
    // The doubles are compared exactly, without a tolerance, so a NaN bound makes an item unequal
    // even to itself.
    return name == other.name && caption == other.caption && type == other.type && flags == other.flags &&
           option2 == other.option2 && minimum == other.minimum && maximum == other.maximum &&
           double_minimum == other.double_minimum && double_maximum == other.double_maximum &&
           m_typed_minimum == other.m_typed_minimum && m_typed_maximum == other.m_typed_maximum;
}

} // namespace PVN::InputEditorFormHelpers
