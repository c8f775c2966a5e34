#include "PVNLib/DataExchange/EnvironmentIntegrator.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

using Zelk::Strings::format;

EnvironmentIntegrator::EnvironmentIntegrator(std::int32_t width, std::int32_t height, std::uint32_t exponent,
                                             bool prepare_all_rows)
    : m_size{width, height}, m_exponent(exponent)
{
    if (std::min(width, height) < 2)
        throw Zelk::ArgumentError(format(L"Invalid dimensions %ix%i.", width, height));
    if (exponent == 0)
        throw Zelk::ArgumentError(L"Invalid exponent 0.");
    const double n = static_cast<double>(exponent);
    m_directions.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::int32_t j = 0; j < height; ++j)
    {
        const double theta = (j + 0.5) * M_PI / height;
        // The n-th power of a dot product then carries the sine weight (solid angle) of the source row.
        const double s = std::pow(std::sin(theta), 1.0 / n);
        for (std::int32_t k = 0; k < width; ++k)
        {
            const double phi = (k + 0.5) * 2 * M_PI / width;
            double* d = &m_directions[(static_cast<std::size_t>(j) * width + k) * 3];
            d[0] = -std::sin(theta) * std::cos(phi) * s;
            d[1] = -std::cos(theta) * s;
            d[2] = std::sin(theta) * std::sin(phi) * s;
        }
    }
    m_threshold = std::pow(std::cos(std::min(M_PI / height, 2 * M_PI / width)) * 1e-6 / n, 1.0 / n);
    m_rows.resize(static_cast<std::size_t>(height));
    m_runs.resize(static_cast<std::size_t>(height) * height * 2);
    if (prepare_all_rows)
        for (std::int32_t row = 0; row < height; ++row)
            prepare_row(row, nullptr);
}

double EnvironmentIntegrator::power(double value) const
{
    // Repeated squaring.
    double result = 1;
    double base = value;
    for (std::uint32_t e = m_exponent; e != 0; e >>= 1)
    {
        if (e & 1)
            result *= base;
        base *= base;
    }
    return result;
}

double EnvironmentIntegrator::prepare_row(std::int32_t row, Zelk::Threading::ExecutionContext* context)
{
    RowInfo& info = m_rows.at(static_cast<std::size_t>(row));
    if (info.prepared)
        return info.factor;
    const double* e = direction(row, 0);
    double sum = 0;
    for (std::int32_t i = 0; i < m_size.height; ++i)
    {
        if (context != nullptr)
            context->check_aborted();
        Run runs[2];
        int run_count = 0;
        bool open = false;
        for (std::int32_t j = 0; j < m_size.width; ++j)
        {
            const double* d = direction(i, j);
            const double l = d[0] * e[0] + d[1] * e[1] + d[2] * e[2];
            const bool inside = l >= m_threshold;
            if (inside)
                sum += power(l);
            if (inside && !open && run_count < 2)
            {
                runs[run_count].start = j;
                open = true;
            }
            else if (!inside && open)
            {
                runs[run_count++].end = j;
                open = false;
            }
        }
        if (open)
            runs[run_count++].end = m_size.width;
        Run* stored = &m_runs[(static_cast<std::size_t>(row) * m_size.height + i) * 2];
        stored[0] = runs[0];
        stored[1] = runs[1];
    }
    info.prepared = true;
    info.factor = 1.0 / sum;
    return info.factor;
}

void EnvironmentIntegrator::integrate(Zelk::Graphics::BitmapRGB_F32& target,
                                      const Zelk::Graphics::BitmapRGB_F32& source, std::int32_t left, std::int32_t top,
                                      std::int32_t right, std::int32_t bottom,
                                      Zelk::Threading::ExecutionContext* context)
{
    if (target.get_width() != m_size.width || target.get_height() != m_size.height)
        throw Zelk::ArgumentError(format(L"Target image size %ix%i does not match integrator size %ix%i.",
                                         target.get_width(), target.get_height(), m_size.width, m_size.height));
    if (source.get_width() != m_size.width || source.get_height() != m_size.height)
        throw Zelk::ArgumentError(format(L"Source image size %ix%i does not match integrator size %ix%i.",
                                         source.get_width(), source.get_height(), m_size.width, m_size.height));
    if (left < 0 || top < 0 || right > m_size.width || bottom > m_size.height)
        throw Zelk::ArgumentError(format(L"Invalid rectangle (%i;%i %i;%i) for integrator with size %ix%i.", left, top,
                                         right, bottom, m_size.width, m_size.height));
    for (std::int32_t r = top; r < bottom; ++r)
    {
        const double f = prepare_row(r, context);
        for (std::int32_t c = left; c < right; ++c)
        {
            if (context != nullptr)
                context->check_aborted();
            const double* d = direction(r, c);
            double sum[3] = {0, 0, 0};
            for (std::int32_t i = 0; i < m_size.height; ++i)
            {
                const Run* runs = &m_runs[(static_cast<std::size_t>(r) * m_size.height + i) * 2];
                if (runs[0].start == runs[0].end)
                    continue;
                Run intervals[4];
                int count = 0;
                if (runs[0].start == 0 && runs[0].end == m_size.width)
                    intervals[count++] = {0, m_size.width};
                else
                    for (int k = 0; k < 2; ++k)
                    {
                        const Run& run = runs[k];
                        if (run.start == run.end)
                            continue;
                        if (run.end + c <= m_size.width)
                            intervals[count++] = {run.start + c, run.end + c};
                        else if (run.start + c > m_size.width)
                            intervals[count++] = {run.start + c - m_size.width, run.end + c - m_size.width};
                        else
                        {
                            intervals[count++] = {0, run.end + c - m_size.width};
                            intervals[count++] = {run.start + c, m_size.width};
                        }
                    }
                const auto* row = source.get_row(i);
                for (int k = 0; k < count; ++k)
                    for (std::int32_t j = intervals[k].start; j < intervals[k].end; ++j)
                    {
                        const double* s = direction(i, j);
                        const double dot = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
                        const double w = m_exponent == 1 ? dot : power(dot);
                        for (int channel = 0; channel < 3; ++channel)
                            sum[channel] += w * row[j].channels[channel];
                    }
            }
            auto& pixel = target.get_row(r)[c];
            for (int channel = 0; channel < 3; ++channel)
                pixel.channels[channel] = static_cast<float>(sum[channel] * f);
        }
    }
}

} // namespace PVNLib
