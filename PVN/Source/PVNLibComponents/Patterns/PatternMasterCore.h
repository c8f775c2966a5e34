// What both generations of the pattern masters (Bricks Plus, Pavements Plus, Tiles Plus) share: their inputs,
// the bond layout that locates and sizes their elements, the flags of the values some element input reads,
// the add-element actions, the edges of the cell and of the element and the publication and compositing that
// end a sample. Each master keeps its own element record; the record operations here read the fields both
// records name alike.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Patterns/BondLayout.h"
#include "PVNLibComponents/Patterns/ElementInputs.h"
#include "PVNLibComponents/Patterns/PatternKinds.h"

#include <optional>

namespace PVNLib
{

class PatternMasterCore
{
public:
    // The cell's and the element's edges in image units (top = smaller y).
    struct Edges
    {
        double cell_left = 0.0;
        double cell_top = 0.0;
        double cell_right = 0.0;
        double cell_bottom = 0.0;
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
    };

    // Binds the inputs to their points and gives them and "Chaos", "Variation" and the bevel presets their
    // defaults; the element colour forwards keys.
    void bind(ComponentInterface& points, const Serialization::DataItem* defaults);

    // The thirteen add-element actions, each built by the master's own get_property.
    static void append_properties(const RenderableComponent& master, PropertiesList& properties, uint32_t interface_id);
    // The add-element action of that name for the master called owner; none for any other name.
    static std::optional<Property> make_property(const std::wstring& name, uint32_t interface_id,
                                                 const std::wstring& owner);
    static Perks own_perks();
    // Whether the slave is one of the thirteen element inputs.
    static bool accepts(const RenderableComponent* slave);
    // The thirteen values the master provides: the identifier (4 bytes), then twelve doubles.
    static void declare(const Map& master, MetadataDeclarationSet& provided);

    // Which values some component sampled below the master reads this pass.
    void update_publication(const SamplableComponent& master);
    // The inputs, seed, repeat counts, chaos and seamless flag of a changed pass.
    void read_pass(const ComponentInterface& points, uint32_t seed, bool seamless);
    // The seamless periods of the bond just set (in seamless renders only).
    void update_periods(const SamplableComponent& master);
    bool publishes(uint32_t index) const { return publish[index - FIRST_ELEMENT_VALUE]; }

    // The shape of an element in a w by h cell from the layout's element box.
    template <class Shape>
    static Shape make_shape(uint32_t seed, double w, double h, double mortar_width, double bevel_width, double corners,
                            double chaos);
    // The record's centre, shape and profile for the shape (identifier 0 outside the element).
    template <class Result, class Shape>
    void apply_shape(const Shape& shape, Result& result) const;
    // The record located in the bound bond.
    template <class Result>
    void locate(Result& result) const;
    // The cell size of the located element in the bound bond.
    template <class Result>
    void element_size(const Result& result, double& w, double& h) const;
    // Tiles: the record's centre becomes the tile's centre in image units.
    template <class Result>
    void place_tile_center(Result& result) const;

    // The edges of a geometry (1 bricks, 2 pavements, 3 tiles; any other: all 0); (center_x, center_y) is
    // the tile centre the tiles' edges are laid around.
    template <class Shape>
    Edges edges(int32_t geometry, double origin_x, double origin_y, double row_shift, double center_x, double center_y,
                const Shape& shape) const;
    // Moves the cell's and the element's edges by the offsets that wrap their top-left corners into the
    // seamless region.
    static void wrap_edges(const SamplableComponent& master, Edges& edges);
    // Publishes the flagged values into the master's own table (a copy of the caller's) and leaves in the
    // record the mortar (identifier 0) or the element composited over the mortar with the bevel of the profile.
    void publish_and_composite(const Map& master, SampleRecord& record, SamplingContext& context,
                               const MetadataStack* states, uint64_t key, int32_t element_id, double profile,
                               const Edges& edges) const;

    PatternInputs inputs;
    BondLayout layout{BondLayout::RowGroups::UNSIGNED};
    bool publish[ELEMENT_VALUE_COUNT] = {};

private:
    template <class Result>
    static BondCell cell_of(const Result& result);
    template <class Result>
    static void take_cell(const BondCell& cell, Result& result);
};

template <class Result>
BondCell PatternMasterCore::cell_of(const Result& result)
{
    BondCell cell;
    cell.profile = result.profile;
    cell.id = static_cast<uint32_t>(result.element_id);
    cell.vertical = result.orientation;
    cell.center_x = result.center_x;
    cell.center_y = result.center_y;
    cell.local_x = result.local_x;
    cell.local_y = result.local_y;
    cell.origin_x = result.origin_x;
    cell.origin_y = result.origin_y;
    cell.x = result.point_x;
    cell.y = result.point_y;
    cell.alternate = result.header;
    cell.kind = result.variant;
    cell.row_offset = result.row_shift;
    cell.geometry = result.geometry;
    return cell;
}

template <class Result>
void PatternMasterCore::take_cell(const BondCell& cell, Result& result)
{
    result.profile = cell.profile;
    result.element_id = static_cast<int32_t>(cell.id);
    result.orientation = cell.vertical;
    result.center_x = cell.center_x;
    result.center_y = cell.center_y;
    result.local_x = cell.local_x;
    result.local_y = cell.local_y;
    result.origin_x = cell.origin_x;
    result.origin_y = cell.origin_y;
    result.header = cell.alternate;
    result.variant = cell.kind;
    result.row_shift = cell.row_offset;
    result.geometry = cell.geometry;
}

template <class Shape>
Shape PatternMasterCore::make_shape(uint32_t seed, double w, double h, double mortar_width, double bevel_width,
                                    double corners, double chaos)
{
    const ElementBox box = BondLayout::make_element_box(seed, w, h, mortar_width, bevel_width, corners, chaos);
    Shape shape;
    shape.width = box.width;
    shape.height = box.height;
    shape.bevel = box.bevel;
    shape.corner = box.corner;
    shape.left = box.left;
    shape.top = box.lower;
    shape.right = box.right;
    shape.bottom = box.upper;
    shape.cell_width = w;
    shape.cell_height = h;
    return shape;
}

template <class Result, class Shape>
void PatternMasterCore::apply_shape(const Shape& shape, Result& result) const
{
    ElementBox box;
    box.width = shape.width;
    box.height = shape.height;
    box.bevel = shape.bevel;
    box.corner = shape.corner;
    box.left = shape.left;
    box.lower = shape.top;
    box.right = shape.right;
    box.upper = shape.bottom;
    BondCell cell = cell_of(result);
    layout.compute_profile(box, cell);
    take_cell(cell, result);
    result.shape = shape;
}

template <class Result>
void PatternMasterCore::locate(Result& result) const
{
    BondCell cell = cell_of(result);
    layout.locate(cell);
    take_cell(cell, result);
}

template <class Result>
void PatternMasterCore::element_size(const Result& result, double& w, double& h) const
{
    layout.element_size(cell_of(result), w, h);
}

template <class Result>
void PatternMasterCore::place_tile_center(Result& result) const
{
    BondCell cell = cell_of(result);
    layout.place_tile_center(cell);
    result.center_x = cell.center_x;
    result.center_y = cell.center_y;
}

template <class Shape>
PatternMasterCore::Edges PatternMasterCore::edges(int32_t geometry, double origin_x, double origin_y, double row_shift,
                                                  double center_x, double center_y, const Shape& shape) const
{
    const double sx = 1.0 / static_cast<double>(layout.repeat_h);
    const double sy = 1.0 / static_cast<double>(layout.repeat_v);
    Edges e;
    if (geometry == 1 || geometry == 2)
    {
        const double ox = origin_x - row_shift;
        const double oy = origin_y;
        e.cell_left = (shape.cell_left + ox) * sx;
        e.cell_top = (shape.cell_top + oy) * sy;
        e.cell_right = (shape.cell_width + ox) * sx;
        e.cell_bottom = (shape.cell_height + oy) * sy;
        e.left = (shape.left + ox) * sx;
        e.top = (shape.top + oy) * sy;
        e.right = (shape.right + ox) * sx;
        e.bottom = (shape.bottom + oy) * sy;
    }
    else if (geometry == 3)
    {
        const double half_width = (shape.cell_width - shape.cell_left) * 0.5;
        const double half_height = (shape.cell_height - shape.cell_top) * 0.5;
        e.cell_left = center_x - half_width - row_shift * sx;
        e.cell_top = center_y - half_height;
        e.cell_right = half_width + half_width + (center_x - half_width) - row_shift * sx;
        e.cell_bottom = half_height + half_height + (center_y - half_height);
        e.left = shape.left + e.cell_left;
        e.top = shape.top + e.cell_top;
        e.right = e.left + (shape.right - shape.left);
        e.bottom = e.top + (shape.bottom - shape.top);
    }
    return e;
}

} // namespace PVNLib
