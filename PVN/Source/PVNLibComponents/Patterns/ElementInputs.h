// The element inputs of the pattern masters (Bricks Plus, Pavements Plus, Tiles Plus): one slave class per
// value a master publishes about the element under the sample point, at shared value indices 4 to 16.
#pragma once

#include <cstdint>

namespace PVNLib
{

struct ElementInputClass
{
    uint32_t index;
    const wchar_t* class_name;
    const wchar_t* display_name;
    // Output outside the master's sampling.
    double preview;
};

constexpr uint32_t FIRST_ELEMENT_VALUE = 4;
constexpr uint32_t ELEMENT_VALUE_COUNT = 13;

// In index order: the element identifier (the Randomizer), then the cell's and the element's coordinates.
inline constexpr ElementInputClass ELEMENT_INPUT_CLASSES[ELEMENT_VALUE_COUNT] = {
    {4, L"PatternsPlusElementID", L"Randomizer", 0.0},
    {5, L"PatternsPlusElementCellCenterX", L"Cell Center X", 0.5},
    {6, L"PatternsPlusElementCellCenterY", L"Cell Center Y", 0.5},
    {7, L"PatternsPlusElementCellLeft", L"Cell Left", 0.0},
    {8, L"PatternsPlusElementCellTop", L"Cell Top", 0.0},
    {9, L"PatternsPlusElementCellRight", L"Cell Right", 1.0},
    {10, L"PatternsPlusElementCellBottom", L"Cell Bottom", 1.0},
    {11, L"PatternsPlusElementCenterX", L"Element Center X", 0.5},
    {12, L"PatternsPlusElementCenterY", L"Element Center Y", 0.5},
    {13, L"PatternsPlusElementLeft", L"Element Left", 0.0},
    {14, L"PatternsPlusElementTop", L"Element Top", 0.0},
    {15, L"PatternsPlusElementRight", L"Element Right", 1.0},
    {16, L"PatternsPlusElementBottom", L"Element Bottom", 1.0},
};

} // namespace PVNLib
