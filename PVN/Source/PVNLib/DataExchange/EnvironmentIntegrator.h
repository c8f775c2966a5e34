// Convolution of a latitude-longitude environment map with a normalised Phong lobe of one exponent, weighted by
// the solid angle of each source pixel: the specular levels of an environment bitmap.
#pragma once

#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <vector>

namespace PVNLib
{

class EnvironmentIntegrator
{
public:
    EnvironmentIntegrator(std::int32_t width, std::int32_t height, std::uint32_t exponent, bool prepare_all_rows);

    // The row's normalisation factor; computes it and the row's lobe runs on first use.
    double prepare_row(std::int32_t row, Zelk::Threading::ExecutionContext* context);
    // Fills the rectangle of the target (right and bottom exclusive).
    void integrate(Zelk::Graphics::BitmapRGB_F32& target, const Zelk::Graphics::BitmapRGB_F32& source,
                   std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   Zelk::Threading::ExecutionContext* context);
    // The same without an execution context.
    void integrate(Zelk::Graphics::BitmapRGB_F32& target, const Zelk::Graphics::BitmapRGB_F32& source,
                   std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        integrate(target, source, left, top, right, bottom, nullptr);
    }

private:
    struct Run
    {
        std::int32_t start = 0;
        std::int32_t end = 0;
    };
    struct RowInfo
    {
        bool prepared = false;
        double factor = 0;
    };

    const double* direction(std::int32_t row, std::int32_t column) const
    {
        return &m_directions[(static_cast<std::size_t>(row) * m_size.width + column) * 3];
    }
    double power(double value) const;

    struct Size
    {
        std::int32_t width;
        std::int32_t height;
    };

    Size m_size;
    std::uint32_t m_exponent;
    double m_threshold;
    std::vector<double> m_directions;
    std::vector<RowInfo> m_rows;
    std::vector<Run> m_runs; // two per (target row, source row)
};

} // namespace PVNLib
