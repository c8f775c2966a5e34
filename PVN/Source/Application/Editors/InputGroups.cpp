/*
 * Sorts the inputs of a component into the map, numeric and curve groups by their type and flag
 * words, and works out what those groups imply for order, captions and colours. Nothing is stored
 * here: each function works from its arguments alone. The functions that place or move an input
 * only return an index, and the caller then changes its own lists. They read the lists as already
 * grouped, so a list that mixes the groups gives positions that do not keep them together.
 */
#include "Application/Editors/InputGroups.h"

#include "Controls/Lists/ListKeys.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

bool InputGroups::is_map_input(std::uint32_t type, std::uint32_t flags)
{
    // A greyscale input without the samplable flag is a slider and gives false. A colour input is
    // a map whatever its flags say.
    return type == PVNLib::CONNECTION_POINT_COLOR ||
           (type == PVNLib::CONNECTION_POINT_GRAYSCALE && (flags & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0);
}

InputGroups::Category InputGroups::get_category(std::uint32_t type, std::uint32_t flags)
{
    // Rests on the list type having the highest number of the known types. The list type itself
    // passes, and without the samplable flag it falls among the numeric inputs.
    if (type > PVNLib::CONNECTION_POINT_LIST)
        throw Zelk::ArgumentError(format(L"Unexpected type %i.", static_cast<int>(type)));
    // Tested before the flag, so a curve that has the samplable flag stays with the curves.
    if (type == PVNLib::CONNECTION_POINT_CURVE)
        return CURVE;
    return type == PVNLib::CONNECTION_POINT_COLOR || (flags & PVNLib::CONNECTION_POINT_SAMPLABLE) != 0 ? MAP : NUMERIC;
}

void InputGroups::check_supported(std::uint32_t type)
{
    if (type == PVNLib::CONNECTION_POINT_LIST)
        throw Zelk::LogicError(
            format(L"Connection point type '%d' is not supported by the input editor.", static_cast<int>(type)));
}

void InputGroups::check_drawable(std::uint32_t type)
{
    if (type == PVNLib::CONNECTION_POINT_LIST)
        throw Zelk::LogicError(
            format(L"Connection point type '%d' is not supported by the input editor", static_cast<int>(type)));
}

const wchar_t* InputGroups::get_caption(Category category)
{
    switch (category)
    {
    case MAP:
        return L" Map Inputs";
    case NUMERIC:
        return L" Numeric Inputs";
    case CURVE:
        return L" Curve Inputs";
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return L"";
}

InputGroups::Colour InputGroups::get_fill_colour(Category category)
{
    switch (category)
    {
    case MAP:
        return {28, 255, 0};
    case NUMERIC:
        return {205, 200, 195};
    case CURVE:
        return {147, 221, 255};
    }
    return {0, 0, 0};
}

InputGroups::Colour InputGroups::get_frame_colour(Category category)
{
    // These are written out, not computed, so a changed fill colour needs its frame changed here
    // too: 205 * 3 / 4 = 153.75 gives 154.
    switch (category)
    {
    case MAP:
        return {21, 191, 0};
    case NUMERIC:
        return {154, 150, 146};
    case CURVE:
        return {110, 166, 191};
    }
    return {0, 0, 0};
}

std::size_t InputGroups::get_insert_position(const std::vector<InputKind>& inputs, Category category,
                                             std::uint32_t type, std::uint32_t flags)
{
    std::size_t position = 0;
    switch (category)
    {
    case CURVE:
        return inputs.size();
    case NUMERIC:
        // Passes maps and numeric inputs alike and stops at the first curve: colour, slider, curve
        // gives 2. Without a curve the input goes to the end.
        while (position < inputs.size() && inputs[position].type != PVNLib::CONNECTION_POINT_CURVE)
            ++position;
        return position;
    case MAP:
        // Stops at the first input that is no map, so a new map lands behind the existing ones:
        // colour, slider, curve gives 1, and an empty list gives 0.
        while (position < inputs.size() && is_map_input(inputs[position].type, inputs[position].flags))
            ++position;
        return position;
    }
    throw Zelk::RuntimeError(format(L"Failed to insert item (type %d, flags %d) into the inputs storage.",
                                    static_cast<int>(type), static_cast<int>(flags)));
}

std::int32_t InputGroups::get_move_target(const std::vector<Category>& categories, std::int32_t position, Move move)
{
    const auto count = static_cast<std::int32_t>(categories.size());
    // A missing selection (-1) gets the same answer as a move that changes nothing, so both can be
    // handled alike.
    if (position < 0 || position >= count)
        return -1;
    const Category category = categories[static_cast<std::size_t>(position)];
    // Checks the range before indexing. Both ends of the list therefore count as a change of
    // group, which is what stops the loops below.
    const auto same = [&](std::int32_t index) {
        return index >= 0 && index < count && categories[static_cast<std::size_t>(index)] == category;
    };
    std::int32_t target = position;
    switch (move)
    {
    case MOVE_UP:
        target = same(position - 1) ? position - 1 : position;
        break;
    case MOVE_DOWN:
        target = same(position + 1) ? position + 1 : position;
        break;
    case MOVE_TO_FIRST:
        // With map, numeric, numeric, numeric and position 3, the target goes to 2 and then 1, and
        // stops there because row 0 is a map.
        while (same(target - 1))
            --target;
        break;
    case MOVE_TO_LAST:
        while (same(target + 1))
            ++target;
        break;
    }
    return target == position ? -1 : target;
}

bool InputGroups::starts_group(const std::vector<Category>& categories, std::size_t position)
{
    // The test for 0 comes first so that position - 1 cannot wrap around.
    return position == 0 || (position < categories.size() && categories[position] != categories[position - 1]);
}

bool InputGroups::ends_group(const std::vector<Category>& categories, std::size_t position)
{
    // The last row of the list gives false: a group ends here only where another category follows.
    return position + 1 < categories.size() && categories[position] != categories[position + 1];
}

void InputGroups::check_move(std::int32_t from, std::int32_t to, std::size_t count)
{
    // A signed 64-bit size keeps a negative index negative in the comparisons. With an empty list
    // every index is refused.
    const auto size = static_cast<std::int64_t>(count);
    if (to < 0 || to >= size)
        throw Zelk::ArgumentError(format(L"Invalid target index %i in inputs ordering", to));
    if (from < 0 || from >= size)
        throw Zelk::ArgumentError(format(L"Invalid target index %i in inputs ordering.", from));
}

std::int32_t InputGroups::get_type_rank(std::uint32_t type)
{
    // The flags are not seen here, so greyscale maps and sliders share rank 1. Unknown types share
    // the last rank with lists and do not throw.
    switch (type)
    {
    case PVNLib::CONNECTION_POINT_COLOR:
        return 0;
    case PVNLib::CONNECTION_POINT_GRAYSCALE:
        return 1;
    case PVNLib::CONNECTION_POINT_ANGLE:
        return 2;
    case PVNLib::CONNECTION_POINT_UNSIGNED:
        return 3;
    case PVNLib::CONNECTION_POINT_BOOL:
        return 4;
    case PVNLib::CONNECTION_POINT_CURVE:
        return 5;
    default:
        return 6;
    }
}

bool InputGroups::move_of_key(std::int32_t key, Move& move)
{
    // For any other key the caller's move is left untouched, so it may be read only after a true
    // result.
    switch (key)
    {
    case Controls::ListKeys::KEY_UP:
        move = MOVE_UP;
        return true;
    case Controls::ListKeys::KEY_DOWN:
        move = MOVE_DOWN;
        return true;
    case Controls::ListKeys::KEY_HOME:
        move = MOVE_TO_FIRST;
        return true;
    case Controls::ListKeys::KEY_END:
        move = MOVE_TO_LAST;
        return true;
    default:
        return false;
    }
}

} // namespace PVN
