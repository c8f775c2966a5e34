/*
 * Compares two controls one key at a time and goes on to the next key only on a tie, which makes
 * the result usable as a strict ordering for sorting.
 */
#include "PVNLib/Graph/AutomaticControlsOrder.h"

#include "PVNLib/Graph/Controls/ControlComponent.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"

#include <cstdint>

namespace PVNLib
{

bool is_before_in_automatic_controls_order(const ControlComponent* a, const ControlComponent* b,
                                           const std::string& language)
{
    // A control is never before itself, as a strict ordering requires.
    if (a == b)
        return false;
    const uint32_t type_a = a->get_control_type();
    const uint32_t type_b = b->get_control_type();
    if (type_a != type_b)
        return type_a < type_b;
    const int captions = Zelk::Strings::compare_no_case(a->get_localized_name().get_value(language),
                                                        b->get_localized_name().get_value(language));
    if (captions != 0)
        return captions < 0;
    // Two different controls with equal names give false both ways, so a sort sees them as
    // equivalent.
    return a->get_name() < b->get_name();
}

bool is_before_in_automatic_controls_order(const ControlComponent* a, const ControlComponent* b)
{
    return is_before_in_automatic_controls_order(a, b, Zelk::Languages::get_current_language());
}

} // namespace PVNLib
