// The colour inspector: the text of one component, and the window showing a colour or none where its owner
// puts it.
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Dialogs/DocumentsViewDialogFactory.h"
#include "Application/Services/ServicesHost.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

using namespace ParvaneApplicationTest;

TEST(ColorInspectorFormat, WritesEveryValueAsTheWindowShowsIt)
{
    const struct
    {
        double value;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"0"},
        {-0.0, L"-0"},
        {1.0, L"1"},
        {0.5, L"0.5"},
        {1.0 / 3.0, L"0.3333333"},
        {2.0 / 3.0, L"0.6666667"},
        {9.5, L"9.5"},
        {99.75, L"99.75"},
        {9999.5, L"9999.5"},
        {10000.0, L"1.000 * 10^4"},
        {123456.0, L"1.235 * 10^5"},
        {-12345.678, L"-1.235 * 10^4"},
        {1e20, L"1.000 * 10^20"},
        {1e100, L"1.000 * 10^100"},
        {0.000001, L"0.000001"},
        {2e-7, L"0.0000002"},
        {5e-8, L"5.000 * 10^-8"},
        {-5e-8, L"-5.000 * 10^-8"},
        {1e-7, L"1.000 * 10^-7"},
        {1e-300, L"1.000 * 10^-300"},
        {std::numeric_limits<double>::infinity(), L"Infinity"},
        {-std::numeric_limits<double>::infinity(), L"-inf"},
        {std::numeric_limits<double>::quiet_NaN(), L"nan"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::ColorInspectorForm::format_value(test.value), test.text) << test.value;
}

class ColorInspectorFormTest : public ApplicationFixture
{
};

TEST_F(ColorInspectorFormTest, ShowsAColourUnclampedOrNone)
{
    PVN::ColorInspectorForm inspector(nullptr);
    Zelk::ReleaseGuard guard(inspector);
    const auto texts = [&] {
        std::wstring all;
        for (int component = 0; component < 4; ++component)
            all += inspector.get_value_label(component).get_text() + L"|";
        return all;
    };
    double color[4];
    EXPECT_EQ(texts(), L"N/A|N/A|N/A|N/A|");
    EXPECT_FALSE(inspector.get_swatch().is_enabled());
    EXPECT_FALSE(inspector.get_color(color));
    EXPECT_FALSE(inspector.get_form().is_visible());

    const double hdr[4] = {2.5, -0.25, 12346.0, 1.0};
    inspector.set_color(hdr);
    EXPECT_EQ(texts(), L"2.5|-0.25|1.235 * 10^4|1|");
    EXPECT_TRUE(inspector.get_swatch().is_enabled());
    EXPECT_EQ(inspector.get_swatch().get_color().red, 2.5);
    EXPECT_EQ(inspector.get_swatch().get_color().green, -0.25);
    ASSERT_TRUE(inspector.get_color(color));
    EXPECT_EQ(color[2], 12346.0);

    inspector.set_color(nullptr);
    EXPECT_EQ(texts(), L"N/A|N/A|N/A|N/A|");
    EXPECT_FALSE(inspector.get_swatch().is_enabled());
    EXPECT_EQ(inspector.get_color(), nullptr);
    guard.release();
}

TEST_F(ColorInspectorFormTest, FloatsWhereItsOwnerPutsIt)
{
    Controls::Form owner(&application->get_environment());
    owner.set_client_rect({100, 100, 500, 400});
    owner.show(Controls::SHOW_NORMAL);
    PVN::ColorInspectorForm inspector(&owner);
    inspector.set_frame({300, 200, 480, 273});
    inspector.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(inspector.get_form().is_visible());
    const Controls::ControlRect frame = inspector.get_frame();
    EXPECT_EQ(frame.left, 300);
    EXPECT_EQ(frame.top, 200);
    EXPECT_EQ(frame.width(), 180);
    inspector.hide();
    EXPECT_FALSE(inspector.get_form().is_visible());
    inspector.release();
    owner.show(Controls::SHOW_HIDE);
    owner.release();
}

// The documents view makes its windows for its parent, a panel of the main window: a window owned by a control is
// owned by the window holding it, since a modal window tells its owner, a window, when it opens and closes.
TEST_F(ColorInspectorFormTest, TheDocumentsViewsWindowsAreOwnedByTheWindowHoldingItsParent)
{
    Controls::Form owner(&application->get_environment());
    owner.set_client_rect({100, 100, 500, 400});
    auto* panel = new Controls::Panel(&owner, Controls::PANEL_PLAIN);
    auto* inner = new Controls::Panel(panel, Controls::PANEL_PLAIN);
    for (Controls::Control* given : {static_cast<Controls::Control*>(&owner), static_cast<Controls::Control*>(panel),
                                     static_cast<Controls::Control*>(inner)})
        EXPECT_EQ(&PVN::DocumentsViewDialogFactory::owner_window(*given), &owner);

    owner.show(Controls::SHOW_NORMAL);
    PVN::DocumentsViewDialogFactory dialogs(PVN::ServicesHost::get(), nullptr);
    std::unique_ptr<PVN::IColorInspector> made = dialogs.create_color_inspector(*inner);
    auto& inspector = dynamic_cast<PVN::ColorInspectorForm&>(*made);
    EXPECT_EQ(inspector.get_form().get_parent(), &owner);
    inspector.show();
    EXPECT_TRUE(inspector.is_visible());
    inspector.hide();
    made->release();
    owner.show(Controls::SHOW_HIDE);
    owner.release();
}

} // namespace
