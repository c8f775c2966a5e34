#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/CurveControl.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

// A curve of the test: its points and periodic flag.
struct TestCurve : CurveValue
{
    TestCurve(std::vector<double> p, bool periodic_flag) : points(std::move(p)), periodic(periodic_flag) {}
    std::unique_ptr<CurveValue> clone() const override { return std::make_unique<TestCurve>(*this); }
    bool equals(const CurveValue& other) const override
    {
        const auto* curve = dynamic_cast<const TestCurve*>(&other);
        return curve != nullptr && curve->points == points && curve->periodic == periodic;
    }
    std::vector<double> points;
    bool periodic;
};

struct CurvePastes
{
    int count = 0;
    bool had_previous = false;
    void on_paste(const CurveControl::CurvePasteEventArgs& arguments)
    {
        ++count;
        had_previous = arguments.previous != nullptr;
    }
};

class CurveFixture : public ControlFixture
{
protected:
    CurveControl* make_curve()
    {
        auto* curve = new CurveControl(form.get());
        curve->set_bounds({10, 10, 90, 70});
        curve->set_preview_bounds({0, 0, 80, 60});
        curve->clear_preview();
        curve->change_event.set_handler(bind(&recorder, &Recorder::on_change));
        curve->click_event.set_handler(bind(&recorder, &Recorder::on_click));
        curve->focus_event.set_handler(bind(&recorder, &Recorder::on_focus));
        curve->paste_event.set_handler(bind(&pastes, &CurvePastes::on_paste));
        return curve;
    }

    void right_click(CurveControl& curve) { click(*curve.get_preview(), {10, 10}, 4); }

    Recorder recorder;
    CurvePastes pastes;
};

} // namespace

TEST_F(CurveFixture, CurvesChangeOnlyWhenTheyDiffer)
{
    form->show(SHOW_NORMAL);
    CurveControl* curve = make_curve();
    curve->set_curve(TestCurve({0, 0, 1, 1}, false));
    curve->set_curve(TestCurve({0, 0, 1, 1}, false));
    EXPECT_EQ(recorder.count("change"), 1u);
    curve->set_curve(TestCurve({0, 0, 1, 1}, true));
    EXPECT_EQ(recorder.count("change"), 2u);

    // A left release on the picture clicks; other buttons do not.
    hover(*curve->get_preview(), {10, 10});
    click(*curve->get_preview(), {10, 10});
    click(*curve->get_preview(), {10, 10}, 2);
    EXPECT_EQ(recorder.count("click"), 1u);
    // The picture's focus events are the curve control's.
    send_focus(*curve->get_preview(), true);
    EXPECT_EQ(recorder.count("focus in"), 1u);
}

TEST_F(CurveFixture, CopyAndPasteReportEffectivePastesOnly)
{
    form->show(SHOW_NORMAL);
    CurveControl* first = make_curve();
    CurveControl* second = make_curve();
    first->set_curve(TestCurve({0, 0.2, 1, 0.8}, true));
    second->set_curve(TestCurve({0, 0, 1, 1}, false));
    if (CurveControl::is_clipboard_empty())
    {
        EXPECT_EQ(run_menu([&] { right_click(*second); }, -1).enabled, (std::vector<bool>{true, false}));
    }
    run_menu([&] { right_click(*first); }, 0);
    ASSERT_FALSE(CurveControl::is_clipboard_empty());

    const std::size_t changes = recorder.count("change");
    EXPECT_EQ(run_menu([&] { right_click(*second); }, 1).enabled, (std::vector<bool>{true, true}));
    EXPECT_EQ(pastes.count, 1);
    EXPECT_TRUE(pastes.had_previous);
    EXPECT_TRUE(second->get_curve()->equals(*first->get_curve()));
    EXPECT_EQ(recorder.count("change"), changes);
    run_menu([&] { right_click(*second); }, 1);
    EXPECT_EQ(pastes.count, 1);
}

TEST_F(CurveFixture, ANewControlHoldsTheDefaultCurveAndCopiesIt)
{
    form->show(SHOW_NORMAL);
    // A default no other test of this program sets, as it stays installed for the process.
    const TestCurve installed({0, 0, 0.5, 0.5, 1, 1}, false);
    CurveControl::set_default_curve(installed);
    CurveControl* fresh = make_curve();
    ASSERT_NE(fresh->get_curve(), nullptr);
    EXPECT_TRUE(fresh->get_curve()->equals(installed));
    // Setting the default again is no change; Copy Curve on a control never given a curve copies the default.
    fresh->set_curve(installed);
    EXPECT_EQ(recorder.count("change"), 0u);
    CurveControl::set_clipboard_curve(TestCurve({0, 1, 1, 0}, false));
    run_menu([&] { right_click(*fresh); }, 0);
    EXPECT_TRUE(CurveControl::get_clipboard_curve().equals(installed));
}
