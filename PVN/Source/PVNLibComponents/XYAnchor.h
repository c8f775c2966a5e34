// The "XY Anchor" list shared by the placed shapes, the free gradient and the coordinate transforms: the
// frame in which a component's placement coordinates are measured. "Default (Size)" takes them as they are
// (units of the filter's size); "Max Size" multiplies both by the side of the largest square that fits the
// output; "Image Bounds" multiplies X by the output's width and Y by its height (all in units), so that 0 and
// 1 are the output's edges.
#pragma once

#include "PVNLib/Graph/CachedInputs.h"

#include <cstdint>
#include <string>

namespace PVNLib
{

class SamplableComponent;

struct XYAnchor
{
    static constexpr uint32_t MODE_COUNT = 3;

    // Off in "Default (Size)": coordinates are used without any multiplication.
    bool scaling = false;
    // Factors of X and Y coordinates.
    double sx = 1.0;
    double sy = 1.0;
    // Length unit of shapes with a radius: the shorter side of the output in "Image Bounds".
    double unit = 1.0;

    // The anchor of a mode for an output of width x height units; false for a mode beyond the list.
    static bool of_mode(uint32_t mode, double width, double height, XYAnchor& anchor);
};

// The output of the component's last pass in units: pixels divided by pixels per unit, each side converted
// to double before dividing (an empty output gives 0).
void output_extent_in_units(const SamplableComponent& component, double& width, double& height);

// Appends the three captions to the list input "Mode" and sets its default index (0 unless the component
// defaults hold another).
void add_xy_anchor_items(IntegerInput& mode, const Serialization::DataItem* defaults);
// The same for a list that a component reads once per pass through its point.
void add_xy_anchor_items(ConnectionPoint& mode, const Serialization::DataItem* defaults);

// The error for a mode beyond the list, naming the class by its fixed word: "Unexpected mode %u in <word> '<name>'.".
[[noreturn]] void throw_unexpected_anchor_mode(uint32_t mode, const wchar_t* class_word, const std::wstring& name);

} // namespace PVNLib
