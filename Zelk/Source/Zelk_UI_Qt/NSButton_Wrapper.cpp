/*
 * Builds the simple Qt buttons and the disclosure triangle behind their wrappers, and converts
 * between two rectangles: the widget's, and the smaller visible button inside fixed margins. The
 * wrappers' frame methods go through visible_frame and widget_frame, while the simple buttons take
 * the same margins off when they paint and test hits. A user's click runs from Qt's clicked signal
 * through connect_hit to the wrapper's control target, which is held weakly. The state lives in
 * the Qt button, except for a push or circular button that is not checkable yet, whose state the
 * wrapper keeps.
 */
#include "Zelk_UI_Qt/NSButton_Wrapper.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QFontMetricsF>
#include <QStylePainter>
#include <QToolButton>

namespace Zelk
{

using QtPlatform::to_qrect;

namespace
{

// The margins around the visible button of a kind: left and right, top, bottom.
struct ButtonMargins
{
    double sides;
    double top;
    double bottom;
};

// Check boxes and radio buttons take the default: nothing at the sides, 11 off the height.
ButtonMargins margins_of(std::int32_t kind)
{
    switch (kind)
    {
    case NBK_PUSH:
        return {6, 3, 8};
    case NBK_CIRCULAR:
        return {6, 4, 7};
    default:
        return {0, 5, 6};
    }
}

// The visible button of a widget frame: the sides are inset only when the widget is at least
// 12 wide (a narrower one is reported as it is across).
NativeRect visible_frame(const NativeRect& widget, const ButtonMargins& m)
{
    NativeRect r = widget;
    if (m.sides > 0 && r.width >= 2 * m.sides)
    {
        r.x += m.sides;
        r.width -= 2 * m.sides;
    }
    r.y += m.top;
    r.height -= m.top + m.bottom;
    return r;
}

// The inverse of visible_frame: a visible push button of 80 by 20 at (10, 10) needs a widget of 92
// by 31 at (4, 7), and visible_frame turns that back into the first rectangle. Both must use the
// same margins, or a frame that is set and read back would drift.
NativeRect widget_frame(const NativeRect& visible, const ButtonMargins& m)
{
    const NativeRect r = visible.standardized();
    return {r.x - m.sides, r.y - m.top, r.width + 2 * m.sides, r.height + m.top + m.bottom};
}

// The casts cut off fractions; the margins in margins_of are whole numbers, so painting and frames
// agree. A fractional margin there would make them differ.
QMargins qt_margins(const ButtonMargins& m)
{
    const int sides = static_cast<int>(m.sides);
    return {sides, static_cast<int>(m.top), sides, static_cast<int>(m.bottom)};
}

// A button painted and hit within its margins.
template <class Base>
class ZelkButton : public Base, public ZelkViewLink
{
public:
    // The frame becomes the widget's geometry as it stands; the margins are not added here, unlike
    // in NSButton_Wrapper::set_frame.
    ZelkButton(std::int32_t kind, const NativeRect& frame) : m_kind(kind), m_margins(qt_margins(margins_of(kind)))
    {
        Base::setGeometry(to_qrect(frame));
        Base::setText(QString());
    }

protected:
    QRect inner() const { return Base::rect().marginsRemoved(m_margins); }

    // Replaces the hit test of the Qt base class: the whole visible rectangle reacts, also beside
    // a check box's title, and a press in the margins does nothing.
    bool hitButton(const QPoint& position) const override { return inner().contains(position); }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        // Fills in state, text and icon, and also sets the rectangle to the whole widget, so the
        // inner rectangle has to be set after it.
        Base::initStyleOption(&option);
        option.rect = inner();
        if (m_kind == NBK_CIRCULAR)
        {
            paint_circular(painter, option);
            paint_focus(painter, option.rect.adjusted(3, 3, -3, -3));
            return;
        }
        QStyle::ControlElement element = QStyle::CE_PushButton;
        if (m_kind == NBK_CHECK_BOX)
            element = QStyle::CE_CheckBox;
        else if (m_kind == NBK_RADIO)
            element = QStyle::CE_RadioButton;
        painter.drawControl(element, option);
        // The style draws a focused push button as it draws the default one; the focus frame inside tells them
        // apart. Check boxes and radio buttons frame their titles themselves.
        if (element == QStyle::CE_PushButton)
            paint_focus(painter, Base::style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this));
    }

    // The desktop's focus frame, while the button has the focus and the window's last focus change came from
    // the keyboard.
    void paint_focus(QStylePainter& painter, const QRect& area)
    {
        // Checked here because the circular button is painted without the style's button drawing,
        // and the push button asks for this frame separately.
        if (!Base::hasFocus())
            return;
        QStyleOptionFocusRect focus;
        // Copies the widget's state, including whether the last focus change came from the
        // keyboard, and its full rectangle, which the next line therefore replaces.
        focus.initFrom(this);
        focus.rect = area;
        focus.backgroundColor = Base::palette().color(QPalette::Button);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

    // A round bezel with the image centred, moved up and left by one pixel.
    void paint_circular(QPainter& painter, const QStyleOptionButton& option)
    {
        // The circle takes the shorter side: a widget of 40 by 40 has an inner area of 28 by 29,
        // which gives a circle 28 across.
        const int side = std::min(option.rect.width(), option.rect.height());
        const QRect circle(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& palette = option.palette;
        QColor fill = palette.color(QPalette::Button);
        if (option.state & (QStyle::State_Sunken | QStyle::State_On))
            fill = fill.darker(115);
        painter.setPen(palette.color(QPalette::Mid));
        painter.setBrush(fill);
        // The half pixel on each side keeps the one pixel wide outline inside the circle's
        // rectangle and on pixel centres.
        painter.drawEllipse(QRectF(circle).adjusted(0.5, 0.5, -0.5, -0.5));
        if (!option.icon.isNull())
        {
            const QSize size = option.iconSize;
            const QRect target(circle.center().x() - size.width() / 2 - 1, circle.center().y() - size.height() / 2 - 1,
                               size.width(), size.height());
            option.icon.paint(&painter, target, Qt::AlignCenter,
                              (option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);
        }
    }

private:
    std::int32_t m_kind;
    QMargins m_margins;
};

// A check box whose click leaves the mixed state for on, and otherwise toggles.
class ZelkCheckBox : public ZelkButton<QCheckBox>
{
public:
    using ZelkButton::ZelkButton;

protected:
    // Off and mixed both lead to on, and on leads to off. Qt's own step would take a box with
    // three states through the mixed one, which here only set_state can bring about.
    void nextCheckState() override
    {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        setTristate(false);
    }
};

// A radio button that a click turns on but never off; the owner keeps its group.
class ZelkRadioButton : public ZelkButton<QRadioButton>
{
public:
    // With auto-exclusion Qt would turn off the other radio buttons of the same parent by itself,
    // behind the owner's back.
    ZelkRadioButton(std::int32_t kind, const NativeRect& frame) : ZelkButton(kind, frame) { setAutoExclusive(false); }

protected:
    // A click on a button that is already on changes nothing but still emits clicked, so the
    // control hit is raised again.
    void nextCheckState() override { setChecked(true); }
};

// Circular buttons are push buttons to Qt and differ only in margins and painting, both chosen by
// the kind. An unknown kind also ends in the default.
QAbstractButton* create_button(std::int32_t kind, const NativeRect& frame)
{
    switch (kind)
    {
    case NBK_CHECK_BOX:
        return new ZelkCheckBox(kind, frame);
    case NBK_RADIO:
        return new ZelkRadioButton(kind, frame);
    default:
        return new ZelkButton<QPushButton>(kind, frame);
    }
}

// Listens to clicked, which Qt emits for clicks but not for setChecked, so a state set by the
// program raises no control hit.
void connect_hit(QAbstractButton* button, NSResponder_Wrapper& wrapper)
{
    std::shared_ptr<ZelkControlTarget> target = wrapper.get_control_target();
    std::weak_ptr<ZelkControlTarget> weak = target;
    // The lambda holds the target weakly: the button does not keep it alive, and a click after it
    // is gone is ignored. While the handler runs, the locked pointer keeps the target in
    // existence. The guard keeps an exception of the handler from unwinding through Qt's signal
    // code.
    QObject::connect(button, &QAbstractButton::clicked, button, [weak] {
        if (std::shared_ptr<ZelkControlTarget> hit = weak.lock())
            QtPlatform::EventGuard::guard([&] { hit->on_control_hit(); });
    });
}

} // namespace

NSButton_Wrapper::NSButton_Wrapper(std::int32_t kind, const NativeRect& frame)
    : NSView_Wrapper(create_button(kind, frame)), m_kind(kind)
{
    connect_hit(button(), *this);
}

NSButton_Wrapper* NSButton_Wrapper::create_push_button(const NativeRect& frame)
{
    return new NSButton_Wrapper(NBK_PUSH, frame);
}

NSButton_Wrapper* NSButton_Wrapper::create_circular_button(const NativeRect& frame)
{
    return new NSButton_Wrapper(NBK_CIRCULAR, frame);
}

NSButton_Wrapper* NSButton_Wrapper::create_check_box(const NativeRect& frame)
{
    return new NSButton_Wrapper(NBK_CHECK_BOX, frame);
}

NSButton_Wrapper* NSButton_Wrapper::create_radio_button(const NativeRect& frame)
{
    return new NSButton_Wrapper(NBK_RADIO, frame);
}

// Null when the native view is gone or is no button; the callers that change or read the button
// check for that.
QAbstractButton* NSButton_Wrapper::button() const
{
    return qobject_cast<QAbstractButton*>(get_native_view());
}

NativeRect NSButton_Wrapper::get_frame() const
{
    return visible_frame(NSView_Wrapper::get_frame(), margins_of(m_kind));
}

// Measured from the top of the visible button, not of the widget: with a visible height of 20, a
// font height of 16 and an ascent of 12, the baseline is at (20 - 16) / 2 + 12 = 14.
double NSButton_Wrapper::get_text_baseline() const
{
    const QWidget* view = get_native_view();
    if (view == nullptr)
        return 0.0;
    const QFontMetricsF metrics(view->font());
    return (get_frame().height - metrics.height()) / 2.0 + metrics.ascent();
}

void NSButton_Wrapper::set_frame(const NativeRect& frame)
{
    NSView_Wrapper::set_frame(widget_frame(frame, margins_of(m_kind)));
}

void NSButton_Wrapper::set_image(const QImage& image, const QImage* second)
{
    if (QAbstractButton* b = button())
    {
        b->setIcon(create_image_from_cg_images(image, second));
        // The size comes from the first image alone; the second one does not enlarge the button's
        // icon.
        b->setIconSize(image.size());
    }
}

// A negative state is mixed for a check box only; the other kinds take every value but 0 as on. So
// -1 is read back as -1 from a check box and as 1 from a push button.
void NSButton_Wrapper::set_state(std::int32_t state)
{
    QAbstractButton* b = button();
    if (!b)
        return;
    if (auto* check = qobject_cast<QCheckBox*>(b))
    {
        if (state < 0)
        {
            check->setTristate(true);
            check->setCheckState(Qt::PartiallyChecked);
        }
        else
        {
            check->setCheckState(state ? Qt::Checked : Qt::Unchecked);
            check->setTristate(false);
        }
        return;
    }
    // Qt ignores setChecked on a button that is not checkable, so that state goes to
    // m_plain_state, where get_state looks for it under the same condition.
    if (b->isCheckable() || m_kind == NBK_RADIO)
        b->setChecked(state != 0);
    else
        m_plain_state = state != 0 ? 1 : 0;
}

std::int32_t NSButton_Wrapper::get_state() const
{
    QAbstractButton* b = button();
    if (!b)
        return 0;
    // The mixed state has to be tested first, since isChecked is also true for a partially checked
    // box and would report it as 1.
    if (auto* check = qobject_cast<QCheckBox*>(b); check && check->checkState() == Qt::PartiallyChecked)
        return -1;
    if (!b->isCheckable() && m_kind != NBK_RADIO)
        return m_plain_state;
    return b->isChecked() ? 1 : 0;
}

void NSButton_Wrapper::set_button_type(std::int32_t type)
{
    if (type != 4)
        throw CocoaRuntimeError("Updation to this type of button is not implemented.");
    if (QAbstractButton* b = button())
    {
        // Checkable comes first, as setChecked has no effect before it; the state kept so far then
        // moves into the button.
        b->setCheckable(true);
        b->setChecked(m_plain_state != 0);
    }
}

namespace
{

// The triangle itself: pointing right when closed, down when open, drawn in the text colour
// without a button panel (a checked tool button would draw one).
class DisclosureArrow : public QToolButton
{
public:
    explicit DisclosureArrow(QWidget* parent) : QToolButton(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // An enabled arrow uses the active colours even when its window is not the active one.
        painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QPointF c(width() / 2.0, height() / 2.0);
        // Half the longer side: the closed triangle is 8 high and 5.6 wide, the open one 8 wide
        // and 5.6 high.
        const double r = 4.0;
        QPolygonF triangle;
        if (isChecked())
            triangle << QPointF(c.x() - r, c.y() - r * 0.6) << QPointF(c.x() + r, c.y() - r * 0.6)
                     << QPointF(c.x(), c.y() + r * 0.8);
        else
            triangle << QPointF(c.x() - r * 0.6, c.y() - r) << QPointF(c.x() - r * 0.6, c.y() + r)
                     << QPointF(c.x() + r * 0.8, c.y());
        painter.drawPolygon(triangle);
    }
};

// The view holding the triangle and its title. A click performed on the view itself sends its action to its
// target, as a click on the title does; while it has the focus it shows the focus frame inside its bounds.
class ZelkDisclosureButtonView : public QWidget, public ZelkViewLink
{
public:
    explicit ZelkDisclosureButtonView(const NativeRect& frame) { setGeometry(to_qrect(frame)); }

    void set_target(std::weak_ptr<ZelkControlTarget> target) { m_target = std::move(target); }

    // Calls the target without the event guard, so an exception of the handler goes straight to
    // the caller.
    void perform_click()
    {
        if (std::shared_ptr<ZelkControlTarget> target = m_target.lock())
            target->on_control_hit();
    }

    // The bounds inset by 4 across and 8 down.
    QRect focus_ring_rect() const { return rect().adjusted(4, 8, -4, -8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = focus_ring_rect();
        focus.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

private:
    std::weak_ptr<ZelkControlTarget> m_target;
};

// The view class declares no Qt meta-object of its own, hence dynamic_cast. A null view fails the
// cast too and ends in the exception.
ZelkDisclosureButtonView& disclosure_view_of(QWidget* view)
{
    auto* disclosure = dynamic_cast<ZelkDisclosureButtonView*>(view);
    if (!disclosure)
        throw CocoaRuntimeError("ZelkDisclosureTriangleButton");
    return *disclosure;
}

const ButtonMargins triangle_margins{6, 5, 6};

} // namespace

ZelkDisclosureTriangleButton* ZelkDisclosureTriangleButton::create(const NativeRect& frame)
{
    return new ZelkDisclosureTriangleButton(frame);
}

ZelkDisclosureTriangleButton::ZelkDisclosureTriangleButton(const NativeRect& frame)
    : NSView_Wrapper(new ZelkDisclosureButtonView(frame))
{
    QWidget* view = get_native_view();
    auto* triangle = new DisclosureArrow(view);
    // The triangle turns itself on a click, before the hit is raised. The title is not checkable,
    // so a click on it leaves the triangle as it was and the owner has to call set_state.
    triangle->setCheckable(true);
    // Neither child takes the focus; it belongs to the containing view, which draws the focus
    // frame for both.
    triangle->setFocusPolicy(Qt::NoFocus);
    auto* title = new QPushButton(view);
    title->setFlat(true);
    title->setStyleSheet(QStringLiteral("text-align: left; padding: 0px; border: none;"));
    title->setFocusPolicy(Qt::NoFocus);
    m_triangle_button = triangle;
    m_title_button = title;
    connect_hit(triangle, *this);
    connect_hit(title, *this);
    // The view gets the same target as the two children, so all three ways of clicking end in the
    // same handler.
    disclosure_view_of(view).set_target(get_control_target());
    place_buttons();
}

void ZelkDisclosureTriangleButton::perform_click()
{
    disclosure_view_of(get_native_view()).perform_click();
}

QRect ZelkDisclosureTriangleButton::get_focus_ring_rect() const
{
    return disclosure_view_of(get_native_view()).focus_ring_rect();
}

// Works in the view's own bounds: the triangle takes 13 from x = 8, and the title starts where it
// ends, at 21. Both members must be set before the first call.
void ZelkDisclosureTriangleButton::place_buttons()
{
    const NativeRect b = get_bounds();
    m_triangle_button->setGeometry(to_qrect({b.x + 8, b.y + 1, 13, b.height}));
    m_title_button->setGeometry(to_qrect({b.x + 21, b.y, b.width - 13, b.height}));
}

NativeRect ZelkDisclosureTriangleButton::get_frame() const
{
    return visible_frame(NSView_Wrapper::get_frame(), triangle_margins);
}

void ZelkDisclosureTriangleButton::set_frame(const NativeRect& frame)
{
    NSView_Wrapper::set_frame(widget_frame(frame, triangle_margins));
    // Has to follow the new frame, because the positions are computed from the bounds it produces.
    place_buttons();
}

void ZelkDisclosureTriangleButton::set_text(const std::u16string& text)
{
    m_title_button->setText(QtPlatform::to_qstring(text));
}

void ZelkDisclosureTriangleButton::set_font(const NativeFont& font)
{
    // The title is set in the plain system font; only the size of the description is taken.
    m_title_button->setFont(NativeFont(std::u16string(), 0, font.get_size()).create_attributes().font);
}

// Any value but 0 opens the triangle, mixed included. No control hit follows, as setChecked does
// not emit clicked.
void ZelkDisclosureTriangleButton::set_state(std::int32_t state)
{
    m_triangle_button->setChecked(state != 0);
}

std::int32_t ZelkDisclosureTriangleButton::get_state() const
{
    return m_triangle_button->isChecked() ? 1 : 0;
}

} // namespace Zelk
