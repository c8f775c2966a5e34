// Measuring and drawing of texts for the drawn controls: measuring in a rectangle, drawing with
// alignment and wrapping flags, shortening with "..." to a width, fitting a multi-line text into
// a rectangle, a text in a rounded box, and short number texts. Layout and glyphs come from the
// control font; measuring needs no graphics context, so a null context is valid wherever one is
// taken by pointer.
#pragma once

#include "Controls/SystemColors.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <string>

namespace Zelk
{
class GraphicsContext;
class NativeFont;
} // namespace Zelk

namespace Controls
{

class Control;
struct NativeHandle;

// Format flags of measuring and drawing.
enum TextFormat : std::uint32_t
{
    TF_CENTER = 0x001,       // centre each line; wins over TF_RIGHT
    TF_RIGHT = 0x002,        // align each line to the right
    TF_VCENTER = 0x004,      // centre the block vertically (drawing; needs TF_SINGLE_LINE)
    TF_BOTTOM = 0x008,       // needs TF_SINGLE_LINE; no further effect
    TF_SINGLE_LINE = 0x010,  // makes TF_VCENTER and TF_BOTTOM valid
    TF_WORD_WRAP = 0x020,    // wrap at words; otherwise lines are clipped
    TF_NO_PREFIX = 0x040,    // accepted, no effect
    TF_END_ELLIPSIS = 0x100, // shorten to the rectangle's width first
};

namespace Utils
{

// A drawing context for a native window or view, made where a control measures text. Measuring
// needs no context, so it holds none: get_context answers null.
class WindowDrawContext : public virtual Zelk::Features::NonCopyable
{
public:
    explicit WindowDrawContext(const NativeHandle& handle);

    Zelk::GraphicsContext* get_context() const { return m_context; }
    // The window or view wrapper (null for a handle of another kind).
    const void* get_native() const { return m_native; }
    std::uint32_t get_kind() const { return m_kind; }

private:
    const void* m_native = nullptr;
    std::uint32_t m_kind;
    Zelk::GraphicsContext* m_context = nullptr;
};

// The rectangle the text occupies laid out at the rectangle's top-left corner.
Zelk::Graphics::Rect measure_text(Zelk::GraphicsContext* context, const std::wstring& text,
                                  const Zelk::Graphics::Rect& rect, Zelk::NativeFont& font, std::uint32_t flags);
// Draws the text and returns the distance from the rectangle's top to the bottom of the text.
// Zelk::ArgumentError "Invalid draw text format flags." for TF_VCENTER or TF_BOTTOM without
// TF_SINGLE_LINE.
double draw_text(Zelk::GraphicsContext& context, const std::wstring& text, const Zelk::Graphics::Rect& rect,
                 Zelk::NativeFont& font, RGBColor color, std::uint32_t flags);
// The width of the text as one unconstrained line.
Zelk::Graphics::UserInt get_text_width(const std::wstring& text, Zelk::GraphicsContext* context,
                                       Zelk::NativeFont& font);
// The text when it fits, else the longest trimmed prefix that fits followed by "..." (at least
// the first character).
std::wstring shorten_text(Zelk::GraphicsContext* context, const std::wstring& text, Zelk::NativeFont& font,
                          Zelk::Graphics::UserInt maximum_width);
// shorten_text with the control's font; an empty text is returned as is. A control without a
// native handle raises the handle lookup's error.
std::wstring shorten_text_for_control(const Control& control, const std::wstring& text,
                                      Zelk::Graphics::UserInt maximum_width);
// An absolute path shortened in its folder, and in its name's base when the name alone is too
// wide; a relative path is returned unchanged.
std::wstring shorten_path(const std::wstring& path, Zelk::GraphicsContext* context, Zelk::NativeFont& font,
                          Zelk::Graphics::UserInt maximum_width);
// The text wrapped at words (inside words too wide for a line) and cut to the lines that fit the
// rectangle's height, the last kept line ending with "..." when text was dropped.
std::wstring fit_text_to_rect(Zelk::GraphicsContext* context, const std::wstring& text,
                              const Zelk::Graphics::Rect& rect, Zelk::NativeFont& font);

// Corners of a text badge that are rounded.
enum BadgeCorner : std::uint32_t
{
    BC_TOP_LEFT = 1,
    BC_BOTTOM_LEFT = 2,
    BC_TOP_RIGHT = 4,
    BC_BOTTOM_RIGHT = 8,
};

// Where a text badge sits within its bounds.
enum BadgePlacement : int
{
    BP_BOTTOM_LEFT = 1,
    BP_BOTTOM_RIGHT = 3,
    BP_CENTERED_AT_Y = 5,         // centred across, its top at y
    BP_CENTERED = 6,              // centred both ways
    BP_CENTERED_ABOVE_BOTTOM = 7, // centred across, y above the bottom
    BP_CENTERED_ON_X = 8,         // centred on x, its top at y
    BP_ENDING_AT_X = 9,           // ending at x, its top at y
    BP_AT_POINT = 10,             // its top-left corner at (x, y)
};

// Draws the text centred in a box (radius-3 corners where the mask says) placed within the
// bounds by placement (a BadgePlacement; others at (0, 0)); returns the box.
Zelk::Graphics::Rect draw_text_badge(Zelk::GraphicsContext& context, Zelk::NativeFont& font,
                                     const Zelk::Graphics::Rect& bounds, const std::wstring& text,
                                     const Zelk::Graphics::Point& inner_margin, Zelk::Graphics::UserInt y,
                                     Zelk::Graphics::UserInt x, std::uint8_t fill_transparency,
                                     std::uint8_t text_transparency, int placement, RGBColor fill_color,
                                     RGBColor text_color, const Zelk::Graphics::Point& text_offset,
                                     std::uint32_t corner_mask, bool wrap, bool shorten);

// The value with at most two decimals and no trailing zeros among them, with the user's
// decimal separator: 12 → "12", 2.3 → "2.3", 0.125 → "0.12" (halves to even).
std::wstring format_real_short(double value);

} // namespace Utils

} // namespace Controls
