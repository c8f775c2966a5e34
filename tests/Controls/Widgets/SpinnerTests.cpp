#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/Spinner.h"
#include "Zelk_Core/Math.h"

#include <QCoreApplication>

#include <cstring>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace {

struct Updates
{
    bool allow = true;
    void on_need_update(NeedUpdateEventArgs& arguments) { arguments.update = allow; }
};

class SpinnerFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    Spinner* make_spinner()
    {
        auto* spinner = new Spinner(form.get());
        spinner->set_bounds({20, 20, 60, 44});
        spinner->set_pixels_per_tick(6);
        spinner->set_step(1);
        spinner->change_event.set_handler(bind(&recorder, &Recorder::on_change));
        return spinner;
    }

    // A press at x = 10 of the control, then drags to the given distances from it.
    void drag_by(Control& control, std::initializer_list<double> distances, std::uint64_t modifiers = 0)
    {
        for (double d : distances)
            drag(control, {10 + d, 10}, 1, modifiers);
    }

    Recorder recorder;
};

std::vector<std::uint8_t> pixels_of(const Spinner& spinner)
{
    const auto& bitmap = spinner.get_wheel_picture().get_bitmap();
    std::vector<std::uint8_t> out(std::size_t(bitmap.get_width()) * bitmap.get_height() * 4);
    for (int y = 0; y < bitmap.get_height(); ++y)
        std::memcpy(out.data() + std::size_t(y) * bitmap.get_width() * 4, bitmap.get_row_data(y),
                    std::size_t(bitmap.get_width()) * 4);
    return out;
}

}  // namespace

TEST_F(SpinnerFixture, TicksCountFromThePressRoundedUp)
{
    Spinner* spinner = make_spinner();
    press(*spinner, {10, 10});
    drag_by(*spinner, {1});
    EXPECT_EQ(spinner->get_value(), 1.0);
    EXPECT_EQ(recorder.count("change"), 1u);
    for (double left : {-1.0, -5.0}) {
        drag_by(*spinner, {left});
        EXPECT_EQ(spinner->get_value(), 0.0) << left;
    }
    drag_by(*spinner, {-6});
    EXPECT_EQ(spinner->get_value(), -1.0);
    release(*spinner, {4, 10});
    EXPECT_FALSE(spinner->is_dragging());

    // Shift multiplies the counted distance, not the turn of the ribs.
    spinner->set_shift_acceleration(10);
    const double wheel = spinner->get_wheel_position();
    press(*spinner, {10, 10});
    drag_by(*spinner, {3}, Zelk::PMF_SHIFT);
    EXPECT_EQ(spinner->get_value(), 5.0);
    EXPECT_EQ(spinner->get_wheel_position(), wheel + 3);
    release(*spinner, {13, 10});
    EXPECT_THROW(spinner->set_pixels_per_tick(0), Zelk::ArgumentError);
    EXPECT_THROW(spinner->set_shift_acceleration(0), Zelk::ArgumentError);
}

TEST_F(SpinnerFixture, SizesAndThePicture)
{
    auto* spinner = new Spinner(form.get());
    // Before its first bounds the spinner shows the window background.
    Canvas blank(10, 10, 1, {0, 0, 0});
    paint(*spinner, blank);
    EXPECT_EQ(blank.at(0, 0), rgb(Utils::get_system_color(1)));

    EXPECT_THROW(spinner->set_bounds({0, 0, 30, 10}), Zelk::ArgumentError);
    EXPECT_THROW(spinner->set_bounds({0, 0, 2, 20}), Zelk::ArgumentError);
    spinner->set_bounds({0, 0, 3, 11});
    EXPECT_EQ(spinner->get_wheel_picture().get_bitmap().get_width(), 3);
    EXPECT_EQ(spinner->get_wheel_picture().get_bitmap().get_height(), 3);

    // The centre marks: the rib colour in the middle columns of the first row.
    spinner->set_bounds({0, 0, 20, 24});
    const RGBColor text = Utils::get_system_color(1000);
    const RGBColor background = Utils::get_system_color(1);
    const auto mix = [](int t, int b) { return Zelk::Math::round_to_int(t + (b - t) * 0.7); };
    Canvas canvas(20, 24);
    paint(*spinner, canvas);
    const Rgb rib{mix(text.red, background.red), mix(text.green, background.green), mix(text.blue, background.blue)};
    EXPECT_TRUE(near(canvas.at(9, 4), rib));
    EXPECT_TRUE(near(canvas.at(10, 4), rib));
    // The strips above and below the wheel show the window background.
    EXPECT_EQ(canvas.at(5, 1), rgb(background));
    EXPECT_EQ(canvas.at(5, 22), rgb(background));
}

TEST_F(SpinnerFixture, AHandlerCanKeepThePictureWhileTicksAreStillReported)
{
    Spinner* spinner = make_spinner();
    Updates updates;
    spinner->need_update_event.set_handler(bind(&updates, &Updates::on_need_update));
    updates.allow = false;
    const std::vector<std::uint8_t> before = pixels_of(*spinner);
    press(*spinner, {10, 10});
    drag_by(*spinner, {7, 14});
    EXPECT_EQ(pixels_of(*spinner), before);
    EXPECT_EQ(recorder.count("change"), 2u);
    updates.allow = true;
    drag_by(*spinner, {21});
    EXPECT_NE(pixels_of(*spinner), before);
    release(*spinner, {31, 10});
}

namespace {

struct SpinChanges
{
    SpinNumericEdit* control = nullptr;
    std::vector<bool> changing;
    void on_change(ControlNotificationEventArgs&) { changing.push_back(control->is_changing()); }
};

class SpinEditFixture : public SpinnerFixture
{
protected:
    SpinNumericEdit* make_spin(std::int32_t kind)
    {
        auto* control = new SpinNumericEdit(form.get(), kind);
        control->set_bounds({10, 10, 160, 34});
        control->set_layout_metrics(110, 4);
        control->set_step(kind == NUMERIC_REAL ? 0.01 : 1);
        changes.control = control;
        control->change_event.set_handler(bind(&changes, &SpinChanges::on_change));
        control->get_edit()->value_change_event.set_suppressed(false);
        QCoreApplication::processEvents();
        return control;
    }

    Spinner& wheel(SpinNumericEdit& control) { return *control.get_wheel(); }

    SpinChanges changes;
};

}  // namespace

TEST_F(SpinEditFixture, IntegerDragsStopAtTheRangeAndTurnBackAtOnce)
{
    SpinNumericEdit* control = make_spin(NUMERIC_INTEGER);
    control->set_integer_range(0, 10);
    control->set_integer_value(8);
    press(wheel(*control), {10, 10});
    drag_by(wheel(*control), {6, 12, 18, 24, 30});
    EXPECT_EQ(control->get_integer_value(), 10);
    drag_by(wheel(*control), {24});
    EXPECT_EQ(control->get_integer_value(), 9);
    release(wheel(*control), {34, 10});
    EXPECT_FALSE(changes.changing.back());
    EXPECT_FALSE(control->is_changing());
}

TEST_F(SpinEditFixture, MagnitudeStepsFollowTheStartValue)
{
    SpinNumericEdit* control = make_spin(NUMERIC_REAL);
    control->set_real_range(-100000, 100000);
    control->set_magnitude_steps(true);
    for (const auto& [start, added] : {std::pair{250.0, 1.0}, std::pair{1000.0, 1.0}, std::pair{10000.0, 100.0},
                                       std::pair{0.5, 0.01}}) {
        control->set_real_value(start);
        press(wheel(*control), {10, 10});
        drag_by(wheel(*control), {1});
        EXPECT_DOUBLE_EQ(control->get_real_value(), start + added) << start;
        release(wheel(*control), {11, 10});
    }
}

TEST_F(SpinEditFixture, RealDragsAreNotRebasedAtTheLimit)
{
    SpinNumericEdit* control = make_spin(NUMERIC_REAL);
    control->set_real_range(0, 1);
    control->set_step(0.1);
    control->set_real_value(0.9);
    press(wheel(*control), {10, 10});
    drag_by(wheel(*control), {30});
    EXPECT_EQ(control->get_real_value(), 1.0);
    drag_by(wheel(*control), {6});
    EXPECT_EQ(control->get_real_value(), 1.0);
    drag_by(wheel(*control), {0});
    EXPECT_DOUBLE_EQ(control->get_real_value(), 0.9);
    release(wheel(*control), {10, 10});
}

TEST_F(SpinEditFixture, SettersAndTypingReportThroughTheControlOnly)
{
    SpinNumericEdit* control = make_spin(NUMERIC_INTEGER);
    Recorder edit_events;
    control->set_integer_range(0, 100);
    changes.changing.clear();
    control->set_integer_value(control->get_integer_value());
    EXPECT_TRUE(changes.changing.empty());
    control->set_integer_value(5);
    EXPECT_EQ(changes.changing, (std::vector<bool>{false}));

    QWidget* field = native_view(*control->get_edit()).get_native_view();
    control->get_edit()->set_focus();
    control->get_edit()->select_all(true);
    type_text(field, "7");
    press_key(field, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(changes.changing, (std::vector<bool>{false, true, false}));
    EXPECT_THROW(control->set_text(L"1"), Zelk::Exception);
}

TEST_F(SpinEditFixture, EditAndWheelSideBySide)
{
    SpinNumericEdit* control = make_spin(NUMERIC_INTEGER);
    control->set_bounds({0, 0, 100, 20});
    control->set_layout_metrics(60, 4);
    EXPECT_EQ(control->get_edit()->get_bounds(), (ControlRect{5, 4, 55, 17}));
    EXPECT_EQ(control->get_wheel()->get_bounds(), (ControlRect{64, 0, 100, 20}));
    EXPECT_THROW(control->set_layout_metrics(0, 4), Zelk::StateError);
}
