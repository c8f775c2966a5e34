// The red sign beside a field of the input editor whose value breaks a rule; a click on it asks for the
// field's messages. The same sign, small, marks invalid inputs in the list (draw_small). Both are pictures of the
// resources folder ("ErrorIconBig.bmp", whose first pixel's colour is transparent, and "ErrorSmall.tga"), which
// the editor reads for its window's backing scale and the signs show.
#pragma once

#include "Controls/CustomControl.h"

#include <memory>
#include <string>

namespace Controls
{
class BitmapWrapper;
}

namespace PVN
{

class InputErrorSign : public Controls::CustomDrawControl
{
public:
    static constexpr double SIZE = 16;
    static constexpr double SMALL_SIZE = 9;

    // The picture is the editor's and outlives the sign.
    InputErrorSign(Controls::Control* parent, const Controls::BitmapWrapper& picture);
    ~InputErrorSign() override;

    // Shows another picture (the editor's, read again at a new backing scale) and repaints.
    void set_picture(const Controls::BitmapWrapper& picture);
    const Controls::BitmapWrapper& get_picture() const { return *m_picture; }
    // Gives the sign its shape: its square with the four corners cut away in steps of 4, 3, 2 and 1 rows of
    // one unit.
    void cut_corners();

    // Reads the sign's picture of the folder at the backing scale (its "@2x" twin at 2 when there is one); its
    // size in points must be side × side, else RuntimeError with the message. The keyed picture draws the
    // colour of its first pixel transparent.
    static std::unique_ptr<Controls::BitmapWrapper> read_picture(const std::wstring& folder, const std::wstring& name,
                                                                 double backing_scale, double side,
                                                                 const std::wstring& message, bool keyed);

    void on_mouse_up(Controls::MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Controls::Region&) override {}

    // The small sign's picture with its top-left corner at the point.
    static void draw_small(Zelk::GraphicsContext& context, double left, double top,
                           const Controls::BitmapWrapper& picture);

    Controls::ControlEvent click_event;

private:
    const Controls::BitmapWrapper* m_picture;
};

} // namespace PVN
