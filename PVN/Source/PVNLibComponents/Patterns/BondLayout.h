// The bonds of the pattern components: how bricks, pavers and tiles are laid out over the plane. For a sample
// point a bond finds the element cell it falls in (its column and row, its identity and the point's place in
// the cell) and the element's size; the element box with its mortar, chaos offsets, bevel and rounded corners
// and the point's edge profile follow from that. Both generations of the pattern engines lay their elements
// out with this one module; they differ only in how they sample and composite.
#pragma once

#include <cstdint>

namespace PVNLib
{

// Where a sample point lies in the bond.
struct BondCell
{
    // Edge profile of the point: 0 on the element's edge and in the mortar, up to 1 at the bevel width inside.
    double profile = 0.0;
    // Element identity; 0 means mortar.
    uint32_t id = 0;
    // 1 when the element stands upright (its long side along y).
    int32_t vertical = 0;
    // Centre of the cell in sample coordinates (the tiles turn it into the tile's centre).
    double center_x = 0.0;
    double center_y = 0.0;
    // The point relative to the cell's origin, and the origin (lower left corner of the cell), in pattern
    // units (tiles: sample units within the sample unit).
    double local_x = 0.0;
    double local_y = 0.0;
    double origin_x = 0.0;
    double origin_y = 0.0;
    // The sample point after the seamless wrap.
    double x = 0.0;
    double y = 0.0;
    // The element belongs to a header course (alternate width).
    bool alternate = false;
    // Pinwheel element kind: 0 lying, 1 upright, 2 small square, -1 before classification.
    int32_t kind = 0;
    // Random sideways shift of the element's row (pattern units; tiles: tile widths).
    double row_offset = 0.0;
    // 1 brick bonds, 2 pavement weaves, 3 tiles.
    int32_t geometry = 0;
};

// The element inside its cell, relative to the cell's origin: cell size, half mortar, bevel and corner radius
// (absolute), and the element's sides (lower = smaller y).
struct ElementBox
{
    double width = 0.0;
    double height = 0.0;
    double half_mortar = 0.0;
    double bevel = 0.0;
    double corner = 0.0;
    double left = 0.0;
    double lower = 0.0;
    double right = 0.0;
    double upper = 0.0;
};

class BondLayout
{
public:
    // How the weaves group rows under one sideways shift: the current pattern engine takes a row's remainder
    // with the sign of the row; the pattern masters take it of the row as an unsigned word, so that negative
    // rows group differently (kept as the masters always rendered).
    enum class RowGroups
    {
        SIGNED,
        UNSIGNED,
    };

    explicit BondLayout(RowGroups groups) : m_groups(groups) {}

    // Binds the bond's layout and sets its counts (bond 22 also doubles the repeat counts and derives the
    // tile size from them). ArgumentError "Attempt to set unsupported pattern bond." for 0, StateError
    // "Unexpected pattern bond %i." for 11, 12, negative numbers and numbers above 22; the previous bond stays.
    void set_bond(int32_t bond);
    // The brick geometry of a brick type 1 to 3 ("Standard", "Roman", "Jumbo"). ArgumentError "Attempt to set
    // unsupported brick type." for 0, StateError "Unexpected brick type %i." for negative types and types above 3.
    void set_brick_type(int32_t type);
    // The element periods of a seamless render over a region of region_x by region_y sample units.
    void update_periods(double region_x, double region_y);

    // Fills the cell of the point (cell.x, cell.y): identity, column and row, local position and origin.
    // std::bad_function_call before a bond was bound.
    void locate(BondCell& cell) const { (this->*m_locate)(cell); }
    // The element box of the located cell and the point's profile; the identity becomes 0 outside the box.
    ElementBox shape(double mortar_width, double bevel_width, double corners, BondCell& cell) const;

    // The identity of column c, row r; in seamless renders both are first wrapped by one period (written
    // back). Wrapping 32-bit arithmetic.
    uint32_t get_element_id(int32_t& column, int32_t& row, bool alternate) const;
    // The element box of a cell of width w and height h, moved inside its mortar by the seed's random draws.
    static ElementBox make_element_box(uint32_t seed, double w, double h, double mortar_width, double bevel_width,
                                       double corners, double chaos);
    // The two random words a box seed draws (31 bits each).
    static void draw_box_offsets(uint32_t seed, uint32_t& r1, uint32_t& r2);
    // Sets the cell's centre and profile for the box (identity 0 outside the box or a rounded corner).
    void compute_profile(const ElementBox& box, BondCell& cell) const;
    // The row jitter: the point moved sideways by its row's random shift (stored in row_offset).
    void jitter_row(double& x, double y, double& row_offset) const;
    // The cell size of the located cell's element in the bound bond.
    void element_size(const BondCell& cell, double& w, double& h) const;
    // Tiles: turns the cell's centre (within the sample unit) into the tile's centre in sample units.
    void place_tile_center(BondCell& cell) const;

    // Settings, written before a pass.
    uint32_t repeat_h = 0;
    uint32_t repeat_v = 0;
    uint32_t seed = 0;
    double chaos = 0.15;
    bool row_shift = false;
    bool seamless = false;

    int32_t get_bond() const { return m_bond; }
    int32_t get_brick_type() const { return m_brick_type; }
    int32_t get_columns() const { return m_columns; }
    int32_t get_rows() const { return m_rows; }
    int32_t get_alt_columns() const { return m_alt_columns; }
    double get_element_width() const { return m_element_w; }
    double get_element_height() const { return m_element_h; }
    double get_alt_width() const { return m_alt_w; }
    int32_t get_period_columns() const { return m_period_columns; }
    int32_t get_period_rows() const { return m_period_rows; }
    int32_t get_period_alt_columns() const { return m_period_alt_columns; }
    // Writes the brick sizes directly (the pattern masters keep them per brick type).
    void set_brick_sizes(double w, double h, double a)
    {
        m_element_w = w;
        m_element_h = h;
        m_alt_w = a;
    }

private:
    using Locate = void (BondLayout::*)(BondCell&) const;

    // The start of every bond but the tiles: jittered pattern coordinates, their fractions and floors.
    struct Unit
    {
        double u;
        double v;
        uint32_t f;
        uint32_t g;
    };
    Unit start(BondCell& cell, bool jitter) const;

    void locate_unset(BondCell& cell) const;
    void locate_bricks(BondCell& cell) const;
    void locate_basket(BondCell& cell) const;
    void locate_half_basket(BondCell& cell) const;
    void locate_weave(BondCell& cell, uint32_t strips, double strip_count, double strip_size) const;
    void locate_spanish(BondCell& cell) const;
    void locate_single_basket(BondCell& cell) const;
    void locate_boxed_basket(BondCell& cell) const;
    void locate_herring_bone(BondCell& cell) const;
    void locate_stack_running(BondCell& cell) const;
    void locate_flanders(BondCell& cell) const;
    void locate_de_la_robia(BondCell& cell) const;
    void locate_tiles(BondCell& cell) const;
    void finish(BondCell& cell, uint32_t column, uint32_t row) const;

    // How a brick course is laid: plain, shifted by a fraction of a brick, or as headers.
    struct Course
    {
        int32_t mode;
        double shift;
    };

    RowGroups m_groups;
    Locate m_locate = &BondLayout::locate_unset;
    int32_t m_bond = 0;
    int32_t m_brick_type = 0;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_alt_columns = 0;
    double m_element_w = 0.0;
    double m_element_h = 0.0;
    double m_alt_w = 0.0;
    int32_t m_period_columns = 0;
    int32_t m_period_rows = 0;
    int32_t m_period_alt_columns = 0;
    // Courses 0 to 6 of the bound brick bond.
    Course m_courses[7] = {};
    // The shifted courses move to the next brick only past the brick's width (American), else at it.
    bool m_strict_shift = false;
};

} // namespace PVNLib
