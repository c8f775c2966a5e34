/*
 * Paints a box with a filter's thumbnail on the left and two lines of text beside it, and reports
 * left clicks on it. What it shows comes from m_source, asked anew at each paint for the artboard
 * last set; without either, only the background is filled. The picture is composed in a bitmap
 * first. A thumbnail that cannot be drawn raises m_thumbnail_missing and leaves a placeholder in
 * its place.
 */
#include "Controls/Preview/ProjectFilterPreviewControl.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/MessageEvents.h"
#include "Controls/Preview/ProjectFilterSource.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_UI_Qt/NativeFont.h"

#include <cmath>
#include <memory>

namespace Controls
{

namespace
{

// The thumbnail starts at 1 and so ends at 49, which leaves 9 units before the author line at 58.
constexpr double THUMBNAIL_SIZE = 48;
constexpr double TEXT_LEFT = 58;
constexpr std::uint32_t TEXT_FLAGS = TF_END_ELLIPSIS | TF_NO_PREFIX;

// Pairs free_font with create_font, so that fonts made here are freed on every way out, exceptions
// included.
struct FontDeleter
{
    void operator()(Zelk::NativeFont* font) const { free_font(font); }
};

std::unique_ptr<Zelk::NativeFont, FontDeleter> make_font(double size)
{
    FontInfo info;
    info.size = size;
    return std::unique_ptr<Zelk::NativeFont, FontDeleter>(info.create_font());
}

} // namespace

ProjectFilterPreviewControl::ProjectFilterPreviewControl(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(CAPTURE_LEFT | CAPTURE_RIGHT | CAPTURE_OTHER);
    });
}

// Called in this class's own destructor, while virtual calls still reach its overrides; in a base
// destructor they no longer would.
ProjectFilterPreviewControl::~ProjectFilterPreviewControl()
{
    prepare_destruction();
}

// Shared by release and dispose, which both drop the box's handlers before the base class does its
// own part. A new event of this class belongs here too.
void ProjectFilterPreviewControl::delete_box_handlers()
{
    m_clicked.delete_handler();
    m_thumbnail_missing.delete_handler();
}

void ProjectFilterPreviewControl::release()
{
    delete_box_handlers();
    CustomDrawControl::release();
}

void ProjectFilterPreviewControl::dispose()
{
    delete_box_handlers();
    CustomDrawControl::dispose();
}

// Compares the pointer alone: setting the same artboard again does not repaint, so a change inside
// it needs its own invalidate.
void ProjectFilterPreviewControl::set_artboard(const void* artboard)
{
    if (artboard == m_artboard)
        return;
    m_artboard = artboard;
    invalidate();
}

void ProjectFilterPreviewControl::on_mouse_down(MouseEvent& event)
{
    if (event.button == 1)
    {
        ControlNotificationEventArgs arguments(this);
        m_clicked.raise(arguments);
    }
    CustomDrawControl::on_mouse_down(event);
}

bool ProjectFilterPreviewControl::on_render(Zelk::GraphicsContext& context, const Region& update_region)
{
    const ControlRect client = get_client_bounds();
    const double width = client.width();
    const double height = client.height();
    if (m_artboard == nullptr || m_source == nullptr)
    {
        // A library exception from the fill stays inside the paint; other exception types pass
        // through.
        try
        {
            Utils::fill_region_syscolor(context, update_region, 0);
        }
        catch (const Zelk::Exception&)
        {
        }
        return true;
    }
    const RGBColor text = Utils::get_system_color(1000);
    const RGBColor dim = Utils::blend_system_colors(0, 1000, 30);

    // Composed off screen, then drawn over the box at once.
    const Form* form = get_form();
    BitmapWrapper composed;
    // The guard stands before the bitmap is created, so that it covers a failure in any of the
    // drawing steps that follow.
    Zelk::ReleaseGuard composed_guard(composed);
    // Composed at 2x on a screen of factor 2 or more, else at 1x.
    composed.create_for_scale({width, height}, form != nullptr && form->get_scale_factor() >= 2 ? 2 : 1);
    Zelk::GraphicsContext& canvas = composed.get_context();
    Utils::fill_rect(canvas, {0, 0, width, height}, Utils::get_system_color(0));

    ProjectFilterSource::FilterTexts filter;
    const Zelk::Graphics::Rect thumbnail{1, 1, 1 + THUMBNAIL_SIZE, 1 + THUMBNAIL_SIZE};
    bool drawn = false;
    // A failure here costs only the thumbnail, and painting goes on. If drawing or the event
    // handler throws, the texts are already in filter and still appear; if get_filter itself
    // throws, filter keeps its initial values.
    try
    {
        filter = m_source->get_filter(m_artboard);
        // A filter that cannot be read has no thumbnail to render: it keeps the empty frame.
        if (filter.has_filter && filter.readable)
        {
            drawn = m_source->draw_thumbnail(m_artboard, canvas, thumbnail);
            if (!drawn)
            {
                ControlNotificationEventArgs arguments(this);
                // The result is not tested again after the handler, so this paint shows the
                // placeholder even if the handler supplies the thumbnail at once; showing it takes
                // another paint.
                m_thumbnail_missing.raise(arguments);
            }
        }
    }
    catch (const Zelk::Exception&)
    {
        drawn = false;
    }
    if (!drawn)
        m_source->draw_placeholder(canvas, thumbnail);

    const double size = get_font_info().size;
    // Truncated, then halved towards zero: a box lower than two lines starts its text above its top.
    const double top = double(static_cast<std::int64_t>(height - std::floor(2 * size)) / 2);
    // The library's fonts, or fonts of their sizes when the source has none.
    std::unique_ptr<Zelk::NativeFont, FontDeleter> own_plain;
    std::unique_ptr<Zelk::NativeFont, FontDeleter> own_small;
    Zelk::NativeFont* plain = m_source->get_text_font(false);
    if (plain == nullptr)
    {
        own_plain = make_font(14);
        plain = own_plain.get();
    }
    Zelk::NativeFont* small = m_source->get_text_font(true);
    if (small == nullptr)
    {
        own_small = make_font(12);
        small = own_small.get();
    }
    // The name line starts a quarter of its font's whole size left of the author line.
    const double shift = double(static_cast<std::int64_t>(plain->get_size()) / 4);
    const std::wstring first = filter.has_filter ? L" " + filter.name : L" No filter selected";
    const std::wstring second = filter.has_filter ? L"by " + filter.author : L"Click here to select a filter";
    // The author line is placed by the height returned for the name line, so the name has to be
    // drawn first.
    const double first_height =
        Utils::draw_text(canvas, first, {TEXT_LEFT - shift, top, width, height}, *plain, text, TEXT_FLAGS);
    Utils::draw_text(canvas, second, {TEXT_LEFT, top + first_height, width, height}, *small, dim, TEXT_FLAGS);
    composed.draw(context, {0, 0, width, height}, {0, 0});
    composed_guard.release();
    return false;
}

} // namespace Controls
