/*
 * Shows pop-up buttons and group boxes through a QComboBox and a QGroupBox whose widgets are
 * larger than the frames the wrappers report. Each set_frame grows the given frame and the
 * matching get_frame takes the same amounts off, so the two must change together. Items and
 * selection live only in the combo box, and a user's choice goes from its activated signal to the
 * control target. Subviews of a box go into an inner content widget.
 */
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

namespace Zelk
{

using QtPlatform::to_qrect;

namespace
{

// The margin between the widget and the button it shows, on every side.
constexpr int bezel_margin = 2;
// The smallest widget side from which the margin is kept.
constexpr int smallest_inset_side = 2 * bezel_margin;

// A pop-up button painted and hit within its margin, so that the bezel stays inside the frame
// the wrapper reports (the margin around it is transparent).
class ZelkPopUpButton : public QComboBox, public ZelkViewLink
{
public:
    explicit ZelkPopUpButton(const NativeRect& frame) { setGeometry(to_qrect(frame)); }

    QRect inner() const
    {
        // A smaller widget keeps its full rectangle, since the margins would exceed it: a width of
        // 3 would leave -1. NSPopUpButton_Wrapper::get_frame makes the same test, so painting, hit
        // testing and the reported frame agree.
        if (width() < smallest_inset_side || height() < smallest_inset_side)
            return rect();
        return rect().adjusted(bezel_margin, bezel_margin, -bezel_margin, -bezel_margin);
    }

protected:
    // The wheel never changes the choice; it goes on to the views behind the button.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // initStyleOption sets the rectangle to the whole widget, so it is narrowed only
        // afterwards; bezel and label both follow it.
        option.rect = inner();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

    // A press in the margin is not a press on the button.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!inner().contains(event->position().toPoint()))
        {
            event->ignore();
            return;
        }
        QComboBox::mousePressEvent(event);
    }
};

QComboBox& combo_of(QWidget* view)
{
    auto* combo = qobject_cast<QComboBox*>(view);
    // A null view ends here too, as qobject_cast gives null for it.
    if (!combo)
        throw CocoaRuntimeError("NSPopUpButton_Wrapper");
    return *combo;
}

} // namespace

double NSPopUpButton_Wrapper::get_text_baseline() const
{
    QWidget* view = get_native_view();
    if (!view)
        return 0.0;
    ZelkPopUpButton probe({0, 0, 0, 0});
    // The added difference is -2 when the margin applies and 0 for a widget too small to have one.
    probe.addItem(QStringLiteral("H"));
    // Measured in the widget, which starts above the reported frame by the margin.
    return QtPlatform::measured_text_baseline(probe, *view, 4 + bezel_margin) +
           (NSView_Wrapper::get_frame().y - get_frame().y);
}

NativeRect NSPopUpButton_Wrapper::get_drawn_frame() const
{
    return get_frame();
}

namespace
{

// Fails for an index outside [0, end).
void check_index(std::int32_t index, std::int32_t end)
{
    if (index < 0 || index >= end)
        throw CocoaRuntimeError("Item index out of range.");
}

} // namespace

NSPopUpButton_Wrapper::NSPopUpButton_Wrapper(const NativeRect& frame) : NSView_Wrapper(new ZelkPopUpButton(frame))
{
    QComboBox& combo = combo_of(get_native_view());
    std::weak_ptr<ZelkControlTarget> weak = get_control_target();
    // Qt sends activated for a user's choice but not for setCurrentIndex, so select_item does not
    // reach the target. The weak pointer keeps the connection from prolonging the target's life;
    // once the target is gone, a choice does nothing here.
    QObject::connect(&combo, &QComboBox::activated, &combo, [weak] {
        if (std::shared_ptr<ZelkControlTarget> target = weak.lock())
            QtPlatform::EventGuard::guard([&] { target->on_control_hit(); });
    });
}

NativeRect NSPopUpButton_Wrapper::get_frame() const
{
    NativeRect r = NSView_Wrapper::get_frame();
    if (r.width >= 4 && r.height >= 4)
        r = {r.x + 2, r.y + 2, r.width - 4, r.height - 4};
    return r;
}

void NSPopUpButton_Wrapper::set_frame(const NativeRect& frame)
{
    const NativeRect r = frame.standardized();
    // {10, 10, 100, 20} becomes the widget frame {8, 8, 104, 24}, which get_frame turns back into
    // {10, 10, 100, 20}.
    NSView_Wrapper::set_frame({r.x - 2, r.y - 2, r.width + 4, r.height + 4});
}

void NSPopUpButton_Wrapper::add_item(const std::u16string& title)
{
    combo_of(get_native_view()).addItem(QtPlatform::to_qstring(title));
}

void NSPopUpButton_Wrapper::insert_item(const std::u16string& title, std::int32_t index)
{
    QComboBox& combo = combo_of(get_native_view());
    // An index equal to the count passes and appends: with 3 items, 0 to 3 are accepted.
    check_index(index, combo.count() + 1);
    combo.insertItem(index, QtPlatform::to_qstring(title));
}

void NSPopUpButton_Wrapper::remove_item(std::int32_t index)
{
    QComboBox& combo = combo_of(get_native_view());
    check_index(index, combo.count());
    combo.removeItem(index);
}

std::int32_t NSPopUpButton_Wrapper::get_item_count() const
{
    return combo_of(get_native_view()).count();
}

std::int32_t NSPopUpButton_Wrapper::get_selected_index() const
{
    return combo_of(get_native_view()).currentIndex();
}

void NSPopUpButton_Wrapper::select_item(std::int32_t index)
{
    QComboBox& combo = combo_of(get_native_view());
    // -1 skips the check because it clears the selection; get_selected_title then returns no
    // value.
    if (index != -1)
        check_index(index, combo.count());
    combo.setCurrentIndex(index);
}

std::u16string NSPopUpButton_Wrapper::get_item_title(std::int32_t index) const
{
    QComboBox& combo = combo_of(get_native_view());
    check_index(index, combo.count());
    return QtPlatform::to_u16(combo.itemText(index));
}

std::optional<std::u16string> NSPopUpButton_Wrapper::get_selected_title() const
{
    const QComboBox& combo = combo_of(get_native_view());
    if (combo.currentIndex() < 0)
        return std::nullopt;
    return QtPlatform::to_u16(combo.currentText());
}

namespace
{

// The box's content area starts below the title, 4 in from the left.
constexpr int content_left = 4;
constexpr int content_top = 14;

class ZelkBox : public QGroupBox
{
public:
    explicit ZelkBox(const NativeRect& frame)
    {
        setGeometry(to_qrect(frame));
        content = new QWidget(this);
        // Qt holds back the resize event of a hidden widget until it is shown, so without this
        // call content would not be placed before then.
        place_content();
    }

    QWidget* content;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        place_content();
        QGroupBox::resizeEvent(event);
    }

private:
    void place_content()
    {
        // A box smaller than the offsets gets an empty content area: a height of 10 gives 0, not
        // -4.
        content->setGeometry(content_left, content_top, std::max(0, width() - content_left),
                             std::max(0, height() - content_top));
    }
};

} // namespace

NSBox_Wrapper::NSBox_Wrapper(const NativeRect& frame) : NSView_Wrapper(new ZelkBox(frame))
{
}

void NSBox_Wrapper::add_subview(NSView_Wrapper& child)
{
    // The offset is the negated origin of content: the box point (10, 20) is (6, 6) there.
    child.set_container_offset({-content_left, -content_top});
    auto* box = dynamic_cast<ZelkBox*>(get_native_view());
    QWidget* view = child.get_native_view();
    if (!box || !view)
        return;
    view->setParent(box->content);
    // Qt hides a widget when its parent changes, so visibility is restored after setParent.
    view->setVisible(!child.is_hidden_by_owner());
}

NativeRect NSBox_Wrapper::get_frame() const
{
    NativeRect r = NSView_Wrapper::get_frame();
    if (r.width >= 6)
    {
        r.x += 3;
        r.width -= 6;
    }
    r.height -= 3;
    return r;
}

void NSBox_Wrapper::set_frame(const NativeRect& frame)
{
    const NativeRect r = frame.standardized();
    // {10, 10, 100, 50} becomes {7, 10, 106, 53}: the width grows on both sides, the height
    // without moving y.
    NSView_Wrapper::set_frame({r.x - 3, r.y, r.width + 6, r.height + 3});
}

} // namespace Zelk
