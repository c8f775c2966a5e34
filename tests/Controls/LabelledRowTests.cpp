#include "Controls/ControlTestSupport.h"

#include "Controls/LabelledRow.h"
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"

#include <QCoreApplication>
#include <QImage>

using namespace Controls;
using namespace ControlsTests;

namespace {

// A child control over a native view built by the test, with a text.
class ViewChild : public ChildControl
{
public:
    ViewChild(Control* parent, Zelk::NSView_Wrapper* view, const std::wstring& text) : ChildControl(parent)
    {
        construct_or_release([&] {
            attach_handle(NativeHandle::of_view(view));
            if (!text.empty())
                set_text(text);
            set_visible(true);
        });
    }
    ~ViewChild() override { prepare_destruction(); }
};

// The lowest row of the area with a dark pixel (text), -1 when none.
int lowest_dark_row(const QImage& image, int left, int right, int top, int bottom)
{
    for (int y = bottom; y >= top; --y)
        for (int x = left; x <= right; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return y;
    return -1;
}

}  // namespace

TEST_F(ControlFixture, LabelledRowsPutTheLabelOnTheFieldsBaselineAndTheFieldsOnOneColumnEdge)
{
    auto* name_label = new ViewChild(form.get(), new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0}), L"Name:");
    auto* name = new ViewChild(form.get(), new Zelk::NSTextField_Wrapper(true, {0, 0, 0, 0}), L"Hamm");
    auto* mode_label = new ViewChild(form.get(), new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0}), L"Mode:");
    auto* popup = new Zelk::NSPopUpButton_Wrapper({0, 0, 0, 0});
    popup->add_item(u"Normal");
    popup->select_item(0);
    auto* mode = new ViewChild(form.get(), popup, L"");
    const RowColumns columns{10, 90, 100, 280};
    const double bottom = place_labelled_row(*name_label, *name, columns, 10, 24);
    EXPECT_EQ(bottom, 34);
    place_labelled_row(*mode_label, *mode, columns, 50, 26);
    form->show(SHOW_NORMAL);
    QCoreApplication::processEvents();

    // Fields with and without the text inset draw from the same column edge.
    for (ChildControl* field : {static_cast<ChildControl*>(name), static_cast<ChildControl*>(mode)})
        EXPECT_EQ(rect_from_frame(field->get_handle().get_view()->get_drawn_frame()).left, 100);
    EXPECT_EQ(rect_from_frame(name->get_handle().get_view()->get_drawn_frame()).right, 280);

    // The text of each label stands on the row of its field's text.
    const QImage shot = view_of(*name)->get_native_view()->parentWidget()->grab().toImage();
    struct Row { ChildControl* field; int top; int bottom; };
    for (const Row& row : {Row{name, 10, 34}, Row{mode, 50, 76}}) {
        const int label_line = lowest_dark_row(shot, 10, 89, row.top - 6, row.bottom + 6);
        const int field_line = lowest_dark_row(shot, 104, 120, row.top + 3, row.bottom - 4);  // not the caret
        EXPECT_GT(field_line, row.top) << row.top;
        EXPECT_EQ(label_line, field_line) << row.top;
    }
}
