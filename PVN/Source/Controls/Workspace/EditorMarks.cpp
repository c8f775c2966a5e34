/*
 * Builds the shared fonts and mark bitmaps of the workspace and computes the layout rectangles of
 * its boxes. The constructor draws the marks that come from tables, and load_marks later fills the
 * picture slots of the same array. The mark getters turn direction, size or colour into a slot
 * number and go through mark(), which throws while that slot is empty. After release() the fonts
 * and the measuring context are gone, so get_font and measure_text_width throw as well. The layout
 * methods work in points of the box, multiply by s and use ltr to choose the side.
 */
#include "Controls/Workspace/EditorMarks.h"

#include "Controls/Control.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/NativeHandle.h"
#include "Controls/SystemServices.h"
#include "Controls/TextDrawing.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <cmath>
#include <utility>

namespace Controls
{

namespace
{

// The fonts: size in pixels and bold flag, all in the control library's default face.
struct FontDescription
{
    double size;
    int32_t style;
};
// The position in this table is the index that get_font takes. create_fonts walks m_fonts and
// reads this table in step, so the table must not be shorter than that array.
const FontDescription font_descriptions[8] = {{14, 0}, {15, 0}, {14, 0}, {15, 0}, {14, 0}, {15, 1}, {15, 1}, {13, 0}};

struct MarkColor
{
    uint8_t red, green, blue;
};
const MarkColor highlight_yellow{255, 255, 180};
const MarkColor mark_white{255, 255, 255};
// Indexed by the colour argument of the nose, drag and arrow getters, which clamp it to 2;
// load_marks tints one copy of each such picture per entry.
const MarkColor output_colors[3] = {{105, 225, 90}, {158, 190, 255}, {205, 200, 195}};

const uint8_t small_arc_table[6][6] = {{0, 0, 0, 60, 179, 255},      {0, 0, 225, 255, 255, 255},
                                       {0, 225, 255, 255, 255, 255}, {39, 255, 255, 255, 202, 76},
                                       {179, 255, 255, 202, 0, 0},   {255, 255, 255, 76, 0, 0}};
const uint8_t pointer_table[11][5] = {{5, 0, 0, 0, 0},      {28, 0, 0, 0, 0},     {50, 7, 0, 0, 0},
                                      {51, 50, 30, 12, 0},  {51, 51, 51, 51, 51}, {51, 51, 51, 51, 51},
                                      {51, 51, 51, 51, 51}, {51, 50, 30, 12, 0},  {50, 7, 0, 0, 0},
                                      {28, 0, 0, 0, 0},     {5, 0, 0, 0, 0}};
const uint8_t large_arc_table[18][18] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 24, 36, 48},
                                         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 27, 39, 51, 51, 51, 51, 51},
                                         {0, 0, 0, 0, 0, 0, 0, 0, 8, 38, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 0, 0, 0, 0, 0, 0, 19, 50, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 0, 0, 0, 0, 1, 31, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 0, 0, 0, 0, 40, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 0, 0, 0, 28, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 0, 0, 16, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 0, 5, 47, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 0, 35, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 12, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 24, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 36, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {0, 48, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51},
                                         {9, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 42, 16, 2, 0},
                                         {21, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 45, 3, 0, 0, 0},
                                         {33, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 17, 0, 0, 0, 0},
                                         {45, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 51, 5, 0, 0, 0, 0}};

// Overwrites blue, green and red, in that byte order, and leaves the fourth byte alone. That byte
// is the alpha, so a mark keeps its shape and soft edges whatever colour it gets.
void tint(MaskedBitmap& bitmap, const MarkColor& color)
{
    for (int y = 0; y < bitmap.get_height(); ++y)
    {
        uint8_t* row = bitmap.get_row_data(y);
        for (int x = 0; x < bitmap.get_width(); ++x)
        {
            row[4 * x] = color.blue;
            row[4 * x + 1] = color.green;
            row[4 * x + 2] = color.red;
        }
    }
}

// A mark from an alpha table of w x h in one of the four directions.
template <size_t W, size_t H>
std::unique_ptr<MaskedBitmap> table_mark(const uint8_t (&table)[H][W], uint32_t direction, const MarkColor& color)
{
    auto bitmap = std::make_unique<MaskedBitmap>(int(W), int(H), 1, 4);
    for (size_t y = 0; y < H; ++y)
        for (size_t x = 0; x < W; ++x)
        {
            // Bit 0 of the direction flips the columns and bit 1 the rows. With a 6 x 6 table and
            // direction 3, pixel (0, 0) reads table[5][5]; with direction 0 it reads table[0][0].
            const size_t tx = (direction & 1) != 0 ? W - 1 - x : x;
            const size_t ty = (direction & 2) != 0 ? H - 1 - y : y;
            bitmap->get_row_data(int(y))[4 * x + 3] = table[ty][tx];
        }
    tint(*bitmap, color);
    // Runs after the last write to the pixels, as in the other builders here; a change made to
    // them later would need another call.
    bitmap->update_masks();
    return bitmap;
}

// Moves the pixel in column x to column w - 1 - x with all four bytes, so for w = 3 column 0 goes
// to 2 and column 1 stays. The levels are not taken from the source: callers pass the value the
// source was made with, 0 for bars and 4 for pictures.
std::unique_ptr<MaskedBitmap> mirrored(const MaskedBitmap& source, unsigned levels)
{
    auto copy =
        std::make_unique<MaskedBitmap>(source.get_width(), source.get_height(), source.get_display_scale(), levels);
    // The loops below index both bitmaps with the source's dimensions, so a smaller copy would be
    // written outside its rows.
    if (copy->get_width() != source.get_width() || copy->get_height() != source.get_height())
        throw Zelk::ArgumentError(L"Invalid target bitmap dimensions.");
    const int w = source.get_width();
    for (int y = 0; y < source.get_height(); ++y)
        for (int x = 0; x < w; ++x)
            for (int byte = 0; byte < 4; ++byte)
                copy->get_row_data(y)[4 * (w - 1 - x) + byte] = source.get_row_data(y)[4 * x + byte];
    copy->update_masks();
    return copy;
}

// Makes a bar 3 pixels wide and 17, 13 or 9 high for sizes 0, 1 and 2. It is filled with alpha 64
// first, then the two rows at each end are overwritten to shape the ends.
std::unique_ptr<MaskedBitmap> connector_bar(uint32_t size)
{
    const int height = size == 0 ? 17 : size == 1 ? 13 : 9;
    auto bar = std::make_unique<MaskedBitmap>(3, height, 1, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3; ++x)
            bar->get_row_data(y)[4 * x + 3] = 64;
    const uint8_t end_rows[2][2][3] = {{{255, 210, 162}, {162, 64, 64}}, {{255, 255, 210}, {210, 162, 64}}};
    // Sizes 0 and 1 share the first pair of end rows and size 2 takes the second. The outer row
    // goes to y = 0 and height - 1, the inner one to 1 and height - 2, so a height of 17 uses rows
    // 0, 1, 15 and 16.
    const auto& rows = end_rows[size == 2 ? 1 : 0];
    for (int x = 0; x < 3; ++x)
    {
        bar->get_row_data(0)[4 * x + 3] = rows[0][x];
        bar->get_row_data(height - 1)[4 * x + 3] = rows[0][x];
        bar->get_row_data(1)[4 * x + 3] = rows[1][x];
        bar->get_row_data(height - 2)[4 * x + 3] = rows[1][x];
    }
    tint(*bar, highlight_yellow);
    bar->update_masks();
    return bar;
}

} // namespace

// A destructor does not run for an object whose constructor throws, and the fonts are plain
// pointers, so the catch block frees them by hand before passing the error on.
EditorMarks::EditorMarks()
{
    try
    {
        create_fonts();
        m_metric_context = std::make_unique<Utils::WindowDrawContext>(NativeHandle(nullptr, HANDLE_VIEW));
        for (uint32_t direction = 0; direction < 4; ++direction)
        {
            m_marks[direction] = table_mark(small_arc_table, direction, highlight_yellow);
            m_marks[4 + direction] = table_mark(large_arc_table, direction, mark_white);
        }
        m_marks[8] = table_mark(pointer_table, 0, mark_white);
        m_marks[9] = table_mark(pointer_table, 1, mark_white);
        for (uint32_t size = 0; size < 3; ++size)
        {
            // The mirrored bar is made from the slot filled on this line, so the order matters.
            // Size 1 fills slots 12 and 13.
            m_marks[10 + 2 * size] = connector_bar(size);
            m_marks[11 + 2 * size] = mirrored(*m_marks[10 + 2 * size], 0);
        }
    }
    catch (...)
    {
        free_fonts();
        m_metric_context.reset();
        throw;
    }
}

EditorMarks::~EditorMarks()
{
    prepare_destruction();
    free_fonts();
}

// Gives up the fonts and the measuring context but leaves the mark bitmaps in place until the
// object is destroyed.
void EditorMarks::release()
{
    free_fonts();
    m_metric_context.reset();
    Zelk::Object::release();
}

void EditorMarks::create_fonts()
{
    for (size_t index = 0; index < m_fonts.size(); ++index)
        m_fonts[index] =
            FontInfo{get_default_font_name(), font_descriptions[index].size, font_descriptions[index].style}
                .create_font();
}

void EditorMarks::free_fonts()
{
    // Each pointer is nulled once freed, so release() followed by the destructor does not free a
    // font twice, and get_font can tell that it is gone.
    for (auto& font : m_fonts)
        if (font != nullptr)
        {
            free_font(font);
            font = nullptr;
        }
}

// References obtained from get_font before this call point to freed fonts afterwards and must be
// fetched again.
void EditorMarks::recreate_fonts(double)
{
    free_fonts();
    create_fonts();
}

// Throws for an index of 8 or more and for a font that has been freed, so callers need no null
// check.
Zelk::NativeFont& EditorMarks::get_font(uint32_t index) const
{
    if (index >= m_fonts.size() || m_fonts[index] == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Font %u of the filter editor marks %p is not available.", index,
                                                     static_cast<const void*>(this)));
    return *m_fonts[index];
}

bool EditorMarks::set_thumbnail_size_kind(int32_t kind)
{
    if (kind == m_thumbnail_kind)
        return false;
    m_thumbnail_kind = kind;
    // A kind outside 0 to 2 is stored and reported as a change, while the width and height keep
    // their earlier values.
    if (kind < 0 || kind > 2)
        return true;
    const double size = kind == 0 ? 64.0 : kind == 1 ? 96.0 : 128.0;
    m_thumbnail_width = size;
    m_thumbnail_height = size;
    return true;
}

double EditorMarks::measure_text_width(const std::wstring& text, uint32_t font) const
{
    if (!m_metric_context)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Metric draw context was not initialized in filter editor marks %p.", static_cast<const void*>(this)));
    // The rectangle passed in is just a starting value; the width comes from the edges of the
    // rectangle that the measurement returns.
    const Rect rect = Utils::measure_text(m_metric_context->get_context(), text, {0, 0, 1, 1}, get_font(font), 0x10);
    return double(rect.right - rect.left);
}

void EditorMarks::load_marks(const std::wstring& folder, int32_t scale)
{
    struct File
    {
        const wchar_t* name;
        int32_t width;
        int32_t height;
        const wchar_t* message;
    };
    // The order of the rows is tied to the slot arithmetic below: the first three are tinted in
    // each output colour, the next three stand alone, and the last two get a mirrored copy. Widths
    // and heights are those at scale 1.
    static const File files[] = {
        {L"ConnectorNose.tga", 14, 15, L"Invalid dimensions for connection nose bitmap."},
        {L"NoseDrag.tga", 9, 17, L"Invalid dimensions for nose drag bitmap."},
        {L"ConnectorArrow.tga", 11, 9, L"Invalid dimensions for connection arrow bitmap."},
        {L"LockPreview.tga", 16, 16, L"Invalid dimensions for lock preview bitmap."},
        {L"LockPreviewTransparent.tga", 16, 16, L"Invalid dimensions for transparent lock preview bitmap."},
        {L"ConnectionWarning.tga", 11, 11, L"Invalid dimensions for connection warning bitmap."},
        {L"HDRInputHighlight.tga", 7, 13, L"Invalid dimensions for HDR input highlight bitmap."},
        {L"HDROutputHighlight.tga", 5, 33, L"Invalid dimensions for HDR output highlight bitmap."}};
    for (size_t index = 0; index < std::size(files); ++index)
    {
        // A scale of 2 or more asks for the doubled picture, anything else for the plain one. The
        // variable starts afresh for each file, and the checks below use its value as it stands
        // after the path lookup.
        int file_scale = scale >= 2 ? 2 : 1;
        const std::wstring path =
            Zelk::Graphics::get_scaled_image_path(Zelk::IO::combine_path(folder, files[index].name), file_scale);
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::Graphics::BitmapBGRA_U8 picture;
        try
        {
            Zelk::Graphics::load_bitmap(picture, file, false, Zelk::Graphics::storage_any, false, nullptr);
        }
        catch (...)
        {
            // The file is released on failure too, before the loading error goes on to the caller.
            file.release();
            throw;
        }
        file.release();
        // At file scale 2 the first picture must be 28 x 30 pixels. A mismatch stops the loading:
        // slots filled before it keep their marks, but m_loaded is not set by this call.
        if (picture.get_width() != files[index].width * file_scale ||
            picture.get_height() != files[index].height * file_scale)
            throw Zelk::RuntimeError(files[index].message);
        // Copies the picture row by row at 4 bytes per pixel. With a colour, just the alpha of the
        // picture survives; with null it keeps its own colours.
        auto make = [&](const MarkColor* color) {
            auto bitmap = std::make_unique<MaskedBitmap>(picture.get_width(), picture.get_height(), file_scale, 4);
            for (int y = 0; y < picture.get_height(); ++y)
                std::copy(picture.get_row_data(y), picture.get_row_data(y) + 4 * picture.get_width(),
                          bitmap->get_row_data(y));
            if (color != nullptr)
                tint(*bitmap, *color);
            bitmap->update_masks();
            return bitmap;
        };
        if (index < 3)
            for (uint32_t color = 0; color < 3; ++color)
            {
                // Each picture takes six slots, two per colour. For the arrow, index 2, in colour
                // 1 this gives 16 + 12 + 2 = 30, with the mirrored copy in 31.
                const size_t slot = 16 + 6 * index + 2 * color;
                m_marks[slot] = make(&output_colors[color]);
                m_marks[slot + 1] = mirrored(*m_marks[slot], 4);
            }
        else if (index < 6)
            m_marks[34 + (index - 3)] = make(nullptr);
        else
        {
            // The input highlight fills slots 37 and 38 and the output highlight 39 and 40, first
            // as loaded and then mirrored.
            const size_t slot = index == 6 ? 37 : 39;
            m_marks[slot] = make(nullptr);
            m_marks[slot + 1] = mirrored(*m_marks[slot], 4);
        }
    }
    // Reached when all eight files have passed, so the flag stands for a complete set.
    m_loaded = true;
}

// The single way from a slot number to a bitmap: it throws for a number past the array and for a
// slot that load_marks has not filled yet.
const MaskedBitmap& EditorMarks::mark(uint32_t index) const
{
    if (index >= m_marks.size() || !m_marks[index])
        throw Zelk::StateError(Zelk::Strings::format(L"Mark %u of the filter editor marks %p is not loaded.", index,
                                                     static_cast<const void*>(this)));
    return *m_marks[index];
}

const MaskedBitmap& EditorMarks::get_small_arc_mark(uint32_t direction) const
{
    // Masking keeps any direction inside the four slots, so 5 reads as 1.
    return mark(direction & 3);
}
const MaskedBitmap& EditorMarks::get_large_arc_mark(uint32_t direction) const
{
    return mark(4 + (direction & 3));
}
const MaskedBitmap& EditorMarks::get_pointer_mark(uint32_t direction) const
{
    return mark(8 + (direction & 1));
}
const MaskedBitmap& EditorMarks::get_connector_bar_mark(uint32_t size, bool mirror) const
{
    // A size above 2 counts as 2, so size 5 unmirrored gives slot 10 + 4 = 14. The colour getters
    // below clamp in the same way.
    return mark(10 + 2 * std::min<uint32_t>(size, 2) + (mirror ? 1 : 0));
}
const MaskedBitmap& EditorMarks::get_connector_nose_mark(uint32_t color, bool mirror) const
{
    return mark(16 + 2 * std::min<uint32_t>(color, 2) + (mirror ? 1 : 0));
}
const MaskedBitmap& EditorMarks::get_nose_drag_mark(uint32_t color, bool mirror) const
{
    return mark(22 + 2 * std::min<uint32_t>(color, 2) + (mirror ? 1 : 0));
}
const MaskedBitmap& EditorMarks::get_connector_arrow_mark(uint32_t color, bool mirror) const
{
    return mark(28 + 2 * std::min<uint32_t>(color, 2) + (mirror ? 1 : 0));
}
const MaskedBitmap& EditorMarks::get_lock_preview_mark() const
{
    return mark(34);
}
const MaskedBitmap& EditorMarks::get_lock_preview_transparent_mark() const
{
    return mark(35);
}
const MaskedBitmap& EditorMarks::get_connection_warning_mark() const
{
    return mark(36);
}
const MaskedBitmap& EditorMarks::get_hdr_input_highlight_mark(bool as_loaded) const
{
    return mark(as_loaded ? 37 : 38);
}
const MaskedBitmap& EditorMarks::get_hdr_output_highlight_mark(bool as_loaded) const
{
    return mark(as_loaded ? 39 : 40);
}

EditorMarks::Point EditorMarks::get_thumbnail_size(double s) const
{
    return {m_thumbnail_width * s, m_thumbnail_height * s};
}

// The frame adds 9 points to the width and 10 to the height of the thumbnail: 64 x 64 gives 73 x
// 74.
EditorMarks::Point EditorMarks::get_thumbnail_frame_size(double s) const
{
    return {(m_thumbnail_width + 9) * s, (m_thumbnail_height + 10) * s};
}

// The frame keeps 1 point from the right edge with ltr set, else from the left: a 160 point box
// with the small thumbnail gives x from 86 to 159. Its height follows the box and not the frame
// size, from 19 down to 1 point above the bottom.
EditorMarks::Rect EditorMarks::get_thumbnail_frame_rect(bool ltr, double width, double height, double s) const
{
    const Point frame = get_thumbnail_frame_size(s);
    const double x = ltr ? width * s - double(frame.x) - 1 * s : 1 * s;
    return {x, 19 * s, x + double(frame.x), 19 * s + (height * s - 20 * s)};
}

// Places the picture 4 points from the frame's outer side edge and 5 below its top. In the same
// 160 point box x runs from 91 to 155 and y from 24 to 88.
EditorMarks::Rect EditorMarks::get_thumbnail_rect(bool ltr, double width, double height, double s) const
{
    const Rect frame = get_thumbnail_frame_rect(ltr, width, height, s);
    const double x = ltr ? double(frame.right) - m_thumbnail_width * s - 4 * s : double(frame.left) + 4 * s;
    const double y = double(frame.top) + 5 * s;
    return {x, y, x + m_thumbnail_width * s, y + m_thumbnail_height * s};
}

EditorMarks::Point EditorMarks::get_color_map_preview_size(double s) const
{
    return {38 * s, 20 * s};
}

// With ltr set and a width of 160, x runs from 160 - 46 = 114 to 152; otherwise from 8 to 46.
EditorMarks::Rect EditorMarks::get_color_map_preview_rect(bool ltr, double width, double s) const
{
    const double x = ltr ? (width - (37 + 8 + 1)) * s : 8 * s;
    return {x, 26 * s, x + 38 * s, 46 * s};
}

EditorMarks::Point EditorMarks::get_curve_preview_size(double s) const
{
    return {20 * s, 20 * s};
}

// Starts at the same x as the colour map preview but is 20 points wide, so at a width of 160 it
// covers 114 to 134.
EditorMarks::Rect EditorMarks::get_curve_preview_rect(bool ltr, double width, double s) const
{
    const double x = ltr ? (width - (37 + 8 + 1)) * s : 8 * s;
    return {x, 26 * s, x + 20 * s, 46 * s};
}

EditorMarks::Rect EditorMarks::get_control_value_rect(bool ltr, double s) const
{
    if (ltr)
        return {(control_box_width - 91) * s, 19 * s, (control_box_width - 1) * s, 54 * s};
    return {1 * s, 19 * s, 90 * s, 54 * s};
}

// With ltr clear the thumbnail frame is on the left, so the rows start beyond it: 73 + 6 = 79
// points for the small thumbnail. The frame size is asked for at scale 1 because the sum is
// multiplied by s here.
double EditorMarks::get_row_inset(bool ltr, double s) const
{
    return ltr ? 8 * s : (double(get_thumbnail_frame_size(1).x) + 1 + 1 + 4) * s;
}

double EditorMarks::get_control_row_inset(bool ltr, double s) const
{
    return ltr ? 8 * s : control_box_width * s - (12 + 79) * s + 1;
}

// The height at which the frame rectangle is exactly as tall as the frame size: 19 + 74 + 1 = 94
// points for the small thumbnail and 158 for the largest.
double EditorMarks::get_min_box_height(double s) const
{
    return (19 + double(get_thumbnail_frame_size(1).y) + 1) * s;
}

double EditorMarks::get_screen_fraction(const Control& control)
{
    const ControlRect display = Utils::get_display_bounds(control);
    // For a display 1366 wide this gives 751.3, so 751.
    return std::floor(0.55 * (display.right - display.left));
}

} // namespace Controls
