/*
 * Shows a segmented control as a row of QToolButtons inside one widget and adds the selection
 * rules for the row as a whole. The wrapper's methods reach the widget through control_of() and a
 * single segment through at(), and both throw instead of returning null. Selection is held twice,
 * as the checked mark of each button and as the number in selected, and the current mode decides
 * how the two relate. A click runs from the button's signal to clicked(), which updates the
 * selection and then calls the control target; set_selected_segment goes straight to select() and
 * calls no target.
 */
#include "Zelk_UI_Qt/NSSegmentedControl_Wrapper.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

#include <cmath>
#include <vector>

namespace Zelk
{

namespace
{

struct Segment
{
    QToolButton* button = nullptr;
    // The width as asked for, or 0 for a segment sized by its content; the button holds the
    // rounded value.
    double width = 0.0;
    std::int32_t tag = 0;
};

// The desktop's focus frame over the whole control, laid on its segments while the control has the keyboard:
// the segments cover the control, which alone takes the focus, so they show it for it. Clicks pass through.
class SegmentsFocusFrame : public QWidget
{
public:
    explicit SegmentsFocusFrame(QWidget* control) : QWidget(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // A child that is not hidden explicitly would appear together with its parent.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        focus.backgroundColor = palette().color(QPalette::Button);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
};

class ZelkSegmentedControl : public QWidget, public ZelkViewLink
{
public:
    // The focus frame is a child of the control but stays out of the layout, so that it can lie
    // over the segments. Its geometry is therefore set by hand, on focus and on resize.
    explicit ZelkSegmentedControl(const NativeRect& frame) : m_focus_frame(new SegmentsFocusFrame(this))
    {
        setGeometry(QtPlatform::to_qrect(frame));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    void set_count(std::int32_t count)
    {
        const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        while (segments.size() > wanted)
        {
            // Deleting the button also takes it out of the layout and ends its connection.
            delete segments.back().button;
            segments.pop_back();
        }
        while (segments.size() < wanted)
        {
            auto* button = new QToolButton(this);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // Read before the push, the size is the new segment's own index: growing from 3 to 5
            // gives 3 and 4. Segments come and go only at the end, so the captured number stays
            // right.
            const std::int32_t index = static_cast<std::int32_t>(segments.size());
            QObject::connect(button, &QToolButton::clicked, button, [this, index] { clicked(index); });
            layout()->addWidget(button);
            segments.push_back({button, 0.0, 0});
        }
        // New buttons are not checkable until the current mode is applied to them.
        apply_mode();
        // With 2 segments left, a selection of 2 has lost its segment and becomes -1, while a
        // selection of 1 stays.
        if (selected >= static_cast<std::int32_t>(segments.size()))
            selected = -1;
    }

    // The reference points into the vector, so it must not be kept across a call of set_count.
    Segment& at(std::int32_t segment)
    {
        if (segment < 0 || static_cast<std::size_t>(segment) >= segments.size())
            throw CocoaRuntimeError("Segment index out of range.");
        return segments[static_cast<std::size_t>(segment)];
    }

    // A button that is not checkable loses its mark and reads as unchecked, so in NST_MOMENTARY
    // the selection shows in selected alone.
    void apply_mode()
    {
        for (Segment& segment : segments)
            segment.button->setCheckable(mode != NST_MOMENTARY);
    }

    // In NST_SELECT_ONE the other marks are cleared first; in NST_SELECT_ANY they stay, and
    // selected takes the latest number. setChecked does not emit clicked, so a selection made from
    // code runs no action.
    void select(std::int32_t segment)
    {
        if (mode == NST_SELECT_ONE)
            for (Segment& other : segments)
                other.button->setChecked(false);
        if (segment >= 0)
        {
            at(segment).button->setChecked(mode != NST_MOMENTARY);
        }
        selected = segment;
    }

    std::vector<Segment> segments;
    std::int32_t mode = NST_SELECT_ONE;
    std::int32_t selected = -1;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        m_focus_frame->setGeometry(rect());
        // The buttons are created after the frame and would otherwise lie over it.
        m_focus_frame->raise();
        m_focus_frame->show();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        m_focus_frame->hide();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_focus_frame->setGeometry(rect());
    }

private:
    SegmentsFocusFrame* m_focus_frame;

    // Qt has already toggled a checkable button when this runs. In NST_SELECT_ONE a click on the
    // selected segment has thus just unchecked it, and select() checks it again, so one segment
    // stays selected. In NST_SELECT_ANY selected becomes the clicked segment if the click turned
    // it on, and -1 if it turned it off.
    void clicked(std::int32_t index)
    {
        if (mode == NST_SELECT_ONE)
            select(index);
        else if (mode == NST_SELECT_ANY)
            selected = segments[static_cast<std::size_t>(index)].button->isChecked() ? index : -1;
        else
            selected = index;
        // The selection is updated before this call, so that a handler reading
        // get_selected_segment gets the result of the click.
        if (m_wrapper)
            QtPlatform::EventGuard::guard([this] { m_wrapper->get_control_target()->on_segmented_control(); });
        // A momentary segment is selected only while its action runs.
        if (mode == NST_MOMENTARY)
            selected = -1;
    }
};

// The cast gives null for a null view as well as for one of another kind, so both end in the
// exception.
ZelkSegmentedControl& control_of(QWidget* view)
{
    auto* control = dynamic_cast<ZelkSegmentedControl*>(view);
    if (!control)
        throw CocoaRuntimeError("NSSegmentedControl_Wrapper");
    return *control;
}

} // namespace

NSSegmentedControl_Wrapper* NSSegmentedControl_Wrapper::create(const NativeRect& frame)
{
    return new NSSegmentedControl_Wrapper(frame);
}

NSSegmentedControl_Wrapper::NSSegmentedControl_Wrapper(const NativeRect& frame)
    : NSView_Wrapper(new ZelkSegmentedControl(frame))
{
}

NativeRect NSSegmentedControl_Wrapper::get_frame() const
{
    NativeRect r = NSView_Wrapper::get_frame();
    // Undoes the shift made in set_frame: a y of 20 is passed to the base class as 19 and reported
    // as 20 again.
    r.y += 1;
    return r;
}

void NSSegmentedControl_Wrapper::set_frame(const NativeRect& frame)
{
    NativeRect r = frame.standardized();
    r.y -= 1;
    NSView_Wrapper::set_frame(r);
}

void NSSegmentedControl_Wrapper::set_segment_count(std::int32_t count)
{
    control_of(get_native_view()).set_count(count);
}

void NSSegmentedControl_Wrapper::set_segment_width(std::int32_t segment, double width)
{
    Segment& s = control_of(get_native_view()).at(segment);
    // Zero, negative, infinite and NaN widths all mean sizing by content.
    s.width = std::isfinite(width) && width > 0 ? width : 0.0;
    if (s.width > 0)
    {
        // Fixes the minimum and the maximum together. A width of 40.6 makes the button 41 wide,
        // while get_segment_width still returns 40.6; the cap keeps the rounded value within an
        // int.
        s.button->setFixedWidth(static_cast<int>(std::lround(std::min(s.width, 1.0e6))));
    }
    else
    {
        // Both limits have to be released, since a fixed width had set both.
        s.button->setMinimumWidth(0);
        s.button->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

double NSSegmentedControl_Wrapper::get_segment_width(std::int32_t segment) const
{
    return control_of(get_native_view()).at(segment).width;
}

void NSSegmentedControl_Wrapper::set_tracking_mode(std::int32_t mode)
{
    ZelkSegmentedControl& control = control_of(get_native_view());
    // An unknown mode, such as 7, falls back to NST_SELECT_ONE.
    control.mode = mode == NST_SELECT_ANY || mode == NST_MOMENTARY ? mode : NST_SELECT_ONE;
    control.apply_mode();
}

// The tag comes before the segment here, while set_segment_width takes the segment first. Both are
// plain integers, so the compiler does not catch a swap.
void NSSegmentedControl_Wrapper::set_segment_tag(std::int32_t tag, std::int32_t segment)
{
    control_of(get_native_view()).at(segment).tag = tag;
}

std::int32_t NSSegmentedControl_Wrapper::get_segment_tag(std::int32_t segment) const
{
    return control_of(get_native_view()).at(segment).tag;
}

void NSSegmentedControl_Wrapper::set_segment_image(const QImage& image, const QImage* second, std::int32_t segment)
{
    QToolButton* button = control_of(get_native_view()).at(segment).button;
    button->setIcon(create_image_from_cg_images(image, second));
    // Without this the button would draw the icon at the style's default size; the first image
    // decides the size.
    button->setIconSize(image.size());
}

void NSSegmentedControl_Wrapper::set_segment_label(const std::u16string& label, std::int32_t segment)
{
    control_of(get_native_view()).at(segment).button->setText(QtPlatform::to_qstring(label));
}

void NSSegmentedControl_Wrapper::set_segment_tooltip(const std::u16string& text, std::int32_t segment)
{
    control_of(get_native_view()).at(segment).button->setToolTip(QtPlatform::to_qstring(text));
}

std::u16string NSSegmentedControl_Wrapper::get_segment_label(std::int32_t segment) const
{
    return QtPlatform::to_u16(control_of(get_native_view()).at(segment).button->text());
}

void NSSegmentedControl_Wrapper::set_selected_segment(std::int32_t segment)
{
    control_of(get_native_view()).select(segment);
}

std::int32_t NSSegmentedControl_Wrapper::get_selected_segment() const
{
    return control_of(get_native_view()).selected;
}

// Reads the button's own mark, so in NST_SELECT_ANY it can be true for several segments at once,
// where get_selected_segment names at most one.
bool NSSegmentedControl_Wrapper::is_segment_selected(std::int32_t segment) const
{
    return control_of(get_native_view()).at(segment).button->isChecked();
}

} // namespace Zelk
