// The pattern masters (Bricks Plus, Pavements Plus, Tiles Plus): the bond layouts of the pattern engine with
// mortar, bevel and per-element colour from their inputs, which publish the element under each sample point
// (its identifier and the rectangles of the element and of its cell) to the element inputs sampled below
// their "Color", "Mortar" and "Bevel" inputs. The 5.006 generation publishes unwrapped edges and nothing
// where the mortar width is exactly 1.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Patterns/BondLayout.h"
#include "PVNLibComponents/Patterns/ElementInputs.h"
#include "PVNLibComponents/Patterns/PatternKinds.h"

namespace PVNLib
{

class PatternsPlusEngine : public MapEngine
{
public:
    ~PatternsPlusEngine() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    Perks get_own_perks() const override;
    bool can_be_master_for(const RenderableComponent* slave) const override;
    void collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet& required) const override;
    bool clamps_output() const override { return true; }
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override;

    const BondLayout& get_layout() const { return m_layout; }

    // The element inside its cell, relative to the cell's origin (top = smaller y); the cell itself starts at
    // the origin and has the element's cell size.
    struct ElementShape
    {
        double width = 0.0;
        double height = 0.0;
        double bevel = 0.0;
        double corner = 0.0;
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
        double cell_left = 0.0;
        double cell_top = 0.0;
        double cell_width = 0.0;
        double cell_height = 0.0;
    };
    // The shape of an element in a cell of width w and height h, moved inside its mortar by the seed's random
    // draws as far as chaos allows; bevel and corner radius are fractions of half its smaller inner side.
    static ElementShape make_element_shape(uint32_t seed, double w, double h, double mortar_width, double bevel_width,
                                           double corners, double chaos);
    // Sets the cell's centre and the point's bevel profile for the shape (identity 0 outside the element or
    // outside a rounded corner).
    void apply_element_shape(const ElementShape& shape, BondCell& cell) const;
    // The bond's shaper: the shape of the located cell's element, applied to the cell (tiles: the centre
    // becomes the tile's centre in sample units).
    ElementShape shape_element(double mortar_width, double bevel_width, double corners, BondCell& cell) const;

    // Whether the value of a shared index (4 to 16) is published this pass.
    bool publishes(uint32_t index) const { return m_publish[index - FIRST_ELEMENT_VALUE]; }

protected:
    // current: the generation that wraps the published edges into the seamless region.
    PatternsPlusEngine(ComponentManager* manager, const ComponentCreateParams& params,
                       const ComponentInterfaceDescription& description, bool current);

    // The seamless periods of the bond just set (in seamless renders only).
    void update_seamless_periods();

    BondLayout m_layout{BondLayout::RowGroups::UNSIGNED};

private:
    // The thirteen published values of the located and shaped cell, in index order.
    void compute_values(const BondCell& cell, const ElementShape& shape, double values[ELEMENT_VALUE_COUNT]) const;

    bool m_current;
    PatternInputs m_inputs;
    bool m_publish[ELEMENT_VALUE_COUNT] = {};
};

} // namespace PVNLib
