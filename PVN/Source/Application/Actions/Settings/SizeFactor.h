// The editor's rendering size as a factor of its picture: the size together with the full size it was given
// for (the size that spans the picture's shorter side, factor 1). An undo step keeps it, so that a step made
// on one picture gives the size in the same proportion on a picture loaded since; on the picture it was made
// on it gives the size itself, exactly.
#pragma once

#include <cmath>

namespace PVN
{

struct SizeFactor
{
    double size = 1.0;
    double full_size = 0.0;

    // The size of the same factor for a picture whose full size is the one given.
    double size_for(double current_full_size) const
    {
        if (current_full_size == full_size || !(full_size > 0) || !std::isfinite(full_size) ||
            !(current_full_size > 0) || !std::isfinite(current_full_size))
            return size;
        return size * current_full_size / full_size;
    }

    bool operator==(const SizeFactor& other) const = default;
};

} // namespace PVN
