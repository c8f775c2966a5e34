// The wind smudge engine: smears the colours of a source picture along one direction. Every source pixel
// leaves a trail of its own colour towards lower positions along the wind, up to a trail length in pixels;
// the trail fades with the distance under a biased falloff and trails are laid over each other with the over
// rule. The engine renders whole blocks of the Smudge component's result cache, one wind row at a time, in
// a pixel frame turned by the wind angle; it owns no caches and no inputs: the component binds them.
//
// Two generations share the engine: the obsolete one clamps every composited colour to 0..1, the current one
// keeps colours outside 0..1 (HDR sources keep their trails).
#pragma once

#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"
#include "PVNLib/Imaging/MaskBlock.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Object.h"

#include <cstdint>

namespace PVNLib
{

// Longest trail, in pixels of the rendered frame, that the engine accepts: the row buffers hold this many
// pixels beyond the block and every source pixel smears onto up to this many others.
constexpr double SMUDGE_MAX_RADIUS_AMPLITUDE = 65536.0;

template <bool ClampsColours>
class BasicSmudgeImplementation : public Zelk::Features::NonCopyable
{
public:
    using RenderFunction = void (*)(const BasicSmudgeImplementation&, RenderingBlock&);

    // Orientation of the wind rows: the image rows, the columns of the picture turned by a quarter, or lines
    // at any other angle.
    enum : int32_t
    {
        ORIENTATION_ROWS = 0,
        ORIENTATION_COLUMNS = 1,
        ORIENTATION_LINES = 2,
    };

    BasicSmudgeImplementation();

    // Validates and stores the settings and decides bypass, orientation and render functions. The check
    // "radius_amplitude >= 0.0" or "radius >= 0.0" fails for a negative or NaN value; an amplitude whose
    // trail (doubled when supersampled) is longer than SMUDGE_MAX_RADIUS_AMPLITUDE pixels raises ArgumentError.
    void set_settings(const ValueInput* radius_input, bool reverse, bool supersampled, double radius,
                      double radius_amplitude, double angle, double density);
    // Binds Source and the optional cache of its colours; ArgumentError when a cache is given for a source
    // that renders through caches of its own.
    void set_input(const ColorInput* input, ColorBitmapCache* cache);
    // Binds the optional cache of the trail values (after set_settings bound the radius input).
    void set_radius_cache(MaskBitmapCache* cache);
    // Unbinds the radius input, Source and both caches; the settings stay.
    void reset();

    // The bindings; StateError when the binding is missing.
    Map& get_input_map() const;
    uint64_t get_input_key() const;
    ColorBitmapCache& get_input_cache() const;
    Map& get_radius_map() const;
    MaskBitmapCache& get_radius_cache() const;

    // Cell fill callbacks of the input, radius and result caches (context: the engine).
    void fill_input_block(RenderingBlock& block) const;
    void fill_radius_block(MaskBlock& block) const;
    void fill_output_block(RenderingBlock& block) const;
    static bool fill_input_cell(RenderingBlock& block, void* engine);
    static bool fill_radius_cell(MaskBlock& block, void* engine, void* argument);
    static bool fill_output_cell(RenderingBlock& block, void* engine);

    bool is_bypassed() const { return m_bypass; }
    bool is_reversed() const { return m_reverse; }
    bool is_supersampled() const { return m_supersampled; }
    int32_t get_orientation() const { return m_orientation; }
    double get_sine() const { return m_sine; }
    double get_cosine() const { return m_cosine; }
    double get_density() const { return m_density; }
    double get_radius() const { return m_radius; }
    double get_radius_amplitude() const { return m_radius_amplitude; }
    bool has_render_functions() const
    {
        return m_float_image_wind_function != nullptr && m_double_image_wind_function != nullptr;
    }

    // The render functions: plain, and supersampled (each output pixel the average of 2 x 2 wind pixels);
    // HighPrecision picks double or float blocks.
    struct StaticImplementation
    {
        template <bool HighPrecision>
        static void render_wind(const BasicSmudgeImplementation& engine, RenderingBlock& block);
        template <bool HighPrecision>
        static void render_wind_supersampled(const BasicSmudgeImplementation& engine, RenderingBlock& block);
    };

private:
    template <class Pixel>
    struct Rows;
    template <class Pixel>
    void render_row(Rows<Pixel>& rows, Pixel* destination, int32_t x, int32_t y, int32_t count) const;
    template <class Pixel>
    void fetch_source_row(Rows<Pixel>& rows, int32_t x, int32_t y) const;
    template <class Pixel>
    void fetch_radius_row(Rows<Pixel>& rows, int32_t x, int32_t y) const;
    template <class Pixel>
    void smear_pixel(Pixel* destination, int32_t count, int32_t a, double r, const Pixel& source) const;
    template <class Pixel>
    void fill_input_rows(RenderingBlock& block) const;
    // Trail opacity at distance e of a trail of length r, before the source alpha.
    double falloff(int32_t e, double r) const;
    template <class Pixel>
    static void lay_over(Pixel& out, const double (&colour)[3], double g);
    static void store_channel(double& channel, double value);
    static void store_channel(float& channel, double value);

    double m_radius = 0.0;
    double m_radius_amplitude = 0.0;
    bool m_bypass = false;
    bool m_reverse = false;
    bool m_supersampled = false;
    int32_t m_orientation = ORIENTATION_ROWS;
    double m_sine = 0.0;
    double m_cosine = 1.0;
    double m_density = 0.5;
    RenderFunction m_float_image_wind_function = nullptr;
    RenderFunction m_double_image_wind_function = nullptr;
    ColorBitmapCache* m_input_cache = nullptr;
    MaskBitmapCache* m_radius_cache = nullptr;
    const ColorInput* m_input = nullptr;
    const ValueInput* m_radius_input = nullptr;
};

using SmudgeImplementation = BasicSmudgeImplementation<true>;
using SmudgeImplementation2 = BasicSmudgeImplementation<false>;

extern template class BasicSmudgeImplementation<true>;
extern template class BasicSmudgeImplementation<false>;

} // namespace PVNLib
