#include "PVNLibComponents/Patterns/BondLayout.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <functional>

namespace PVNLib
{

namespace
{

using Zelk::Math::floor;
using Zelk::Math::floor_to_int;
using Zelk::Math::positive_fraction;
using Zelk::Math::truncate_to_int;

constexpr double SIXTH = 1.0 / 6.0;
constexpr double TWELFTH = 1.0 / 12.0;
constexpr double EIGHTEENTH = 1.0 / 18.0;
constexpr double TWENTY_FOURTH = 1.0 / 24.0;
constexpr double FIVE_TWENTY_FOURTHS = 5.0 / 24.0;
constexpr double THIRD = 1.0 / 3.0;
constexpr double EPSILON = 2.220446049250313e-16;

enum CourseMode : int32_t
{
    PLAIN = 0,
    SHIFTED = 1,
    HEADER = 2,
};

// Cuts a coordinate in [0, 1] into n parts of size s: the part's index, the coordinate made local to it and
// the origin moved to it.
inline uint32_t cut(double& v, double& origin, double n, double s)
{
    const int32_t i = truncate_to_int(n * v);
    v = v - i * s;
    origin = origin + i * s;
    return static_cast<uint32_t>(i);
}

// Moves the cell's origin by (a, b) and the point with it.
inline void move(BondCell& cell, double a, double b)
{
    cell.origin_x += a;
    cell.origin_y += b;
    cell.local_x -= a;
    cell.local_y -= b;
}

inline bool is_odd(uint32_t n)
{
    return (n & 1u) != 0;
}

} // namespace

void BondLayout::set_bond(int32_t bond)
{
    if (bond == 0)
        throw Zelk::ArgumentError(L"Attempt to set unsupported pattern bond.");
    if (bond < 0 || bond == 11 || bond == 12 || bond > 22)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected pattern bond %i.", bond));
    if (bond <= 10)
    {
        m_columns = Zelk::Math::round_to_int(1.0 / m_element_w);
        m_rows = Zelk::Math::round_to_int(1.0 / m_element_h);
        m_alt_columns = Zelk::Math::round_to_int(1.0 / m_alt_w);
        for (Course& course : m_courses)
            course = {PLAIN, 0.0};
        const auto shift = [&](std::initializer_list<int> courses, double s) {
            for (int c : courses)
                m_courses[c] = {SHIFTED, s};
        };
        const auto header = [&](std::initializer_list<int> courses) {
            for (int c : courses)
                m_courses[c] = {HEADER, 0.0};
        };
        switch (bond)
        {
        case 1:
            shift({1, 3, 5}, 0.5);
            break;
        case 2:
            shift({1, 3, 5}, THIRD);
            break;
        case 3:
            shift({1, 3, 5}, 2.0 / 3.0);
            break;
        case 4:
            shift({1, 4}, THIRD);
            shift({2, 5}, 2.0 / 3.0);
            break;
        case 5:
            shift({1, 4}, 2.0 / 3.0);
            shift({2, 5}, THIRD);
            break;
        case 7:
            header({5});
            break;
        case 8:
            header({2, 5});
            break;
        case 9:
            shift({1, 3}, 0.5);
            header({5});
            break;
        case 10:
            header({1, 3, 5});
            break;
        default:
            break;
        }
        m_strict_shift = bond == 9;
        m_locate = &BondLayout::locate_bricks;
    }
    else if (bond == 22)
    {
        m_columns = 1;
        m_rows = 1;
        repeat_h *= 2u;
        repeat_v *= 2u;
        m_element_w = 1.0 / repeat_h;
        m_element_h = 1.0 / repeat_v;
        m_alt_w = 0.0;
        m_locate = &BondLayout::locate_tiles;
    }
    else
    {
        struct Weave
        {
            int32_t columns;
            int32_t rows;
            Locate locate;
        };
        static const Weave weaves[] = {
            {18, 18, &BondLayout::locate_basket},       {12, 12, &BondLayout::locate_half_basket},
            {12, 12, &BondLayout::locate_spanish},      {12, 8, &BondLayout::locate_single_basket},
            {8, 8, &BondLayout::locate_boxed_basket},   {12, 12, &BondLayout::locate_herring_bone},
            {12, 8, &BondLayout::locate_stack_running}, {12, 12, &BondLayout::locate_flanders},
            {8, 8, &BondLayout::locate_de_la_robia},
        };
        const Weave& weave = weaves[bond - 13];
        m_columns = weave.columns;
        m_rows = weave.rows;
        m_locate = weave.locate;
    }
    m_bond = bond;
}

void BondLayout::set_brick_type(int32_t type)
{
    if (type == 0)
        throw Zelk::ArgumentError(L"Attempt to set unsupported brick type.");
    // A negative type has no row in the table, as a type above 3 has none.
    if (type < 0 || type > 3)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected brick type %i.", type));
    static const double sizes[3][3] = {{0.5, SIXTH, 0.25}, {1.0, SIXTH, THIRD}, {THIRD, SIXTH, SIXTH}};
    set_brick_sizes(sizes[type - 1][0], sizes[type - 1][1], sizes[type - 1][2]);
    m_brick_type = type;
}

void BondLayout::update_periods(double region_x, double region_y)
{
    const uint32_t x = static_cast<uint32_t>(Zelk::Math::round_to_int(region_x));
    const uint32_t y = static_cast<uint32_t>(Zelk::Math::round_to_int(region_y));
    m_period_columns = static_cast<int32_t>(x * static_cast<uint32_t>(m_columns) * repeat_h);
    m_period_rows = static_cast<int32_t>(y * static_cast<uint32_t>(m_rows) * repeat_v);
    m_period_alt_columns = static_cast<int32_t>(x * static_cast<uint32_t>(m_alt_columns) * repeat_h);
}

uint32_t BondLayout::get_element_id(int32_t& column, int32_t& row, bool alternate) const
{
    if (seamless)
    {
        const auto wrap = [](int32_t& i, int32_t period) {
            if (i >= period)
                i = static_cast<int32_t>(static_cast<uint32_t>(i) - static_cast<uint32_t>(period));
            else if (i < 0)
                i = static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(period));
        };
        wrap(column, alternate ? m_period_alt_columns : m_period_columns);
        wrap(row, m_period_rows);
    }
    return (static_cast<uint32_t>(column) * 702395077u) ^ (static_cast<uint32_t>(row) * 915488749u + 1u);
}

void BondLayout::jitter_row(double& x, double y, double& row_offset) const
{
    int32_t e = truncate_to_int(m_rows * y);
    int32_t group = 1;
    switch (m_bond)
    {
    case 13:
    case 15:
    case 20:
        group = 3;
        break;
    case 14:
    case 16:
    case 19:
        group = 2;
        break;
    case 17:
        group = 4;
        break;
    case 18:
    case 21:
        return;
    default:
        break;
    }
    if (group > 1)
    {
        if (m_groups == RowGroups::SIGNED)
            e -= (e % m_rows) % group;
        else
        {
            const uint32_t f = static_cast<uint32_t>(e) % static_cast<uint32_t>(m_rows);
            e = static_cast<int32_t>(static_cast<uint32_t>(e) - f % static_cast<uint32_t>(group));
        }
    }
    row_offset =
        (Zelk::Math::integer_noise(static_cast<int32_t>(static_cast<uint32_t>(e) ^ seed)) * 0.5 - 0.25) * chaos;
    x += row_offset;
}

BondLayout::Unit BondLayout::start(BondCell& cell, bool jitter) const
{
    double x = static_cast<double>(repeat_h) * cell.x;
    const double y = static_cast<double>(repeat_v) * cell.y;
    if (jitter)
        jitter_row(x, y, cell.row_offset);
    cell.local_x = positive_fraction(x);
    cell.local_y = positive_fraction(y);
    cell.origin_x = floor(x);
    cell.origin_y = floor(y);
    return {cell.local_x, cell.local_y, static_cast<uint32_t>(floor_to_int(x)), static_cast<uint32_t>(floor_to_int(y))};
}

void BondLayout::finish(BondCell& cell, uint32_t column, uint32_t row) const
{
    int32_t c = static_cast<int32_t>(column);
    int32_t r = static_cast<int32_t>(row);
    cell.id = get_element_id(c, r, cell.alternate);
}

void BondLayout::locate_unset(BondCell&) const
{
    // No locator is bound: the failure of calling an empty callable.
    throw std::bad_function_call();
}

void BondLayout::locate_bricks(BondCell& cell) const
{
    const Unit unit = start(cell, true);
    cell.geometry = 1;
    const double w = m_element_w;
    const uint32_t i = cut(cell.local_y, cell.origin_y, m_rows, m_element_h);
    const uint32_t row = static_cast<uint32_t>(m_rows) * unit.g + i;
    const Course course = i < 7 ? m_courses[i] : Course{PLAIN, 0.0};
    uint32_t column;
    if (course.mode == HEADER)
    {
        const double a = m_alt_w;
        cell.alternate = true;
        const int32_t k = truncate_to_int(m_alt_columns * cell.local_x);
        column = static_cast<uint32_t>(m_alt_columns) * unit.f + static_cast<uint32_t>(k);
        cell.local_x = cell.local_x - k * a + 0.5 * a;
        cell.origin_x = cell.origin_x + k * a - 0.5 * a;
        if (cell.local_x >= a)
        {
            ++column;
            cell.local_x -= a;
            cell.origin_x += a;
        }
    }
    else
    {
        cell.alternate = false;
        const int32_t k = truncate_to_int(m_columns * cell.local_x);
        column = static_cast<uint32_t>(m_columns) * unit.f + static_cast<uint32_t>(k);
        cell.local_x -= k * w;
        cell.origin_x += k * w;
        if (course.mode == SHIFTED)
        {
            cell.local_x += course.shift * w;
            cell.origin_x -= course.shift * w;
            if (m_strict_shift ? cell.local_x > w : cell.local_x >= w)
            {
                ++column;
                cell.local_x -= w;
                cell.origin_x += w;
            }
        }
    }
    finish(cell, column, row);
}

// Basket weaves: a unit of 6 x 6 squares, each holding `strips` parallel bricks that turn by a
// quarter from one square to the next.
void BondLayout::locate_weave(BondCell& cell, uint32_t strips, double strip_count, double strip_size) const
{
    const Unit unit = start(cell, true);
    cell.geometry = 2;
    const uint32_t g = cut(cell.local_x, cell.origin_x, 6.0, SIXTH);
    const uint32_t i = cut(cell.local_y, cell.origin_y, 6.0, SIXTH);
    uint32_t column = 6u * strips * unit.f + strips * g;
    uint32_t row = 6u * strips * unit.g + strips * i;
    if (is_odd(g + i))
    {
        cell.vertical = 1;
        column += cut(cell.local_x, cell.origin_x, strip_count, strip_size);
    }
    else
    {
        cell.vertical = 0;
        row += cut(cell.local_y, cell.origin_y, strip_count, strip_size);
    }
    finish(cell, column, row);
}

void BondLayout::locate_basket(BondCell& cell) const
{
    locate_weave(cell, 3, 18.0, EIGHTEENTH);
}

void BondLayout::locate_half_basket(BondCell& cell) const
{
    locate_weave(cell, 2, 12.0, TWELFTH);
}

namespace
{

// The pinwheel of Spanish and Flanders Weave in one quarter unit: two lying, two upright and one small square.
void pinwheel(BondCell& cell, uint32_t& column, uint32_t& row)
{
    const double u = cell.local_x;
    const double v = cell.local_y;
    if (v <= SIXTH && u <= TWELFTH)
        cell.kind = 1;
    else if (v >= TWELFTH && u >= SIXTH)
    {
        cell.kind = 1;
        column += 2;
        row += 1;
        move(cell, SIXTH, TWELFTH);
    }
    else if (v <= TWELFTH && u >= TWELFTH)
    {
        cell.kind = 0;
        column += 1;
        move(cell, TWELFTH, 0.0);
    }
    else if (v >= SIXTH && u <= SIXTH)
    {
        cell.kind = 0;
        row += 2;
        move(cell, 0.0, SIXTH);
    }
    else
    {
        cell.kind = 2;
        column += 1;
        row += 1;
        move(cell, TWELFTH, TWELFTH);
    }
    cell.vertical = cell.kind == 1 ? 1 : 0;
}

} // namespace

void BondLayout::locate_spanish(BondCell& cell) const
{
    const Unit unit = start(cell, true);
    cell.geometry = 2;
    const uint32_t g = cut(cell.local_x, cell.origin_x, 4.0, 0.25);
    const uint32_t i = cut(cell.local_y, cell.origin_y, 4.0, 0.25);
    uint32_t column = 12u * unit.f + 3u * g;
    uint32_t row = 12u * unit.g + 3u * i;
    cell.kind = -1;
    pinwheel(cell, column, row);
    finish(cell, column, row);
}

void BondLayout::locate_flanders(BondCell& cell) const
{
    const Unit unit = start(cell, true);
    cell.geometry = 2;
    const uint32_t i = cut(cell.local_y, cell.origin_y, 4.0, 0.25);
    uint32_t row = 12u * unit.g + 3u * i;
    const double s = is_odd(i) ? SIXTH : 0.0;
    cell.local_x += s;
    const int32_t g = truncate_to_int(4.0 * cell.local_x);
    uint32_t column = 12u * unit.f + 3u * static_cast<uint32_t>(g);
    cell.local_x -= g * 0.25;
    cell.origin_x = cell.origin_x + g * 0.25 - s;
    cell.kind = -1;
    pinwheel(cell, column, row);
    finish(cell, column, row);
}

void BondLayout::locate_single_basket(BondCell& cell) const
{
    const Unit unit = start(cell, true);
    cell.geometry = 2;
    const uint32_t i = cut(cell.local_y, cell.origin_y, 4.0, 0.25);
    uint32_t row = 8u * unit.g + 2u * i;
    const int32_t k = truncate_to_int(12.0 * cell.local_x);
    const int32_t p = k / 2;
    uint32_t column = 12u * unit.f + 2u * static_cast<uint32_t>(p);
    cell.local_x -= p * SIXTH;
    cell.origin_x += p * SIXTH;
    if (is_odd(static_cast<uint32_t>(p)))
    {
        if (cell.local_y >= SIXTH)
        {
            row += 1;
            move(cell, 0.0, SIXTH);
            cell.vertical = 0;
        }
        else
        {
            cell.vertical = 1;
            if (cell.local_x >= TWELFTH)
            {
                column += 1;
                move(cell, TWELFTH, 0.0);
            }
        }
    }
    else if (cell.local_y <= TWELFTH)
        cell.vertical = 0;
    else
    {
        row += 1;
        move(cell, 0.0, TWELFTH);
        cell.vertical = 1;
        if (cell.local_x > TWELFTH)
        {
            column += 1;
            move(cell, TWELFTH, 0.0);
        }
    }
    finish(cell, column, row);
}

void BondLayout::locate_boxed_basket(BondCell& cell) const
{
    const Unit unit = start(cell, true);
    cell.geometry = 2;
    const uint32_t g = cut(cell.local_x, cell.origin_x, 2.0, 0.5);
    const uint32_t i = cut(cell.local_y, cell.origin_y, 2.0, 0.5);
    uint32_t column = 8u * unit.f + 4u * g;
    uint32_t row = 8u * unit.g + 4u * i;
    if (!is_odd(g + i))
    {
        if (cell.local_y >= 0.375)
        {
            move(cell, 0.0, 0.375);
            row += 3;
        }
        if (cell.local_y >= 0.125)
        {
            if (cell.local_x >= 0.375)
            {
                move(cell, 0.375, 0.0);
                column += 3;
            }
            if (cell.local_x <= 0.125)
            {
                move(cell, 0.0, 0.125);
                row += 1;
                cell.vertical = 1;
            }
            else
            {
                move(cell, 0.125, 0.0);
                column += 1;
                row += cut(cell.local_y, cell.origin_y, 8.0, 0.125);
                cell.vertical = 0;
            }
        }
        else
        {
            column += cut(cell.local_x, cell.origin_x, 4.0, 0.25);
            cell.vertical = 0;
        }
    }
    else
    {
        if (cell.local_x >= 0.375)
        {
            move(cell, 0.375, 0.0);
            column += 3;
        }
        if (cell.local_x >= 0.125)
        {
            if (cell.local_y > 0.375)
            {
                move(cell, 0.0, 0.375);
                row += 3;
            }
            if (cell.local_y <= 0.125)
            {
                move(cell, 0.125, 0.0);
                column += 1;
                cell.vertical = 0;
            }
            else
            {
                move(cell, 0.0, 0.125);
                row += 1;
                column += cut(cell.local_x, cell.origin_x, 8.0, 0.125);
                cell.vertical = 1;
            }
        }
        else
        {
            row += cut(cell.local_y, cell.origin_y, 4.0, 0.25);
            cell.vertical = 1;
        }
    }
    finish(cell, column, row);
}

void BondLayout::locate_herring_bone(BondCell& cell) const
{
    const Unit unit = start(cell, false);
    cell.geometry = 2;
    const uint32_t i = cut(cell.local_y, cell.origin_y, 3.0, THIRD);
    const uint32_t g = cut(cell.local_x, cell.origin_x, 3.0, THIRD);
    uint32_t row = 12u * unit.g + 4u * i;
    uint32_t column = 12u * unit.f + 4u * g;
    cell.vertical = 0;
    {
        const double u = cell.local_x;
        const double v = cell.local_y;
        if (u <= SIXTH && v <= TWELFTH)
        {
        }
        else if (u >= TWELFTH && u <= 0.25 && v >= TWELFTH && v <= SIXTH)
        {
            column += 1;
            row += 1;
            move(cell, TWELFTH, TWELFTH);
        }
        else if (u >= SIXTH && v >= SIXTH && v <= 0.25)
        {
            column += 2;
            row += 2;
            move(cell, SIXTH, SIXTH);
        }
        else if (u >= 0.25 && v >= 0.25)
        {
            column += 3;
            row += 3;
            move(cell, 0.25, 0.25);
        }
        else if (u <= TWELFTH && v >= 0.25)
        {
            column -= 1;
            row += 3;
            move(cell, -TWELFTH, 0.25);
        }
    }
    const double u = cell.local_x;
    const double v = cell.local_y;
    if (v < SIXTH && u >= 0.25)
    {
        column += 3;
        move(cell, 0.25, 0.0);
        cell.vertical = 1;
    }
    else if (u <= TWELFTH && v >= TWELFTH && v <= 0.25)
    {
        row += 1;
        move(cell, 0.0, TWELFTH);
        cell.vertical = 1;
    }
    else if (v >= SIXTH && u >= TWELFTH && u <= SIXTH)
    {
        column += 1;
        row += 2;
        move(cell, TWELFTH, SIXTH);
        cell.vertical = 1;
    }
    else if (v >= 0.25 && u >= SIXTH && u <= 0.25)
    {
        column += 2;
        row += 3;
        move(cell, SIXTH, 0.25);
        cell.vertical = 1;
    }
    else if (v <= TWELFTH && u >= SIXTH && u <= 0.25)
    {
        column += 2;
        row -= 1;
        move(cell, SIXTH, -TWELFTH);
        cell.vertical = 1;
    }
    finish(cell, column, row);
}

void BondLayout::locate_stack_running(BondCell& cell) const
{
    const Unit unit = start(cell, true);
    cell.geometry = 2;
    const uint32_t i = cut(cell.local_y, cell.origin_y, 4.0, 0.25);
    uint32_t row = 8u * unit.g + 2u * i;
    const int32_t k = truncate_to_int(12.0 * cell.local_x);
    const int32_t p = k / 2;
    uint32_t column = 12u * unit.f + 2u * static_cast<uint32_t>(p);
    cell.local_x -= p * SIXTH;
    cell.origin_x += p * SIXTH;
    cell.vertical = 0;
    if (cell.local_y > TWELFTH)
    {
        row += 1;
        move(cell, 0.0, TWELFTH);
        cell.vertical = 1;
        if (cell.local_x >= TWELFTH)
        {
            column += 1;
            move(cell, TWELFTH, 0.0);
        }
    }
    finish(cell, column, row);
}

void BondLayout::locate_de_la_robia(BondCell& cell) const
{
    const Unit unit = start(cell, false);
    cell.geometry = 2;
    cell.vertical = 0;
    const uint32_t i = cut(cell.local_y, cell.origin_y, 4.0, 0.25);
    const uint32_t g = cut(cell.local_x, cell.origin_x, 4.0, 0.25);
    uint32_t row = 8u * unit.g + 2u * i;
    uint32_t column = 8u * unit.f + 2u * g;
    {
        const double u = cell.local_x;
        const double v = cell.local_y;
        if (u <= SIXTH && v <= TWELFTH)
        {
        }
        else if (u >= 0.125 && v >= 0.125 && v <= FIVE_TWENTY_FOURTHS)
        {
            column += 1;
            row += 1;
            move(cell, 0.125, 0.125);
        }
        else if (u <= TWENTY_FOURTH && v >= 0.125 && v <= FIVE_TWENTY_FOURTHS)
        {
            column -= 1;
            row += 1;
            move(cell, -0.125, 0.125);
        }
    }
    const double u = cell.local_x;
    const double v = cell.local_y;
    if (u >= TWENTY_FOURTH && u <= 0.125 && v >= TWELFTH)
    {
        row += 1;
        move(cell, TWENTY_FOURTH, TWELFTH);
        cell.vertical = 1;
    }
    else if (u >= SIXTH && v <= 0.125)
    {
        column += 1;
        move(cell, SIXTH, -TWENTY_FOURTH);
        cell.vertical = 1;
    }
    else if (u >= SIXTH && v >= FIVE_TWENTY_FOURTHS)
    {
        column += 1;
        row += 2;
        move(cell, SIXTH, FIVE_TWENTY_FOURTHS);
        cell.vertical = 1;
    }
    finish(cell, column, row);
}

void BondLayout::locate_tiles(BondCell& cell) const
{
    const double n = static_cast<double>(repeat_h);
    const double m = static_cast<double>(repeat_v);
    cell.geometry = 3;
    cell.vertical = 0;
    const double x = n * cell.x;
    const double y = m * cell.y;
    cell.row_offset =
        (Zelk::Math::integer_noise(static_cast<int32_t>(static_cast<uint32_t>(truncate_to_int(y)) ^ seed)) * 0.5 -
         0.25) *
        chaos;
    const double s = cell.row_offset + x;
    uint32_t column = static_cast<uint32_t>(floor_to_int(s));
    const uint32_t row = static_cast<uint32_t>(floor_to_int(y));
    double u = positive_fraction((s - x) / n + cell.x);
    double v = positive_fraction(cell.y);
    const int32_t i = floor_to_int(u * n);
    const int32_t j = floor_to_int(m * v);
    cell.origin_x = i / n;
    cell.origin_y = j / m;
    u -= cell.origin_x;
    v -= cell.origin_y;
    if (is_odd(static_cast<uint32_t>(j)) && row_shift)
    {
        const double w = m_element_w;
        u += 0.5 * w;
        cell.origin_x -= 0.5 * w;
        const int32_t k = floor_to_int(u / w);
        u -= k * w;
        cell.origin_x += k * w;
        column += static_cast<uint32_t>(k);
    }
    cell.local_x = u;
    cell.local_y = v;
    finish(cell, column, row);
}

void BondLayout::element_size(const BondCell& cell, double& w, double& h) const
{
    double lying_w = SIXTH;
    double lying_h = TWELFTH;
    switch (m_bond)
    {
    case 13:
        lying_h = EIGHTEENTH;
        break;
    case 15:
    case 20:
        if (cell.kind == 2)
        {
            w = TWELFTH;
            h = TWELFTH;
            return;
        }
        break;
    case 17:
        lying_w = 0.25;
        lying_h = 0.125;
        break;
    case 22:
        w = m_element_w;
        h = m_element_h;
        return;
    default:
        if (m_bond <= 10)
        {
            w = cell.alternate ? m_alt_w : m_element_w;
            h = m_element_h;
            return;
        }
        break;
    }
    w = cell.vertical == 1 ? lying_h : lying_w;
    h = cell.vertical == 1 ? lying_w : lying_h;
}

void BondLayout::draw_box_offsets(uint32_t seed, uint32_t& r1, uint32_t& r2)
{
    const uint32_t x1 = seed * 1103515245u + 12345u;
    const uint32_t x2 = x1 * 1103515245u + 12345u;
    const uint32_t x3 = x2 * 1103515245u + 12345u;
    const uint32_t x4 = x3 * 1103515245u + 12345u;
    r1 = ((x1 >> 1) & 0x7FFF8000u) | (x2 >> 16);
    r2 = ((x3 >> 1) & 0x7FFF8000u) | (x4 >> 16);
}

ElementBox BondLayout::make_element_box(uint32_t seed, double w, double h, double mortar_width, double bevel_width,
                                        double corners, double chaos)
{
    ElementBox box;
    box.width = w;
    box.height = h;
    const double d = std::min(w, h) * mortar_width * 0.5;
    const double gap = d + d;
    box.half_mortar = d;
    uint32_t r1 = 0;
    uint32_t r2 = 0;
    draw_box_offsets(seed, r1, r2);
    box.left = (r1 * Zelk::Math::INT31_SCALE * gap - d) * chaos + d;
    box.lower = (r2 * Zelk::Math::INT31_SCALE * gap - d) * chaos + d;
    box.right = w - gap + box.left;
    box.upper = h - gap + box.lower;
    const double q = std::min(box.upper - box.lower, box.right - box.left) * 0.5;
    box.bevel = bevel_width * q;
    box.corner = corners * q;
    return box;
}

void BondLayout::compute_profile(const ElementBox& box, BondCell& cell) const
{
    cell.center_x = (box.width * 0.5 + cell.origin_x) / static_cast<double>(repeat_h);
    cell.center_y = (box.height * 0.5 + cell.origin_y) / static_cast<double>(repeat_v);
    const double u = cell.local_x;
    const double v = cell.local_y;
    if (u < box.left - EPSILON || v < box.lower - EPSILON || u >= box.right + EPSILON || v >= box.upper + EPSILON)
    {
        cell.profile = 0.0;
        cell.id = 0;
        return;
    }
    const double rho = box.corner;
    double d;
    const auto edge_distance = [&] {
        return std::min(std::min(Zelk::Math::abs(u - box.left), Zelk::Math::abs(box.right - u)),
                        std::min(Zelk::Math::abs(v - box.lower), Zelk::Math::abs(box.upper - v)));
    };
    if (rho == 0.0)
        d = edge_distance();
    else
    {
        const bool low_u = u < box.left + rho + EPSILON;
        const bool high_u = u >= box.right - rho - EPSILON;
        const bool low_v = v < box.lower + rho + EPSILON;
        const bool high_v = v >= box.upper - rho - EPSILON;
        const auto arc = [&](double cx, double cy) {
            return rho - Zelk::Math::sqrt((cx - u) * (cx - u) + (cy - v) * (cy - v));
        };
        if (low_u && low_v)
            d = arc(box.left + rho, box.lower + rho);
        else if (high_u && low_v)
            d = arc(box.right - rho, box.lower + rho);
        else if (low_u && high_v)
            d = arc(box.left + rho, box.upper - rho);
        else if (high_u && high_v)
            d = arc(box.right - rho, box.upper - rho);
        else
            d = edge_distance();
    }
    if (d < 0.0)
    {
        cell.profile = 0.0;
        cell.id = 0;
        return;
    }
    cell.profile = (d > box.bevel || box.bevel == 0.0) ? 1.0 : d / box.bevel;
}

ElementBox BondLayout::shape(double mortar_width, double bevel_width, double corners, BondCell& cell) const
{
    double w = 0.0;
    double h = 0.0;
    element_size(cell, w, h);
    const ElementBox box = make_element_box(seed ^ cell.id, w, h, mortar_width, bevel_width, corners, chaos);
    compute_profile(box, cell);
    if (m_bond == 22)
        place_tile_center(cell);
    return box;
}

void BondLayout::place_tile_center(BondCell& cell) const
{
    const double n = static_cast<double>(repeat_h);
    const double m = static_cast<double>(repeat_v);
    cell.center_x = floor(cell.row_offset / n + cell.x) + cell.center_x * n;
    cell.center_y = floor(cell.y) + m * cell.center_y;
}

} // namespace PVNLib
