#pragma once

enum class ShapeMode
{
    Plain,
    Framed,
    Filled,
};

enum ShapeKind : int
{
    KIND_NONE = 0,
    KIND_ROUND = 1,
    KIND_SQUARE = 2,
};

struct Shape
{
    ShapeMode mode = ShapeMode::Plain;
    int kind = KIND_NONE;
    int sides = 0;
};
