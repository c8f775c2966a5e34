// The counted histogram of the large-radius kernel: one per column and one for the window, which adds and
// subtracts whole column histograms.
#pragma once

#include "PVNLibComponents/Blurs/PercentileHistogram.h"

#include "Zelk_Core/Exception.h"

namespace PVNLib
{

class PercentileHistogramForLargeKernel : public PercentileHistogram<uint32_t>
{
public:
    // The bin count must be a multiple of 4 (whole histograms are combined four bins at a time).
    PercentileHistogramForLargeKernel(uint32_t bin_count, int32_t shift)
        : PercentileHistogram(checked_bin_count(bin_count), shift)
    {
    }

    // Per channel the value of rank trunc(N p) for p <= 0.5, else of rank trunc(N p) - 1.
    void get_percentile(double p, double (&value)[4]) const { get_counted(p, value, true); }

private:
    static uint32_t checked_bin_count(uint32_t bin_count)
    {
        if (!(bin_count % 4 == 0))
            Zelk::Helpers::raise_check_failed(
                "num_of_bins%4 == 0", L"Number of bins must be divided into 4 with remainder 0",
                "PercentileHistogramForLargeKernel", "PVN/Source/PVNLibComponents/PercentileHistogram", 37);
        return bin_count;
    }
};

} // namespace PVNLib
