// The counted histogram of the whole-radius kernel: one count per pixel.
#pragma once

#include "PVNLibComponents/Blurs/PercentileHistogram.h"

namespace PVNLib
{

class IntegerPercentileHistogram : public PercentileHistogram<uint32_t>
{
public:
    using PercentileHistogram::PercentileHistogram;

    // Per channel the value of rank trunc(N p + 1e-10) for p <= 0.5, else of rank trunc(N p - 1e-10) - 1.
    void get_percentile(double p, double (&value)[4]) const { get_counted(p, value, false); }
};

} // namespace PVNLib
