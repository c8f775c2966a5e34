// The 5.006 pattern master of Bricks Plus, Pavements Plus and Tiles Plus, kept so that filters saved with it
// render as before: the current master's bonds, shapes, compositing and published values, except that a
// sample whose mortar width is exactly 1 is the mortar alone and publishes nothing, the published edges are
// not wrapped into the seamless region, and the tiles' edges lie around the tile's centre within the first
// repetition of the pattern.
#pragma once

#include "PVNLibComponents/Patterns/PatternsPlus2.h"

#include <functional>
#include <utility>

namespace PVNLib
{

class PatternsPlus : public MapEngine
{
public:
    // The element inside its cell: the record of the current master.
    using ElementShape = PatternsPlus2::ElementShape;

    // The element under one sample point, filled by the bond's locator and shaper.
    struct Result
    {
        // Bevel coordinate in [0, 1], 0 outside the element; then the bevel curve's output.
        double profile = 0.0;
        // 0 when the point lies outside the element.
        int32_t element_id = 0;
        // Which of the weave's two element sizes applies.
        int32_t orientation = 0;
        // The cell centre over the repeat counts (tiles: the tile centre in image units).
        double center_x = 0.0;
        double center_y = 0.0;
        // The cell centre before the division by the repeat counts (units of the origin).
        double unscaled_center_x = 0.0;
        double unscaled_center_y = 0.0;
        // The point relative to the cell origin, and the origin (pattern units; tiles: image units).
        double local_x = 0.0;
        double local_y = 0.0;
        double origin_x = 0.0;
        double origin_y = 0.0;
        // The sample point after the seamless wrap.
        double point_x = 0.0;
        double point_y = 0.0;
        // A header brick.
        bool header = false;
        // Part variant of the pinwheel weaves (-1, 0, 1, 2).
        int32_t variant = 0;
        // The random sideways shift of the element's row (pattern units; tiles: tile units).
        double row_shift = 0.0;
        // 1 brick bonds, 2 pavement weaves, 3 tiles.
        int32_t geometry = 0;
        ElementShape shape;
    };

    ~PatternsPlus() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    Perks get_own_perks() const override;
    bool can_be_master_for(const RenderableComponent* slave) const override;
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override;
    bool clamps_output() const override { return true; }
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

    // The row's random sideways shift for pattern coordinates (u, v): returns (u moved by it, v) and stores it
    // in row_shift (the pinwheel weaves 18 and 21 return (u, v) and leave row_shift as it was).
    std::pair<double, double> shift_row(double u, double v, double& row_shift) const;
    // The identifier of column x, row y; in seamless renders both are first wrapped by one period (written
    // back). Wrapping 32-bit arithmetic.
    int32_t get_element_id(int32_t& x, int32_t& y, bool header) const;
    // The shape of an element in a cell of width w and height h, moved inside its mortar by the seed's random
    // draws as far as chaos allows; bevel and corner radius are fractions of half its smaller inner side.
    static ElementShape make_element_shape(uint32_t seed, double w, double h, double mortar_width, double bevel_width,
                                           double corners, double chaos);
    // Sets the record's centres (before and after the division by the repeat counts), shape and bevel coordinate for the shape (identifier 0 outside the element or
    // outside a rounded corner).
    void apply_element_shape(const ElementShape& shape, Result& result) const;

    // Whether the value of a shared index (4 to 16) is published this pass.
    bool publishes(uint32_t index) const { return m_core.publishes(index); }

protected:
    PatternsPlus(ComponentManager* manager, const ComponentCreateParams& params,
                 const ComponentInterfaceDescription& description);

    // Binds the bond kind's layout, locator and shaper. ArgumentError "Attempt to set unsupported pattern
    // bond." for 0, StateError "Unexpected pattern bond %i." for 11, 12 and above 22.
    void set_pattern_bond(int32_t kind);
    // The seamless periods of the bond just set (in seamless renders only).
    void update_seamless_periods();

    PatternMasterCore m_core;

private:
    // The bound bond's locator.
    void locate_in_bond(Result& result) const;
    // The shaper of the bricks and pavements: the element of the located cell's size.
    void shape_in_cell(double mortar_width, double bevel_width, double corners, Result& result) const;
    // The tiles' shaper: as the others, then the centre becomes the tile's centre in image units.
    void shape_tile(double mortar_width, double bevel_width, double corners, Result& result) const;

    std::function<void(double, double, double, Result&)> m_shape_element;
    std::function<void(Result&)> m_locate_element;
};

} // namespace PVNLib
