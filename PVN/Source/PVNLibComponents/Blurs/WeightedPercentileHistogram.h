// The weighted histogram of the fractional-radius kernel: the window's outer ring weighs the radius's fraction.
#pragma once

#include "PVNLibComponents/Blurs/PercentileHistogram.h"

namespace PVNLib
{

class WeightedPercentileHistogram : public PercentileHistogram<double>
{
public:
    using PercentileHistogram::PercentileHistogram;

    // Per channel the percentile p against the thresholds W p + 1e-10 and W p - 1e-10.
    void get_percentile(double p, double (&value)[4]) const { get_weighted(p, value); }
};

} // namespace PVNLib
