/*
 * Declares the inputs of the three pattern kinds, gives them their defaults and turns the chosen
 * list items into bond and brick type numbers. describe_pattern builds the description,
 * apply_pattern_defaults fills its lists, and read_pattern_choice and read_repeat_counts read the
 * settings back. PatternInputs holds the colour, width and bevel inputs, which have to be bound
 * before they are updated or sampled. The item lists, the number tables and the limits in
 * read_pattern_choice depend on each other and have to change together.
 */
#include "PVNLibComponents/Patterns/PatternKinds.h"

#include "PVNLib/Graph/ComponentInterface.h"

namespace PVNLib
{

namespace
{

// Brick bonds need no number table: read_pattern_choice adds 1 to the index, so "Stack 1" at index
// 5 is bond 6. Inserting an item anywhere but at the end renumbers those after it.
const wchar_t* const BRICK_BONDS[] = {L"Running", L"Running 1/3", L"Running 2/3", L"Racking Left", L"Racking Right",
                                      L"Stack 1", L"Stack 2",     L"Stack 3",     L"American",     L"English"};
// Paired by position with PAVEMENT_BOND_NUMBERS, so a new item needs an entry at the same place
// there.
const wchar_t* const PAVEMENT_BONDS[] = {L"Basket Weave",   L"Half Basket Weave",   L"Spanish",
                                         L"Flanders Weave", L"Single Basket Weave", L"Boxed Basket Weave",
                                         L"Herring Bone",   L"Stack Running",       L"De La Robia Weave"};
// Bond numbers of the pavement items, in list order (not rising: "Flanders Weave" is 20).
const int32_t PAVEMENT_BOND_NUMBERS[] = {13, 14, 15, 20, 16, 17, 18, 19, 21};
// The numbers do not follow the list: "Jumbo" at index 1 is type 3 and "Roman" at index 2 is type
// 2.
const wchar_t* const BRICK_TYPES[] = {L"Standard", L"Jumbo", L"Roman"};
// Brick type numbers of the items, in list order.
const int32_t BRICK_TYPE_NUMBERS[] = {1, 3, 2};

// Dereferences the lookup without a test, so the name must belong to a declared input; where an
// input may be absent, callers ask has_connection_point or check the kind first.
ConnectionPoint& point_of(const ComponentInterface& points, const wchar_t* name)
{
    return *points.get_connection_point(name);
}

} // namespace

// The names bound here are not added by describe_pattern itself, so the caller has to supply them
// among its leading declarations.
void PatternInputs::bind(ComponentInterface& points, const Serialization::DataItem* defaults)
{
    color = ColorInput(point_of(points, L"Color"));
    mortar = ColorInput(point_of(points, L"Mortar"));
    mortar_width = ValueInput(point_of(points, L"MortarWidth"));
    bevel_width = ValueInput(point_of(points, L"BevelWidth"));
    corners = ValueInput(point_of(points, L"Corners"));
    bevel = CurveInput(point_of(points, L"Bevel"));
    color.apply_default(defaults, {0.7, 0.466, 0.35, 1.0});
    mortar.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
    mortar.point->set_perks(POINT_PERK_FORWARDS_KEYS);
    mortar_width.apply_default(defaults, 0.05, 1);
    bevel_width.apply_default(defaults, 0.2, 1);
    corners.apply_default(defaults, 0.0, 1);
}

void PatternInputs::set_chaos_default(ComponentInterface& points, const Serialization::DataItem* defaults)
{
    point_of(points, L"Chaos").apply_default_real_value(defaults, 0.15);
}

void PatternInputs::finish(ComponentInterface& points, const Serialization::DataItem* defaults)
{
    point_of(points, L"Variation").apply_default_unsigned_value(defaults, 1);
    bevel.point->add_string(L"Smooth2");
    bevel.point->add_string(L"Contours6");
    bevel.apply_default(defaults, 0);
}

// Refreshes the bound records from their points, so bind must have run before.
void PatternInputs::update()
{
    color.update();
    mortar.update();
    mortar_width.update();
    bevel_width.update();
    corners.update();
    bevel.update();
}

// The order of the add calls is the order of the inputs in the description. "Color" is named as
// default connection below but is not added here, so it has to be among the leading declarations.
ComponentInterfaceDescription describe_pattern(PatternKind kind, std::initializer_list<InputDeclaration> leading,
                                               const InputDeclaration* fill_mode)
{
    ComponentInterfaceDescription description;
    const auto add = [&](const InputDeclaration& declaration) { declare_input(description, declaration); };
    for (const InputDeclaration& declaration : leading)
        add(declaration);
    if (kind == PATTERN_TILES)
    {
        if (fill_mode != nullptr)
            add(*fill_mode);
        add({L"RowShift", L"Row Shift", CONNECTION_POINT_BOOL, 0});
        add({L"RepeatH", L"Repeat H", CONNECTION_POINT_UNSIGNED, 0, 1, 100});
        add({L"RepeatV", L"Repeat V", CONNECTION_POINT_UNSIGNED, 0, 1, 100});
    }
    else
    {
        // Declared without items; apply_pattern_defaults adds them once the interface exists.
        add({L"Bond", L"Bond", CONNECTION_POINT_LIST, 0});
        if (kind == PATTERN_BRICKS)
            add({L"BrickType", L"Brick Type", CONNECTION_POINT_LIST, 0});
        if (fill_mode != nullptr)
            add(*fill_mode);
        // Bricks and pavements have one count for both directions. The limits 1 and 100 match the
        // clamp in repeat_count.
        add({L"Repeat", L"Repeat", CONNECTION_POINT_UNSIGNED, 0, 1, 100});
    }
    add({L"Chaos", L"Chaos", CONNECTION_POINT_GRAYSCALE, 0});
    add({L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0, 1, 30000});
    add({L"Bevel", L"Bevel", CONNECTION_POINT_CURVE, 0});
    description.set_default_connection(L"Color", DEFAULT_MAP);
    description.set_default_connection(L"Bevel", DEFAULT_CURVE);
    return description;
}

void apply_pattern_defaults(ComponentInterface& points, PatternKind kind, const Serialization::DataItem* defaults)
{
    if (kind == PATTERN_TILES)
    {
        point_of(points, L"RepeatH").apply_default_unsigned_value(defaults, 5);
        point_of(points, L"RepeatV").apply_default_unsigned_value(defaults, 5);
        point_of(points, L"RowShift").apply_default_bool_value(defaults, false);
        // Tiles have no "Repeat", "Bond" or "BrickType" point, so going on would look up inputs
        // that were not declared.
        return;
    }
    point_of(points, L"Repeat").apply_default_unsigned_value(defaults, kind == PATTERN_BRICKS ? 3 : 1);
    ConnectionPoint& bond = point_of(points, L"Bond");
    if (kind == PATTERN_BRICKS)
        for (const wchar_t* item : BRICK_BONDS)
            bond.add_string(item);
    else
        for (const wchar_t* item : PAVEMENT_BONDS)
            bond.add_string(item);
    bond.apply_default_unsigned_value(defaults, 0);
    if (kind == PATTERN_BRICKS)
    {
        ConnectionPoint& type = point_of(points, L"BrickType");
        for (const wchar_t* item : BRICK_TYPES)
            type.add_string(item);
        type.apply_default_unsigned_value(defaults, 0);
    }
}

// Each count passes through repeat_count, so 0 becomes 1 and 250 becomes 100. "Repeat" at 4 gives
// a 4 by 4 layout; "RepeatH" at 5 with "RepeatV" at 8 gives 5 by 8. A count whose input is absent
// keeps its old value.
void read_repeat_counts(const ComponentInterface& points, BondLayout& layout)
{
    if (points.has_connection_point(L"Repeat"))
    {
        layout.repeat_h = repeat_count(point_of(points, L"Repeat").get_unsigned_value());
        layout.repeat_v = layout.repeat_h;
    }
    if (points.has_connection_point(L"RepeatH"))
        layout.repeat_h = repeat_count(point_of(points, L"RepeatH").get_unsigned_value());
    if (points.has_connection_point(L"RepeatV"))
        layout.repeat_v = repeat_count(point_of(points, L"RepeatV").get_unsigned_value());
}

// The kinds use separate number ranges: 1 to 10 for bricks, 13 to 21 for pavements and 22 for
// tiles.
PatternChoice read_pattern_choice(const ComponentInterface& points, PatternKind kind)
{
    PatternChoice choice;
    if (kind == PATTERN_TILES)
    {
        choice.bond = 22;
        choice.row_shift = point_of(points, L"RowShift").get_bool_value();
        return choice;
    }
    const uint32_t bond = point_of(points, L"Bond").get_unsigned_value();
    if (kind == PATTERN_PAVEMENTS)
    {
        // The limit is the length of the number table and keeps the index inside it: index 3 gives
        // bond 20, index 9 gives 0.
        choice.bond = bond < 9 ? PAVEMENT_BOND_NUMBERS[bond] : 0;
        return choice;
    }
    const uint32_t type = point_of(points, L"BrickType").get_unsigned_value();
    choice.brick_type = type < 3 ? BRICK_TYPE_NUMBERS[type] : 0;
    // Index 0 gives bond 1 and index 9 gives bond 10; index 10 is past the items and gives 0.
    choice.bond = bond < 10 ? static_cast<int32_t>(bond) + 1 : 0;
    return choice;
}

} // namespace PVNLib
