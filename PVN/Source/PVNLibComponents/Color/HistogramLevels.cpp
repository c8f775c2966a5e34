#include "PVNLibComponents/Color/HistogramLevels.h"

#include "PVNLib/Imaging/Histogram.h"

#include <algorithm>

namespace PVNLib
{
namespace ColorAdjustments
{

void HistogramLevels::build(const Histogram& histogram)
{
    const std::vector<double>* bins[4] = {&histogram.get_red(), &histogram.get_green(), &histogram.get_blue(),
                                          &histogram.get_gray()};
    m_total = {histogram.get_red_count(), histogram.get_green_count(), histogram.get_blue_count(),
               histogram.get_gray_count()};
    m_bin_width = Histogram::get_bin_width(histogram.get_format());
    m_bins = bins[0]->size();
    for (int c = 0; c < 4; ++c)
    {
        const std::vector<double>& counts = *bins[c];
        std::vector<double>& rising = m_rising[c];
        std::vector<double>& falling = m_falling[c];
        rising.assign(m_bins, 0.0);
        falling.assign(m_bins, 0.0);
        double sum = 0.0;
        for (std::size_t i = 0; i < m_bins && i < counts.size(); ++i)
            rising[i] = sum += counts[i];
        sum = 0.0;
        for (std::size_t i = std::min(m_bins, counts.size()); i-- > 0;)
            falling[i] = sum += counts[i];
    }
}

double HistogramLevels::minimum(Channel channel, double fraction) const
{
    const double threshold = fraction * m_total[channel];
    const std::vector<double>& rising = m_rising[channel];
    // The running sum only grows: the first bin above the threshold.
    const auto found =
        std::partition_point(rising.begin(), rising.end(), [&](double sum) { return !(sum > threshold); });
    if (found == rising.end())
        return 0.0;
    return static_cast<double>(found - rising.begin()) * m_bin_width;
}

double HistogramLevels::maximum(Channel channel, double fraction) const
{
    const double threshold = fraction * m_total[channel];
    const std::vector<double>& falling = m_falling[channel];
    // The running sum from the top shrinks with the bin: the bins above the threshold come first.
    const auto end = std::partition_point(falling.begin(), falling.end(), [&](double sum) { return sum > threshold; });
    if (end == falling.begin())
        return m_bins == 0 ? 0.0 : static_cast<double>(m_bins - 1) * m_bin_width;
    return static_cast<double>(end - falling.begin() - 1) * m_bin_width;
}

} // namespace ColorAdjustments
} // namespace PVNLib
