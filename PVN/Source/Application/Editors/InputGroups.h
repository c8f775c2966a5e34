// The three groups in which the inputs of a script or custom component are listed and kept: map inputs (colour
// maps and every other input but a curve that takes a map), then numeric inputs (check boxes, integer sliders,
// angles, sliders, lists), then curves. The input editor and the order dialog share the grouping, the grouped insertion and the
// moves inside a group; each keeps its own automatic order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PVN
{

class InputGroups
{
public:
    enum Category : std::int32_t
    {
        MAP = 1,
        NUMERIC = 2,
        CURVE = 3,
    };

    enum Move
    {
        MOVE_UP,
        MOVE_DOWN,
        MOVE_TO_FIRST,
        MOVE_TO_LAST,
    };

    // The move a Ctrl+arrow, Ctrl+Home or Ctrl+End key asks of the selected input; false for any other key.
    static bool move_of_key(std::int32_t key, Move& move);

    struct Colour
    {
        std::uint8_t red;
        std::uint8_t green;
        std::uint8_t blue;
    };

    // An input's type and flag word.
    struct InputKind
    {
        std::uint32_t type;
        std::uint32_t flags;
    };

    // A colour map, or a greyscale input that takes a map.
    static bool is_map_input(std::uint32_t type, std::uint32_t flags);
    // ArgumentError "Unexpected type %i." above the list type.
    static Category get_category(std::uint32_t type, std::uint32_t flags);
    // LogicError "Connection point type '%d' is not supported by the input editor." for a list input.
    static void check_supported(std::uint32_t type);
    // LogicError "Connection point type '%d' is not supported by the input editor" (no full stop) for a list
    // input met while a row is drawn.
    static void check_drawable(std::uint32_t type);

    // The group band's caption, fill and frame (three quarters of the fill, halves to even).
    static const wchar_t* get_caption(Category category);
    static Colour get_fill_colour(Category category);
    static Colour get_frame_colour(Category category);

    // Where an input of the category goes among these inputs so that the groups stay together: a curve at the
    // end, a numeric input before the first curve, an input of the map group before the first input that is no
    // map input (is_map_input). RuntimeError "Failed to insert item (type %d, flags %d) into the inputs
    // storage." for a category outside the three (the input's type and flags).
    static std::size_t get_insert_position(const std::vector<InputKind>& inputs, Category category, std::uint32_t type,
                                           std::uint32_t flags);
    // The position the move takes the input at position to, or -1 when the move would leave its group or
    // leaves it where it is.
    static std::int32_t get_move_target(const std::vector<Category>& categories, std::int32_t position, Move move);
    // Whether the row starts its group (the first row, or the first of another category) or ends it.
    static bool starts_group(const std::vector<Category>& categories, std::size_t position);
    static bool ends_group(const std::vector<Category>& categories, std::size_t position);

    // ArgumentError "Invalid target index %i in inputs ordering" (the target) or "... ordering." (the source)
    // for a position outside the list.
    static void check_move(std::int32_t from, std::int32_t to, std::size_t count);
    // Takes the element out at from and puts it back so that it ends at to.
    template <class T>
    static void move_element(std::vector<T>& elements, std::int32_t from, std::int32_t to)
    {
        check_move(from, to, elements.size());
        T element = elements[static_cast<std::size_t>(from)];
        elements.erase(elements.begin() + from);
        elements.insert(elements.begin() + to, std::move(element));
    }
    template <class T>
    static void swap_elements(std::vector<T>& elements, std::int32_t from, std::int32_t to)
    {
        check_move(from, to, elements.size());
        std::swap(elements[static_cast<std::size_t>(from)], elements[static_cast<std::size_t>(to)]);
    }

    // The rank of a type in the automatic order: colour maps, greyscale inputs, angles, integer sliders, check
    // boxes, curves (lists last).
    static std::int32_t get_type_rank(std::uint32_t type);
};

} // namespace PVN
