// Bricks, Pavements and Tiles in their two generations: the pattern engine with the bonds, brick types and
// row shift each kind offers. The first generation stays registered for the filters that name it.
#include "PVNLibComponents/Patterns/PatternEngine.h"

namespace PVNLib
{

enum PatternKind
{
    PATTERN_BRICKS,
    PATTERN_PAVEMENTS,
    PATTERN_TILES,
};

namespace
{

const wchar_t* const BRICK_BONDS[] = {L"Running",        L"Running 1/3", L"Running 2/3", L"Racking Left",
                                      L"Racking Right",  L"Stack 1",     L"Stack 2",     L"Stack 3",
                                      L"American",       L"English"};
const wchar_t* const PAVEMENT_BONDS[] = {L"Basket Weave",       L"Half Basket Weave", L"Spanish",
                                         L"Flanders Weave",     L"Single Basket Weave", L"Boxed Basket Weave",
                                         L"Herring Bone",       L"Stack Running",     L"De La Robia Weave"};
// Bond numbers of the pavement items, in list order.
const int32_t PAVEMENT_BOND_NUMBERS[] = {13, 14, 15, 20, 16, 17, 18, 19, 21};
const wchar_t* const BRICK_TYPES[] = {L"Standard", L"Jumbo", L"Roman"};
// Brick type numbers of the items, in list order.
const int32_t BRICK_TYPE_NUMBERS[] = {1, 3, 2};

} // namespace

template <int Kind, bool Current>
class PatternComponent final : public FrameRegistration<PatternComponent<Kind, Current>, PatternEngine>
{
    using Frame = FrameRegistration<PatternComponent<Kind, Current>, PatternEngine>;

public:
    PatternComponent(ComponentManager* manager, const ComponentCreateParams& params)
        : Frame(manager, params, get_class_interface_description(), Current)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            if (Kind == PATTERN_TILES)
            {
                this->input(L"RepeatH").apply_default_unsigned_value(defaults, 5);
                this->input(L"RepeatV").apply_default_unsigned_value(defaults, 5);
                this->input(L"RowShift").apply_default_bool_value(defaults, false);
                return;
            }
            this->input(L"Repeat").apply_default_unsigned_value(defaults, Kind == PATTERN_BRICKS ? 3 : 1);
            ConnectionPoint& bond = this->input(L"Bond");
            if (Kind == PATTERN_BRICKS)
                for (const wchar_t* item : BRICK_BONDS)
                    bond.add_string(item);
            else
                for (const wchar_t* item : PAVEMENT_BONDS)
                    bond.add_string(item);
            bond.apply_default_unsigned_value(defaults, 0);
            if (Kind == PATTERN_BRICKS)
            {
                ConnectionPoint& type = this->input(L"BrickType");
                for (const wchar_t* item : BRICK_TYPES)
                    type.add_string(item);
                type.apply_default_unsigned_value(defaults, 0);
            }
        });
    }
    ~PatternComponent() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const wchar_t* const names[3][2] = {
            {L"Bricks", L"Bricks 6.003"}, {L"Pavements", L"Pavements 6.003"}, {L"Tiles", L"Tiles 6.003"}};
        static const wchar_t* const current_names[3] = {L"Bricks2", L"Pavements2", L"Tiles2"};
        static const ClassInfo info =
            Current ? ClassInfo(current_names[Kind], names[Kind][0], L"Patterns", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                    : ClassInfo(names[Kind][0], names[Kind][1], L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        static const wchar_t* const captions[3] = {L"Bricks", L"Pavement", L"Tiles"};
        ComponentInterfaceDescription description;
        const auto add = [&](const InputDeclaration& declaration) { declare_input(description, declaration); };
        add({L"Color", captions[Kind], CONNECTION_POINT_COLOR, 0});
        add({L"Mortar", L"Mortar", CONNECTION_POINT_COLOR, 0});
        add({L"HRange", L"H Range", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE});
        add({L"LRange", L"L Range", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE});
        add({L"SRange", L"S Range", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE});
        add({L"MortarWidth", L"Mortar Width", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE});
        add({L"BevelWidth", L"Bevel Width", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE});
        add({L"Corners", L"Corners", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE});
        const InputDeclaration fill_mode{L"FillMode", L"Fill Mode", CONNECTION_POINT_LIST,
                                         Current ? CONNECTION_POINT_SAMPLABLE : 0u};
        if (Kind == PATTERN_TILES)
        {
            add(fill_mode);
            add({L"RowShift", L"Row Shift", CONNECTION_POINT_BOOL, 0});
            add({L"RepeatH", L"Repeat H", CONNECTION_POINT_UNSIGNED, 0, 1, 100});
            add({L"RepeatV", L"Repeat V", CONNECTION_POINT_UNSIGNED, 0, 1, 100});
        }
        else
        {
            add({L"Bond", L"Bond", CONNECTION_POINT_LIST, 0});
            if (Kind == PATTERN_BRICKS)
                add({L"BrickType", L"Brick Type", CONNECTION_POINT_LIST, 0});
            add(fill_mode);
            add({L"Repeat", L"Repeat", CONNECTION_POINT_UNSIGNED, 0, 1, 100});
        }
        add({L"Chaos", L"Chaos", CONNECTION_POINT_GRAYSCALE, 0});
        add({L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0, 1, 30000});
        add({L"Bevel", L"Bevel", CONNECTION_POINT_CURVE, 0});
        description.set_default_connection(L"Color", DEFAULT_MAP);
        description.set_default_connection(L"Bevel", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) override
    {
        PatternEngine::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        if (Kind == PATTERN_BRICKS)
        {
            const uint32_t type = this->input(L"BrickType").get_unsigned_value();
            if (type < 3)
                this->m_layout.set_brick_type(BRICK_TYPE_NUMBERS[type]);
            const uint32_t bond = this->input(L"Bond").get_unsigned_value();
            if (bond < 10)
                this->m_layout.set_bond(static_cast<int32_t>(bond) + 1);
        }
        else if (Kind == PATTERN_PAVEMENTS)
        {
            const uint32_t bond = this->input(L"Bond").get_unsigned_value();
            if (bond < 9)
                this->m_layout.set_bond(PAVEMENT_BOND_NUMBERS[bond]);
        }
        else
        {
            this->m_layout.set_bond(22);
            this->m_layout.row_shift = this->input(L"RowShift").get_bool_value();
        }
        this->update_seamless_counts();
    }
};

using Bricks = PatternComponent<PATTERN_BRICKS, false>;
using Pavements = PatternComponent<PATTERN_PAVEMENTS, false>;
using Tiles = PatternComponent<PATTERN_TILES, false>;
using Bricks2 = PatternComponent<PATTERN_BRICKS, true>;
using Pavements2 = PatternComponent<PATTERN_PAVEMENTS, true>;
using Tiles2 = PatternComponent<PATTERN_TILES, true>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bricks2)
PVN_REGISTER_COMPONENT(Pavements2)
PVN_REGISTER_COMPONENT(Tiles2)
PVN_REGISTER_COMPONENT(Bricks)
PVN_REGISTER_COMPONENT(Pavements)
PVN_REGISTER_COMPONENT(Tiles)
