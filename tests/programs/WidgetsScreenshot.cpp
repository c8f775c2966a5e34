// The widgets gallery: one form with every widget of the control library in labelled rows on the
// pages of a tab header, on a real X server (run under xvfb-run, at QT_SCALE_FACTOR 1 or 2). It
// shows each page in turn, grabs the screen, probes pixels of what the page must show and, given
// a path prefix, saves each grab as <prefix>-<page>.png. Exit code 0 when every probe passes.
#include "Controls/ChildControl.h"
#include "Controls/Form.h"
#include "Controls/Widgets/LabelledRow.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ActiveCheckBox.h"
#include "Controls/Widgets/ActiveImage.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorPlanePanel.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/HueSlider.h"
#include "Controls/Widgets/ImageControl.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/LocalizedPropertyEdit.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/PaginatorControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/ScintillaEdit.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/Spinner.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/TrackBar.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Controls;

namespace
{

// A native label (the window layer's non-editable text field).
class Caption : public ChildControl
{
public:
    Caption(Control* parent, const std::wstring& text) : ChildControl(parent)
    {
        // The native view is attached first, so that the text and the visibility set after it have
        // a view to act on. The frame is empty because whoever creates the caption places it
        // afterwards.
        construct_or_release([&] {
            attach_handle(NativeHandle::of_view(new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0})));
            set_text(text);
            set_visible(true);
        });
    }
    // Called from this class's own destructor, while the object is still a whole Caption: once a
    // base destructor runs, virtual calls no longer reach this class.
    ~Caption() override { prepare_destruction(); }
};

// The columns of one page's rows: captions in the label column, fields from the field column's edge.
struct Column
{
    // Parent of the captions that row creates. The fields must be created with the same parent,
    // since both are placed in its coordinates.
    Control* parent;
    // With the values 12, 132, 140, 420 captions lie between 12 and 132 and fields between 140 and
    // 420.
    RowColumns columns;
    // Top of the next row. row and lock_row move it down, and code that places controls by hand
    // has to do the same.
    double top;
    // The pages' third initializer, 16, is the starting top and not this gap, which keeps its
    // default in every column here.
    double row_gap = 10.0;
};

// A labelled row: the field draws from the column's edge (as wide as the column, or width when
// given) and the caption's text sits on the baseline of the field's text, or of the text of the
// control inside it that shows the field's text. The next row starts below.
template <class Field>
Field* row(Column& column, const std::wstring& caption, Field* field, double height, double width = 0.0,
           const ChildControl* text = nullptr)
{
    auto* label = new Caption(column.parent, caption);
    // A copy, so that a narrower field changes this row alone. With a field column from 578 to 880
    // and a width of 24, the field ends at 602 and the next row is again 302 wide.
    RowColumns columns = column.columns;
    if (width > 0.0)
        columns.field_right = columns.field_left + width;
    // The caption is aligned by the text of another control when the field has no text line of its
    // own to stand on, as with a group box (its first radio button) or a spin edit (its edit).
    place_labelled_row(*label, *field, text != nullptr ? *text : *field, columns, column.top, height);
    field->set_visible(true);
    // A field 21 high placed at 16 puts the next row at 16 + 21 + 10 = 47.
    column.top += height + column.row_gap;
    return field;
}

// Moves a field made of parts so that its first part draws from the column's edge.
void align_to_column(ChildControl& field, const ChildControl& first_part)
{
    // How far inside its view the first part starts to draw. Taking it from both left and right
    // moves the field without changing its width: an inset of 3 turns 140..420 into 137..417. Call
    // it after row, which sets the bounds that are shifted here.
    const double inset = first_part.get_handle().get_view()->get_drawn_frame().x;
    const ControlRect bounds = field.get_bounds();
    field.set_bounds({bounds.left - inset, bounds.top, bounds.right - inset, bounds.bottom});
}

// A row whose caption is a lock caption: the caption's text (drawn from the top of its rectangle
// plus its text offset less 2, in the default font) stands on the field's baseline.
void lock_row(Column& column, LockedControl& caption, ChildControl& field, double height)
{
    const RowColumns& c = column.columns;
    // The field is placed before anything is measured, because the baseline read from it below
    // depends on where it stands.
    place_drawn(field, {c.field_left, column.top, c.field_right, column.top + height});
    field.set_visible(true);
    // A font made only for measuring. Both the ascent and the text width are taken before
    // free_font, after which the pointer must not be used.
    Zelk::NativeFont* font = FontInfo().create_font();
    const double ascent = QFontMetricsF(font->create_attributes().font).ascent();
    const double text_width =
        QFontMetricsF(font->create_attributes().font).horizontalAdvance(QString::fromStdWString(caption.get_text()));
    free_font(font);
    // Made relative to the top of the row, because the caption's rectangle starts there and its
    // text offset counts from that rectangle.
    const double baseline = text_baseline_of(field) - column.top;
    // As wide as the lock picture, a gap and the text.
    caption.set_bounds({c.label_right - text_width - 20, column.top, c.label_right, column.top + height});
    // The text is drawn from offset - 2 and its baseline lies one ascent lower, so offset - 2 +
    // ascent = baseline, solved for the offset. With a baseline of 16 and an ascent of 12 the
    // offset is 6: the text starts at 4 and stands on 16. Rounding keeps it on whole units.
    caption.set_text_offset({0, std::round(baseline - ascent + 2)});
    caption.set_visible(true);
    column.top += height + column.row_gap;
}

// Pictures drawn for the picture controls, as bitmaps and as files (with "@2x" twins).
QImage draw_icon(int size, QColor color, int shape)
{
    QImage image(size, size, QImage::Format_RGBA8888);
    // A new QImage has undefined contents, so it is cleared before painting; the area around the
    // shape must stay transparent for the controls that show what is behind them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(QPen(color.darker(150), size / 12.0));
    // The margin leaves room for the outline, half of which falls outside the box. At size 24 the
    // margin is 3 and the pen 2 wide, so the stroke reaches 1 pixel beyond the box and is not cut
    // off at the edge.
    const double m = size / 8.0;
    const QRectF box(m, m, size - 2 * m, size - 2 * m);
    switch (shape)
    {
    case 0:
        painter.drawEllipse(box);
        break;
    case 1:
        painter.drawRoundedRect(box, size / 6.0, size / 6.0);
        break;
    case 2:
    {
        QPainterPath path;
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left(), box.bottom());
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    default:
    {
        // A padlock: shackle and body.
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and
        // counter-clockwise: 0 to 180 * 16 is the upper half of the ellipse.
        painter.drawArc(QRectF(box.left() + box.width() * 0.2, box.top(), box.width() * 0.6, box.height() * 0.7), 0,
                        180 * 16);
        painter.setBrush(color);
        painter.drawRect(QRectF(box.left(), box.top() + box.height() * 0.4, box.width(), box.height() * 0.6));
        break;
    }
    }
    return image;
}

// Copies a QImage into the control library's bitmap. The scale says how many pixels make one
// display unit: 24 pixels at scale 1 and 48 pixels at scale 2 cover the same area on the screen.
BitmapWrapper::PixelBitmap to_bitmap(const QImage& source, int scale)
{
    // After this each pixel is four bytes in the order red, green, blue, alpha, whatever the
    // source format, which the row copy below relies on.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    BitmapWrapper::PixelBitmap bitmap(image.width(), image.height());
    bitmap.set_display_scale(scale);
    bitmap.set_transparency_flag(image.hasAlphaChannel() ? 1 : 0);
    // Copied row by row, since each side gives its own address for a row and the two need not
    // space their rows alike. Only the width * 4 bytes that hold pixels are copied.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap.get_row_data(y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
    return bitmap;
}

// Builds the sample pictures once, before the form. The controls take them by file path, by bitmap
// or by pointer, so both this object and the folder it writes to are kept for as long as the form
// lives.
struct Pictures
{
    explicit Pictures(const QString& folder)
    {
        const QColor colors[] = {QColor(40, 120, 210), QColor(220, 120, 30), QColor(60, 160, 80), QColor(150, 60, 170)};
        for (int shape = 0; shape < 4; ++shape)
        {
            // Writes icon0.png to icon3.png at 16 pixels, each with an "@2x" twin of 32. Only the
            // plain name goes into paths; the twin is found through the naming convention.
            const QString base = folder + QStringLiteral("/icon%1").arg(shape);
            draw_icon(16, colors[shape], shape).save(base + QStringLiteral(".png"));
            draw_icon(32, colors[shape], shape).save(base + QStringLiteral("@2x.png"));
            paths.push_back(base.toStdWString() + L".png");
        }
        for (int i = 0; i < 4; ++i)
        {
            // The picture at index i has colour i and shape i, so states[0] is the blue disc that
            // a probe of the buttons page looks for.
            states.push_back(to_bitmap(draw_icon(24, colors[i], i), 1));
            states_2x.push_back(to_bitmap(draw_icon(48, colors[i], i), 2));
        }
        const QColor lock_colors[] = {QColor(120, 120, 120), QColor(60, 60, 60), QColor(40, 120, 210),
                                      QColor(200, 60, 40)};
        for (const QColor& color : lock_colors)
        {
            // Each bitmap has its own heap allocation, so the pointers handed out with get() stay
            // valid even when the vector grows and moves its elements.
            locks.push_back(MaskedBitmap::copy_of(to_bitmap(draw_icon(12, color, 3), 1)));
            locks_2x.push_back(MaskedBitmap::copy_of(to_bitmap(draw_icon(24, color, 3), 2)));
        }
    }

    std::vector<std::wstring> paths;
    std::vector<BitmapWrapper::PixelBitmap> states, states_2x;
    // The lock captions keep pointers to their pictures: these outlive the form.
    std::vector<std::unique_ptr<MaskedBitmap>> locks, locks_2x;
};

// A picture of a smooth tone curve for the curve control and of a gradient for the image control.
BitmapWrapper::PixelBitmap curve_picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    // Grid lines at one, two and three quarters; the outer edges get none.
    for (int i = 1; i < 4; ++i)
    {
        painter.drawLine(QPointF(width * i / 4.0, 0), QPointF(width * i / 4.0, height));
        painter.drawLine(QPointF(0, height * i / 4.0), QPointF(width, height * i / 4.0));
    }
    QPainterPath path;
    // Runs up to and including width, so that the path reaches the right edge: a picture 120 wide
    // gets 121 points.
    for (int x = 0; x <= width; ++x)
    {
        const double t = static_cast<double>(x) / width;
        // A smooth step from 0 to 1 that is flat at both ends: t = 0.25 gives 0.0625 * 2.5 =
        // 0.156, and t = 0.5 gives 0.5.
        const double v = t * t * (3 - 2 * t);
        // Turned upside down because y grows downwards, with 2 pixels kept free above and below
        // for the stroke. At a height of 60 the value 0 lies at y = 58 and the value 1 at y = 2.
        const QPointF p(x, (1 - v) * (height - 4) + 2);
        x == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    painter.setPen(QPen(QColor(30, 30, 30), 1.5));
    painter.drawPath(path);
    return to_bitmap(image, 1);
}

BitmapWrapper::PixelBitmap gradient_picture(int width, int height)
{
    // Needs no clearing first: the gradient is opaque and is painted over the whole rectangle. It
    // runs from the top left corner to the bottom right one, so the first colour is the one found
    // at the top left.
    QImage image(width, height, QImage::Format_RGBA8888);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(250, 200, 60));
    gradient.setColorAt(0.5, QColor(230, 80, 90));
    gradient.setColorAt(1, QColor(60, 70, 200));
    painter.fillRect(image.rect(), gradient);
    return to_bitmap(image, 1);
}

// The curve value of the gallery: curves are equal when their names are.
class NamedCurve : public CurveValue
{
public:
    explicit NamedCurve(std::wstring name) : m_name(std::move(name)) {}
    std::unique_ptr<CurveValue> clone() const override { return std::make_unique<NamedCurve>(m_name); }
    bool equals(const CurveValue& other) const override
    {
        // The cast gives null for another kind of curve value, which therefore counts as different
        // instead of being read as a NamedCurve.
        const auto* named = dynamic_cast<const NamedCurve*>(&other);
        return named != nullptr && named->m_name == m_name;
    }

private:
    std::wstring m_name;
};

// Serves only as text for the script page's editor. In this raw literal line breaks and
// parentheses stand as they are, but a closing parenthesis followed directly by a double quote
// would end it.
const char* const lua_script = R"(-- Soft glow: blurs the highlights and blends them back
local strength = get_slider_input(1)
local radius = get_intslider_input(2)

function prepare()
   set_noise_seed(42)
end

function get_sample(x, y)
   local r, g, b, a = get_sample_map(x, y, 1)
   local glow = math.max(r, g, b) * strength
   if glow > 0.5 then
      r, g, b = blend_screen(r, g, b, glow, glow, glow)
   end
   return r, g, b, a
end)";

// The probes of one page: points in a control and the colour expected there.
struct Probe
{
    Control* control;
    // In the units of the control's own widget, from its top left corner; check turns it into a
    // pixel of the screen grab.
    QPoint point;
    QRgb expected;
    const char* what;
    // Largest difference allowed in each of red, green and blue, taken separately. Probes on
    // gradients, outlines or smoothed edges pass a larger one.
    int tolerance = 6;
};

// What a page function hands back to main: the panel by which the tab is selected, and the probes
// to run once that tab is on the screen.
struct Page
{
    Panel* panel;
    std::vector<Probe> probes;
};

QWidget* widget_of(Control& control)
{
    return control.get_handle().get_view()->get_native_view();
}

// Returns 1 for a failed probe and 0 otherwise, so that the caller can add up the results. The
// control has to be visible on the screen when the grab is taken, because the probe reads the
// screen and not the control.
int check(const QImage& grab, const Probe& probe, double scale)
{
    const QPoint global = widget_of(*probe.control)->mapToGlobal(probe.point);
    // mapToGlobal works in logical units while the grab is in physical pixels. At scale 2 the
    // global point (150, 75) is the pixel (300, 150).
    const QPoint at(static_cast<int>(std::lround(global.x() * scale)),
                    static_cast<int>(std::lround(global.y() * scale)));
    const QRgb seen = grab.pixel(at);
    const bool near = std::abs(qRed(seen) - qRed(probe.expected)) <= probe.tolerance &&
                      std::abs(qGreen(seen) - qGreen(probe.expected)) <= probe.tolerance &&
                      std::abs(qBlue(seen) - qBlue(probe.expected)) <= probe.tolerance;
    if (near)
        return 0;
    // The mask drops the alpha byte, which the comparison ignores as well, so that six hexadecimal
    // digits are printed.
    std::fprintf(stderr, "%s: pixel (%d, %d) is %06x, expected %06x\n", probe.what, at.x(), at.y(), seen & 0xFFFFFF,
                 probe.expected & 0xFFFFFF);
    return 1;
}

QRgb system_rgb(std::uint32_t index)
{
    const RGBColor color = Utils::get_system_color(index);
    return qRgb(color.red, color.green, color.blue);
}

// The expected colour for backgrounds that mix two system colours. It comes from the library's own
// blend, so a probe follows the system colours instead of fixed numbers.
QRgb system_rgb_blend(std::uint32_t a, std::uint32_t b, double percent)
{
    const RGBColor color = Utils::blend_system_colors(a, b, percent);
    return qRgb(color.red, color.green, color.blue);
}

// ---- The pages ----------------------------------------------------------------------------------

Page buttons_page(Panel* page, const Pictures& pictures)
{
    Page result{page, {}};
    Column left{page, {12, 132, 140, 420}, 16};
    auto* push = new PushButton(page, false);
    push->set_text(L"Render");
    row(left, L"Push button:", push, 21);
    auto* toggle = new PushButton(page, false);
    toggle->set_text(L"Show grid");
    toggle->set_mode(BUTTON_MODE_TOGGLE);
    toggle->set_down(true);
    row(left, L"Toggle (down):", toggle, 21);
    auto* latch = new PushButton(page, false);
    // A latch shows no title of its own until one is set.
    latch->set_mode(BUTTON_MODE_LATCH);
    latch->set_text(L"Record");
    row(left, L"Latch:", latch, 21);
    auto* image_button = new PushButton(page, true);
    image_button->load_image(pictures.paths[0]);
    // A width of 24 makes the button square; without it the field would stretch over the whole
    // column.
    row(left, L"Image button:", image_button, 24, 24);
    auto* check = new CheckBox(page);
    check->set_text(L"Keep the original colours");
    check->set_checked(true);
    row(left, L"Check box:", check, 20);

    // Radios in a group box; the caption stands on the first radio's baseline.
    auto* group = new GroupBox(page);
    group->set_text(L"Quality");
    // The group gets the size of its row, 280 by 96, before the radio buttons are put into it; row
    // then only has to move it into place.
    group->set_bounds({0, 0, left.columns.field_right - left.columns.field_left, 96});
    const wchar_t* qualities[] = {L"Fast preview", L"Balanced", L"Full quality"};
    RadioButton* first_radio = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        auto* radio = new RadioButton(group);
        radio->set_text(qualities[i]);
        // In the group's coordinates: the buttons start at 26, 48 and 70, and the last one ends at
        // 90, inside the group's 96.
        radio->set_bounds({12, 26.0 + i * 22, 260, 46.0 + i * 22});
        radio->set_checked(i == 1);
        radio->set_visible(true);
        // Remembered so that row can line the caption up with this button's text.
        if (first_radio == nullptr)
            first_radio = radio;
    }
    row(left, L"Radio buttons:", group, 96, 0.0, first_radio);

    auto* combo = new ComboBox(page, 1, 0);
    for (const wchar_t* title : {L"Normal", L"Screen", L"Overlay", L"Soft light"})
        combo->add_item(title);
    combo->set_selected_index(2);
    row(left, L"Combo box:", combo, 24);

    auto* segments = new SegmentedControl(page, 4, false);
    const wchar_t* channels[] = {L"RGB", L"Red", L"Green", L"Blue"};
    for (std::uint32_t i = 0; i < 4; ++i)
        segments->set_segment_text(i, channels[i], channels[i]);
    segments->set_selected_segment(0);
    row(left, L"Text segments:", segments, 24);
    // Comes after row, which sets the bounds to the full column width and would undo an earlier
    // fit.
    segments->fit_to_segments();
    auto* image_segments = new SegmentedControl(page, 3, true);
    for (std::uint32_t i = 0; i < 3; ++i)
        image_segments->set_segment_image(i, pictures.paths[i]);
    image_segments->set_selected_segment(1);
    // 3 * 27 + 2 = 83 units. The leading 3 is the number of segments and has to change with it.
    row(left, L"Image segments:", image_segments, 24, 3 * (24 + 3) + 2);

    auto* progress = new ProgressBar(page);
    progress->set_range(0, 100);
    progress->set_position(62);
    row(left, L"Progress:", progress, 18);
    auto* dimmed = new ProgressBar(page);
    dimmed->set_range(0, 100);
    dimmed->set_position(35);
    dimmed->set_dimmed(true);
    row(left, L"Dimmed progress:", dimmed, 18);

    // Right column: pictures, locks, separators and the paginator.
    Column right{page, {450, 570, 578, 880}, 16};
    auto* image = new ActiveImage(page, true);
    image->set_transparent(true);
    // Index 0 holds the blue disc that the probe at the end of this page expects to see while the
    // image is in its initial state.
    image->set_state_image(pictures.states[0], 0);
    image->set_state_image(pictures.states[1], 1);
    image->set_state_image(pictures.states[2], 2);
    row(right, L"Active image:", image, 24, 24);
    auto* active_check = new ActiveCheckBox(page, true);
    active_check->set_transparent(true);
    active_check->set_state_image(pictures.states[3], 0);
    active_check->set_state_image(pictures.states[0], 1);
    active_check->set_checked(true);
    row(right, L"Active check box:", active_check, 24, 24);

    const auto& l = pictures.locks;
    const auto& l2 = pictures.locks_2x;
    // Lock captions are the captions of filter inputs: each stands beside its field.
    const bool lock_states[] = {true, false};
    const wchar_t* lock_captions[] = {L"Radius (locked):", L"Strength:"};
    for (int i = 0; i < 2; ++i)
    {
        // The four lock pictures go in as pairs, each at scale 1 and then at scale 2. They are
        // plain pointers that stay owned by pictures.
        auto* lock = new LockedControl(page, l[0].get(), l2[0].get(), l[1].get(), l2[1].get(), l[2].get(), l2[2].get(),
                                       l[3].get(), l2[3].get());
        lock->set_text(lock_captions[i]);
        lock->set_locked(lock_states[i]);
        auto* field = new NumericEdit(page, NUMERIC_INTEGER);
        field->set_integer_range(0, 100);
        field->set_integer_value(i == 0 ? 12 : 80);
        lock_row(right, *lock, *field, 24);
    }

    // A horizontal bevel on the middle of its caption's line, a vertical one beside it.
    auto* bevel_caption = new Caption(page, L"Bevels:");
    // Placed by hand and not with row, since a bevel has no text for the caption to stand beside.
    place_drawn(*bevel_caption, {right.columns.label_left, right.top, right.columns.label_right, right.top + 20});
    auto* horizontal = new Bevel(page, 1);
    // Two units high and starting 10 below the row's top, half of the caption's height of 20.
    horizontal->set_bounds({right.columns.field_left, right.top + 10, right.columns.field_left + 200, right.top + 12});
    horizontal->set_visible(true);
    auto* vertical = new Bevel(page, 0);
    vertical->set_bounds({right.columns.field_left + 220, right.top, right.columns.field_left + 222, right.top + 20});
    vertical->set_visible(true);
    // No call to row or lock_row made this line, so the column is moved on here; otherwise the
    // paginator would cover the bevels.
    right.top += 20 + right.row_gap;

    auto* paginator = new PaginatorControl(page);
    paginator->set_caption(L"Page:");
    paginator->set_page_count(40);
    paginator->set_current_page(17);
    row(right, L"40 pages:", paginator, 22);

    // The active image's picture (a blue disc) over the page, its transparent corner showing the
    // window's background.
    result.probes.push_back({image, {12, 12}, qRgb(40, 120, 210), "active image picture", 12});
    // The disc begins 3 units in from the edges and its outline reaches 1 unit further out, so the
    // point (1, 1) is left clear.
    result.probes.push_back({image, {1, 1}, system_rgb(1), "active image corner", 6});
    return result;
}

Page text_page(Panel* page)
{
    Page result{page, {}};
    Column left{page, {12, 132, 140, 420}, 16};
    auto* line = new Edit(page);
    line->set_text(L"Soft glow");
    row(left, L"Single line:", line, 24);
    EditOptions secure;
    secure.secure = true;
    auto* password = new Edit(page, secure);
    password->set_text(L"secret");
    row(left, L"Password:", password, 24);
    EditOptions multi;
    multi.multi_line = true;
    auto* notes = new Edit(page, multi);
    notes->set_text(L"Blurs the highlights and blends them back over the picture, so that bright areas glow.");
    row(left, L"Multi-line:", notes, 70);
    EditOptions upper;
    upper.filter = EDIT_FILTER_UPPER_CASE;
    auto* code = new Edit(page, upper);
    code->set_text(L"ABC-123");
    row(left, L"Upper case:", code, 24);

    auto* integer = new NumericEdit(page, NUMERIC_INTEGER);
    integer->set_integer_range(-100, 100);
    integer->set_integer_value(42);
    row(left, L"Integer:", integer, 24);
    auto* real = new NumericEdit(page, NUMERIC_REAL);
    real->set_real_range(0.0, 10.0);
    real->set_real_value(2.5);
    row(left, L"Real:", real, 24);
    auto* hex = new NumericEdit(page, NUMERIC_HEX);
    hex->set_hex_range(0, 0xFFFFFF);
    hex->set_hex_value(0x3A7FC0);
    row(left, L"Hexadecimal:", hex, 24);
    auto* spin = new SpinNumericEdit(page, NUMERIC_REAL);
    // 280 is the width of the field column, 420 - 140, so the parts are laid out for the size the
    // control will have in its row.
    spin->set_bounds({0, 0, 280, 24});
    spin->set_layout_metrics(120, 4);
    spin->set_real_range(0.0, 100.0);
    spin->set_real_value(12.5);
    row(left, L"Spin edit:", spin, 24, 0.0, spin->get_edit());
    // Comes after row, which lines up the compound control itself; this moves it so that the edit
    // inside it starts where the other fields do.
    align_to_column(*spin, *spin->get_edit());

    auto* localized = new LocalizedEdit(page, false);
    Zelk::LocalizedString name(L"Soft glow", "en");
    localized->set_localized_text(name);
    row(left, L"Localized:", localized, 24);
    auto* property = new LocalizedPropertyEdit(page);
    property->set_localized_text(Zelk::LocalizedString(L"Glow radius", "en"));
    row(left, L"Property name:", property, 24);

    // Right column: the five kinds of value control, a track bar and a spinner.
    Column right{page, {450, 570, 578, 880}, 16};
    // Each kind laid out as a 200-unit track and an edit 8 units after it, then set up and placed.
    const auto value_row = [&](const wchar_t* caption, std::int32_t type,
                               const std::function<void(ValueControl&)>& set_up) {
        auto* control = new ValueControl(page, type);
        // 302 is the width of the right field column, 880 - 578. A track of 200 and a gap of 8
        // leave 94 for the edit.
        control->set_bounds({0, 0, 302, 24});
        control->set_layout_metrics(200, 8);
        set_up(*control);
        row(right, caption, control, 24, 0.0, control->get_edit());
    };
    value_row(L"Integer value:", VALUE_INTEGER, [](ValueControl& c) {
        c.set_integer_range(0, 255);
        c.set_value(128);
    });
    value_row(L"Real value:", VALUE_REAL, [](ValueControl& c) {
        c.set_real_range(0.0, 1.0, 0.01, 1.0);
        c.set_real_value(0.35);
    });
    value_row(L"Quadratic:", VALUE_QUADRATIC, [](ValueControl& c) {
        c.set_real_range(0.0, 100.0, 0.1, 1.0);
        c.set_real_value(25.0);
    });
    value_row(L"Angle:", VALUE_ANGLE, [](ValueControl& c) {
        c.set_real_range(0.0, 360.0, 1.0, 1.0);
        c.set_angle_value(135.0);
    });
    value_row(L"List:", VALUE_LIST, [](ValueControl& c) {
        // The 8 selected below is one of these values and not a position: the list has only seven
        // entries.
        c.set_values_list({1, 2, 4, 8, 16, 32, 64});
        c.set_list_value(8);
    });

    auto* track = new TrackBar(page);
    track->set_range(0, 100);
    track->set_position(70);
    row(right, L"Track bar:", track, 22);
    auto* spinner = new Spinner(page);
    row(right, L"Spinner:", spinner, 22, 120);
    return result;
}

Page colour_page(Panel* page)
{
    Page result{page, {}};
    Column left{page, {12, 132, 140, 300}, 16};
    auto* in_range = new ColorControl(page, false, false);
    in_range->set_color({0.20, 0.45, 0.80, 1.0});
    row(left, L"Colour:", in_range, 24);
    auto* with_alpha = new ColorControl(page, true, false);
    with_alpha->set_color({0.90, 0.30, 0.10, 0.5});
    row(left, L"With alpha:", with_alpha, 24);
    auto* hdr = new ColorControl(page, true, true);
    // Has channels above 1 and below 0, which is why this control, unlike the other two, is
    // created with its last argument true.
    hdr->set_color({2.5, 0.8, -0.3, 1.0});
    row(left, L"High range:", hdr, 24);

    auto* plane = new ColorPlanePanel(page);
    plane->set_hue(210.0);
    plane->set_saturation_and_brightness(0.6, 0.8);
    row(left, L"Colour plane:", plane, 150, 150);
    auto* hue = new HueSlider(page);
    hue->set_hue(210.0);
    // The strip's insets grow with the screen's scale: wide enough for a strip at scale 2 as well.
    hue->set_bounds({left.columns.field_left + 156, plane->get_bounds().top, left.columns.field_left + 190,
                     plane->get_bounds().bottom});
    // The slider is placed beside the plane without row, so it has to be shown here. It shares the
    // plane's row, which has already moved the column on.
    hue->set_visible(true);

    Column right{page, {450, 570, 578, 880}, 16};
    auto* curve = new CurveControl(page);
    curve->set_curve(NamedCurve(L"smooth"));
    row(right, L"Curve:", curve, 60, 120);
    // Set once the control has its place in the row. The preview fills the 120 by 60 field and has
    // the size of the picture given to it next.
    curve->set_preview_bounds({0, 0, 120, 60});
    curve->get_preview()->set_source_image(curve_picture(120, 60));

    auto* image = new ImageControl(page);
    image->get_image().assign(gradient_picture(160, 90));
    // The field has the picture's own size, 160 by 90, so that the gradient is shown one to one
    // and the probe near its corner can count on the first colour.
    row(right, L"Image:", image, 90, 160);
    auto* input = new ControlInputPreview(page);
    input->set_image_size(64, 64);
    input->set_source_image(gradient_picture(64, 64));
    input->update_picture();
    row(right, L"Input preview:", input, 64, 64);

    // The colour set above in bytes: 0.20 * 255 = 51, 0.45 * 255 = 114.75, rounded to 115, and
    // 0.80 * 255 = 204.
    result.probes.push_back({in_range, {12, 12}, qRgb(51, 115, 204), "in-range colour swatch"});
    // The point (2, 2) lies about 1.5% along the gradient, so its colour has already moved a
    // little from the first stop: green is near 196 instead of 200. The tolerance of 30 covers
    // that.
    result.probes.push_back({image, {2, 2}, qRgb(250, 200, 60), "image control", 30});
    return result;
}

Page panels_page(Panel* page)
{
    Page result{page, {}};
    const wchar_t* names[] = {L"Style 0: plain",      L"Style 1: plain",      L"Style 2: plain",
                              L"Style 3: dark frame", L"Style 4: soft frame", L"Style 5: fits its children"};
    for (std::uint32_t style = 0; style < 6; ++style)
    {
        const double x = 16 + (style % 3) * 290.0;
        const double y = 16 + (style / 3) * 130.0;
        Control* parent = page;
        ControlRect bounds{x, y, x + 270, y + 110};
        if (style == PANEL_FIT_CHILDREN)
        {
            // A fitting panel takes at least its parent's client area: it stands in a framed one.
            auto* holder = new Panel(page, PANEL_SOFT_FRAME);
            holder->set_bounds(bounds);
            holder->set_visible(true);
            parent = holder;
            // Read after the holder has its bounds, since the client area follows from them. From
            // here on bounds are in the holder's coordinates and no longer in the page's.
            const ControlRect client = holder->get_client_rect();
            bounds = {0, 0, client.width() - 20, client.height() - 20};
        }
        auto* panel = new Panel(parent, style);
        // Even styles take system colour 4 and odd ones colour 0. The probe of the plain panel
        // expects colour 4, so the two must be changed together.
        panel->set_background_color(style % 2 == 0 ? 4 : 0);
        panel->set_bounds(bounds);
        panel->set_visible(true);
        auto* caption = new Caption(panel, names[style]);
        caption->set_bounds({10, 10, 250, 30});
        if (style == PANEL_DARK_FRAME)
            result.probes.push_back({panel, {0, 50}, qRgb(0, 0, 0), "dark frame", 120});
        if (style == PANEL_PLAIN)
            result.probes.push_back({panel, {135, 80}, system_rgb(4), "plain panel background"});
    }
    // Two panes with a splitter between them.
    auto* leading = new Panel(page, PANEL_SOFT_FRAME);
    leading->set_bounds({16, 290, 420, 420});
    leading->set_visible(true);
    (new Caption(leading, L"Leading pane"))->set_bounds({10, 10, 200, 30});
    // The trailing pane starts one spacing after the leading pane's edge at 420, and the splitter
    // fills exactly that strip.
    const double gap = get_control_spacing();
    auto* trailing = new Panel(page, PANEL_SOFT_FRAME);
    trailing->set_bounds({420 + gap, 290, 866, 420});
    trailing->set_visible(true);
    (new Caption(trailing, L"Trailing pane"))->set_bounds({10, 10, 200, 30});
    auto* splitter = new Splitter(page, SPLITTER_VERTICAL, 0);
    splitter->set_bounds({420, 290, 420 + gap, 420});
    // Both panes exist and have their bounds by now. They are bound in the order leading,
    // trailing.
    splitter->bind_control(leading);
    splitter->bind_control(trailing);
    splitter->set_visible(true);
    return result;
}

Page script_page(Panel* page)
{
    Page result{page, {}};
    Column column{page, {12, 132, 140, 880}, 16};
    auto* editor = new ScintillaEdit(page);
    editor->set_text(Zelk::Strings::from_utf8(lua_script));
    // Emptied after the text is set, so that undo cannot take the editor back to being blank.
    editor->empty_undo_buffer();
    row(column, L"Lua script:", editor, 280);
    // Far to the right of the script's short lines, so the pixel shows background and not a
    // letter.
    result.probes.push_back({editor, {600, 260}, system_rgb(0), "script editor background"});

    // A message in the mark-up: sizes, styles, red, a line break and a link.
    auto* message = new ScriptBasedControl(page);
    message->set_bounds({0, 0, column.columns.field_right - column.columns.field_left, 120});
    message->set_margins(10, 8, 10, 8);
    // Each tag opens with a bracket and a carriage return and closes with a bracket and a carriage
    // return. Plain brackets without them are not written as tags here.
    const std::wstring markup = std::wstring(L"[\rsize=Medium]\rSoft glow 2.1[\rsize=Small]\r") +
                                ScriptBasedControl::get_format(7) +
                                L"The glow now keeps the [\rb]\roriginal colours[\r/b]\r of the picture and "
                                L"renders [\rc]\rtwice as fast[\r/c]\r on large images. " +
                                L"[\rwr]\rRestart the host to use it.[\r/wr]\r" + ScriptBasedControl::get_format(0) +
                                L"Read [\rlink=notes]\rthe release notes[\r/link]\r for every change.";
    // Set after the size and the margins, so that the text is laid out for the final width of 740.
    // The items read below exist only once the script is set.
    message->set_script(markup);
    const RowColumns& c = column.columns;
    place_drawn(*message, {c.field_left, column.top, c.field_right, column.top + 120});
    message->set_visible(true);
    // The caption on the baseline of the message's first line.
    const ScriptItem& first = message->get_items().front();
    // Row top, plus the first item's offset within the message, plus the ascent of that item's own
    // font, which need not be the caption's font.
    const double baseline =
        column.top + first.m_rect.top + QFontMetricsF(first.m_font->create_attributes().font).ascent();
    auto* caption = new Caption(page, L"Rich text:");
    place_drawn(*caption, {c.label_left, column.top, c.label_right, column.top + 20});
    // The caption is placed once, measured, and placed again lower or higher by the difference.
    // With its baseline at 326 and the message's at 330, it moves down by 4.
    const double shift = baseline - text_baseline_of(*caption);
    place_drawn(*caption, {c.label_left, column.top + shift, c.label_right, column.top + 20 + shift});
    column.top += 120 + column.row_gap;
    // x = 4 lies inside the left margin of 10, where no text is drawn.
    result.probes.push_back({message, {4, 100}, system_rgb_blend(0, 1, 50), "rich text background"});
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which chooses its platform while it is constructed. The
    // last argument replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);

    // Deleted with its files when main ends. It is declared before the pictures and the form, so
    // it is destroyed after both.
    QTemporaryDir folder;
    const Pictures pictures(folder.path());
    const std::string prefix = argc > 1 ? argv[1] : std::string();

    Zelk::OS::Environment environment;
    int failures = 0;
    {
        // The inner block destroys the form while the environment, the pictures and the
        // application still exist; the lock captions hold pointers into the pictures.
        Form form(&environment, FORM_RESIZABLE | FORM_CLOSABLE);
        // Declared after the form, so its destructor runs before the form's own.
        Zelk::ReleaseGuard form_guard(form);
        form.set_text(L"Widgets — Parvane");
        form.set_client_rect({40, 40, 960, 620});

        // The tab strip alone: the pages stand on the window's background below it.
        auto* tabs = new TabHeader(&form);
        tabs->set_bounds({10, 8, 910, 36});
        tabs->set_visible(true);
        const wchar_t* titles[] = {L"Buttons", L"Text and values", L"Colours and pictures", L"Panels",
                                   L"Script and rich text"};
        std::vector<Page> pages;
        for (const wchar_t* title : titles)
        {
            auto* panel = new Panel(&form, PANEL_PLAIN);
            panel->set_bounds({10, 40, 910, 612});
            panel->set_transparent(true);
            // A placeholder that holds only the panel; the page functions below fill the panel and
            // return the entry that replaces this one.
            pages.push_back({panel, {}});
            // The tab is tied to its panel, and the panel is what select_tab is given later.
            tabs->add_tab(title, panel, true);
        }
        pages[0] = buttons_page(pages[0].panel, pictures);
        pages[1] = text_page(pages[1].panel);
        pages[2] = colour_page(pages[2].panel);
        pages[3] = panels_page(pages[3].panel);
        pages[4] = script_page(pages[4].panel);
        form.show(SHOW_NORMAL);

        // The factor for turning the probes' logical points into pixels of the grab.
        const double scale = form.get_scale_factor();
        std::size_t index = 0;
        QEventLoop loop;
        // Shows one page and schedules its check, which in turn calls this again for the next
        // page, until all are done and the loop quits. The lambdas hold references to the locals
        // around them, so those must live until exec returns.
        std::function<void()> next = [&] {
            if (index == pages.size())
            {
                loop.quit();
                return;
            }
            tabs->select_tab(pages[index].panel);
            // The wait lets the event loop paint the newly selected page before the screen is
            // grabbed; a grab made at once could still show the previous page.
            QTimer::singleShot(600, [&] {
                const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                // Without a prefix nothing is saved and the probes still run. File numbers start
                // at 1: the prefix out gives out-1.png for the first page.
                if (!prefix.empty())
                    grab.save(QString::fromStdString(prefix + "-" + std::to_string(index + 1) + ".png"));
                for (const Probe& probe : pages[index].probes)
                    failures += check(grab, probe, scale);
                // Raised only after the file name and the probes have used it, and before next,
                // which reads it to choose the following page.
                ++index;
                next();
            });
        };
        // The first page gets a longer wait, since the window itself has to appear first. The
        // timer fires only once exec is running.
        QTimer::singleShot(800, next);
        loop.exec();
        form.show(SHOW_HIDE);
    }
    // The count is reduced to 0 or 1 because an exit status keeps only its low eight bits: 256
    // failures would otherwise read as success.
    return failures == 0 ? 0 : 1;
}
