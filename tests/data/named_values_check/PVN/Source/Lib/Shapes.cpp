#include "Lib/Shapes.h"

#include <vector>

int sides_of(const Shape& shape)
{
    if (shape.mode == 2)
        return 0;
    switch (shape.mode)
    {
    case 1:
        return 4;
    default:
        return 3;
    }
}

bool round(const Shape& shape)
{
    return shape.kind == KIND_ROUND || shape.kind == 3;
}

int weight(const Shape& shape, const std::vector<int>& parts)
{
    // shape.kind == 2 in a comment is not code, nor "case 2:" in a text.
    const char* text = "shape.kind == 2; case 2:";
    (void)text;
    switch (shape.sides)
    {
    case 3:
        return 1;
    case KIND_SQUARE:
        return 2;
    case 5:
        switch (parts.size())
        {
        case 0:
            return 0;
        default:
            return 1;
        }
    default:
        return parts.size() == 2 ? 4 : 5;
    }
}

constexpr int ROW_LIMIT = 8;

int rows(int limit)
{
    switch (limit)
    {
    case ROW_LIMIT:
        return 1;
    case 9:
        return 2;
    default:
        return 0;
    }
}
