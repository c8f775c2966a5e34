// Wrappers of the simple buttons: push, circular, check box and radio button (NSButton_Wrapper)
// and the disclosure triangle with its title (ZelkDisclosureTriangleButton). A click raises
// EC_EVENT_CONTROL_HIT through the wrapper's control target.
//
// Frames: the owner lays out the visible button; the widget is larger by the margins in which the
// platform's buttons draw their bezels and shadows (push: 6 left and right, 3 above, 8 below), and
// the button is painted within them.
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QRect>

class QAbstractButton;

namespace Zelk
{

enum NativeButtonKind : std::int32_t
{
    NBK_PUSH = 0,
    NBK_CIRCULAR = 1,
    NBK_CHECK_BOX = 2,
    NBK_RADIO = 3,
};

class NSButton_Wrapper : public NSView_Wrapper
{
public:
    static NSButton_Wrapper* create_push_button(const NativeRect& frame);
    static NSButton_Wrapper* create_circular_button(const NativeRect& frame);
    static NSButton_Wrapper* create_check_box(const NativeRect& frame);
    static NSButton_Wrapper* create_radio_button(const NativeRect& frame);

    std::int32_t get_kind() const { return m_kind; }

    NativeRect get_frame() const override;
    void set_frame(const NativeRect& frame) override;
    // The visible button, inside the widget's margins: the frame.
    NativeRect get_drawn_frame() const override { return get_frame(); }
    // The baseline of the title, centred on the visible button.
    double get_text_baseline() const override;
    // The icon from the bitmap, and the second one for screens of twice the density.
    void set_image(const QImage& image, const QImage* second) override;
    void set_state(std::int32_t state) override;
    std::int32_t get_state() const override;
    // 4 makes a push button a push-on push-off button; CocoaRuntimeError for any other type.
    void set_button_type(std::int32_t type) override;

protected:
    NSButton_Wrapper(std::int32_t kind, const NativeRect& frame);
    ~NSButton_Wrapper() override = default;

private:
    QAbstractButton* button() const;

    std::int32_t m_kind;
    // The state of a button that a click does not turn (a push or circular button before it becomes push-on
    // push-off): kept as set, mixed counting as on.
    std::int32_t m_plain_state = 0;
};

class ZelkDisclosureTriangleButton : public NSView_Wrapper
{
public:
    static ZelkDisclosureTriangleButton* create(const NativeRect& frame);

    NativeRect get_frame() const override;
    // Also places the triangle and the title inside the new bounds.
    void set_frame(const NativeRect& frame) override;
    void set_text(const std::u16string& text) override;
    void set_font(const NativeFont& font) override;
    // The triangle's state: 1 open, 0 closed.
    void set_state(std::int32_t state) override;
    std::int32_t get_state() const override;

    // A click on the view itself: the control hit, the triangle's state unchanged.
    void perform_click();
    // Where the view draws its focus frame while it has the focus.
    QRect get_focus_ring_rect() const;

    QAbstractButton* get_triangle_button() const { return m_triangle_button; }
    QAbstractButton* get_title_button() const { return m_title_button; }

protected:
    explicit ZelkDisclosureTriangleButton(const NativeRect& frame);
    ~ZelkDisclosureTriangleButton() override = default;

private:
    void place_buttons();

    QAbstractButton* m_triangle_button;
    QAbstractButton* m_title_button;
};

} // namespace Zelk
