#include "Controls/ControlTestSupport.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/LabelledRow.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"

#include <QCoreApplication>
#include <QImage>

using namespace Controls;
using namespace ControlsTests;

namespace
{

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

} // namespace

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
    struct Row
    {
        ChildControl* field;
        int top;
        int bottom;
    };
    for (const Row& row : {Row{name, 10, 34}, Row{mode, 50, 76}})
    {
        const int label_line = lowest_dark_row(shot, 10, 89, row.top - 6, row.bottom + 6);
        const int field_line = lowest_dark_row(shot, 104, 120, row.top + 3, row.bottom - 4); // not the caret
        EXPECT_GT(field_line, row.top) << row.top;
        EXPECT_EQ(label_line, field_line) << row.top;
    }
}

// An edit places its field inside its bounds and a value control shows its text in the edit it
// holds: both rows still draw from the column's edge and carry the label on the text's baseline.
TEST_F(ControlFixture, LabelledRowsAlignEditsAndTheEditInsideAValueControl)
{
    auto* name_label = new ViewChild(form.get(), new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0}), L"Name:");
    auto* name = new Edit(form.get());
    name->set_text(L"Hamm");
    auto* level_label = new ViewChild(form.get(), new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0}), L"Level:");
    auto* level = new ValueControl(form.get(), VALUE_INTEGER);
    level->set_bounds({0, 0, 180, 24});
    level->set_layout_metrics(80, 8);
    level->set_integer_range(0, 255);
    level->set_value(128);
    const RowColumns columns{10, 90, 100, 280};
    place_labelled_row(*name_label, *name, columns, 10, 24);
    place_labelled_row(*level_label, *level, *level->get_edit(), columns, 50, 24);
    name->set_visible(true);
    level->set_visible(true);
    form->show(SHOW_NORMAL);
    QCoreApplication::processEvents();

    EXPECT_EQ(rect_from_frame(name->get_handle().get_view()->get_drawn_frame()).left, 100);
    EXPECT_EQ(rect_from_frame(name->get_handle().get_view()->get_drawn_frame()).right, 280);
    EXPECT_EQ(level->get_bounds().left, 100);

    const QImage shot = view_of(*name)->get_native_view()->parentWidget()->grab().toImage();
    const double edit_left = level->get_bounds().left + level->get_edit()->get_bounds().left;
    struct Row
    {
        int top;
        int bottom;
        int text_left;
    };
    for (const Row& row : {Row{10, 34, 104}, Row{50, 74, static_cast<int>(edit_left) + 4}})
    {
        const int label_line = lowest_dark_row(shot, 10, 89, row.top - 6, row.bottom + 6);
        const int field_line = lowest_dark_row(shot, row.text_left, row.text_left + 16, row.top + 3, row.bottom - 4);
        EXPECT_GT(field_line, row.top) << row.top;
        EXPECT_EQ(label_line, field_line) << row.top;
    }
}
