#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/Spinner.h"
#include "Controls/SystemServices.h"
#include "Zelk_Core/Math.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cmath>
#include <cstring>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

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

} // namespace

TEST_F(SpinnerFixture, TicksCountFromThePressRoundedUp)
{
    Spinner* spinner = make_spinner();
    press(*spinner, {10, 10});
    drag_by(*spinner, {1});
    EXPECT_EQ(spinner->get_value(), 1.0);
    EXPECT_EQ(recorder.count("change"), 1u);
    for (double left : {-1.0, -5.0})
    {
        drag_by(*spinner, {left});
        EXPECT_EQ(spinner->get_value(), 0.0) << left;
    }
    drag_by(*spinner, {-6});
    EXPECT_EQ(spinner->get_value(), -1.0);
    release(*spinner, {4, 10});
    EXPECT_FALSE(spinner->is_dragging());

    // Shift held on the keyboard multiplies the counted distance, not the turn of the ribs.
    spinner->set_shift_acceleration(10);
    const double wheel = spinner->get_wheel_position();
    press(*spinner, {10, 10});
    QWindow* window = native_view(*spinner).get_native_view()->window()->windowHandle();
    QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    drag_by(*spinner, {3});
    QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(spinner->get_value(), 5.0);
    EXPECT_EQ(spinner->get_wheel_position(), wheel + 3);
    release(*spinner, {13, 10});
    EXPECT_THROW(spinner->set_pixels_per_tick(0), Zelk::ArgumentError);
    EXPECT_THROW(spinner->set_shift_acceleration(0), Zelk::ArgumentError);
}

// At the display's left edge the pointer jumps to two pixels inside its right edge and the move counts no
// tick; the drag then goes on from there. At the right edge it jumps to one pixel inside the left edge.
TEST_F(SpinnerFixture, ThePointerWrapsAtTheDisplayEdgesWithoutCountingTheJump)
{
    Spinner* spinner = make_spinner();
    const ControlRect display = Utils::get_display_bounds(*spinner);
    const double origin = spinner->client_to_screen({0, 0}).x;
    press(*spinner, {10, 10});
    drag(*spinner, {display.left - origin, 10});
    EXPECT_EQ(spinner->get_value(), 0.0);
    EXPECT_EQ(recorder.count("change"), 0u);
    drag(*spinner, {display.right - 2 - 6 - origin, 10});
    EXPECT_EQ(spinner->get_value(), -1.0);
    EXPECT_EQ(recorder.count("change"), 1u);

    drag(*spinner, {display.right - 1 - origin, 10});
    EXPECT_EQ(spinner->get_value(), -1.0);
    drag(*spinner, {display.left + 1 + 6 - origin, 10});
    EXPECT_EQ(spinner->get_value(), 0.0);
    EXPECT_EQ(recorder.count("change"), 2u);
    release(*spinner, {10, 10});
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

TEST_F(SpinnerFixture, TheWheelPictureIsShadedLikeACylinderWithElevenRibs)
{
    // A 40 x 24 spinner has a 40 x 16 picture (W, H). With T, B and F the text, window and face colours (0..1),
    // M = B + (F - B) * 0.6, R = T + (B - T) * 0.7 and u(x) = |(x + 0.5 - W / 2) / (W / 2)|.
    auto* spinner = new Spinner(form.get());
    spinner->set_bounds({0, 0, 40, 24});
    const auto& picture = spinner->get_wheel_picture().get_bitmap();
    ASSERT_EQ(picture.get_width(), 40);
    ASSERT_EQ(picture.get_height(), 16);
    const int w = 40, h = 16;
    using Unit = std::array<double, 3>;
    const auto unit = [](RGBColor c) { return Unit{c.red / 255.0, c.green / 255.0, c.blue / 255.0}; };
    const auto mix = [](const Unit& a, const Unit& b, double k) {
        return Unit{a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k};
    };
    const Unit text = unit(Utils::get_system_color(1000));
    const Unit window = unit(Utils::get_system_color(1));
    const Unit face = unit(Utils::get_system_color(0));
    const Unit middle = mix(window, face, 0.6);
    const Unit rib = mix(text, window, 0.7);
    const auto u3 = [&](int x) { return std::pow(std::fabs((x + 0.5 - w / 2.0) / (w / 2.0)), 3); };
    const auto at = [&](int x, int y) {
        const std::uint8_t* pixel = picture.get_row_data(y) + x * 4;
        return Rgb{pixel[0], pixel[1], pixel[2]};
    };
    const auto bytes = [](const Unit& c) {
        return Rgb{int(std::nearbyint(c[0] * 255)), int(std::nearbyint(c[1] * 255)), int(std::nearbyint(c[2] * 255))};
    };
    struct Case
    {
        int x, y;
        Unit expected;
    };
    // Rib 3: phase (3 + 0.5) / 11 at wheel position 0, v = sin((phase - 0.5) * pi) / 2 + 0.5, centre v * (W - 2) + 1;
    // it covers column c = floor(centre - 0.5) by c + 1.5 - centre and column c + 1 by centre - c - 0.5, at half
    // strength in row 8 (no other rib reaches these columns).
    const double centre = (std::sin((3.5 / 11 - 0.5) * Zelk::Math::PI) * 0.5 + 0.5) * (w - 2) + 1;
    const int c = int(std::floor(centre - 0.5));
    const auto under_rib = [&](int x, double weight) {
        return mix(mix(middle, text, 0.27 * u3(x)), rib, 0.5 * weight);
    };
    const Case cases[] = {
        {5, 2, mix(middle, text, 0.27 * u3(5))},       // the cylinder, above the ribs
        {33, h - 3, mix(middle, text, 0.27 * u3(33))}, // and below them
        {0, 8, rib},                                   // the edge columns
        {w - 1, 5, rib},
        {7, 1, mix(text, middle, 0.6 + 0.20000000000000007 * u3(7))},     // the upper rim
        {7, h - 2, mix(text, middle, 0.3 + 0.39999999999999997 * u3(7))}, // the lower rim
        {0, 1, mix(text, window, 0.9)},                                   // the rim corners
        {w - 1, h - 2, mix(text, window, 0.9)},
        {19, 0, rib}, // the centre marks: c = (W - 1) / 2 = 19, even W
        {20, h - 1, rib},
        {21, 0, mix(text, window, 0.85)},
        {18, 0, mix(text, window, 0.85)},
        {10, 0, window}, // the rest of the mark rows
        {c, 8, under_rib(c, c + 1.5 - centre)},
        {c + 1, 8, under_rib(c + 1, centre - c - 0.5)},
        {c, 4, mix(mix(middle, text, 0.27 * u3(c)), rib, 0.25 * (c + 1.5 - centre))}, // a quarter in the first rib row
    };
    for (const Case& k : cases)
        EXPECT_TRUE(near(at(k.x, k.y), bytes(k.expected))) << k.x << ", " << k.y;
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

namespace
{

struct SpinChanges
{
    SpinNumericEdit* control = nullptr;
    std::vector<bool> changing;
    void on_change(const ControlNotificationEventArgs&) { changing.push_back(control->is_changing()); }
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

} // namespace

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
    for (const auto& [start, added] :
         {std::pair{250.0, 1.0}, std::pair{1000.0, 1.0}, std::pair{10000.0, 100.0}, std::pair{0.5, 0.01}})
    {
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
