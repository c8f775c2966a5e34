// The pictures of the panels' menu buttons: a map control's image menu button and the randomize panel's menu
// button show their shipped picture, transparent around the mark, drawn in the mark's dark grey.
#include "Application/Panels/MapRows.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{

using namespace ParvaneApplicationTest;

QAbstractButton* native_button(Controls::Control& control)
{
    return qobject_cast<QAbstractButton*>(control.get_handle().get_view()->get_native_view());
}

// The button's picture at single density, 13 by 13 pixels.
QImage button_picture(Controls::PushButton& button)
{
    const QIcon icon = native_button(button)->icon();
    if (icon.isNull())
        return QImage();
    return icon.pixmap(QSize(13, 13)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Saves the control as the screen shows it when PARVANE_TEST_SHOTS names a folder, for a person to look at.
void save_shot(Controls::Control& control, const char* name)
{
    if (const char* folder = std::getenv("PARVANE_TEST_SHOTS"))
        control.get_handle().get_view()->get_native_view()->grab().save(QString(folder) + "/" + name);
}

class MenuButtonPicturesTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 420, 120});
    }
    void TearDown() override
    {
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }

    std::unique_ptr<Controls::Form> form;
};

TEST_F(MenuButtonPicturesTest, MenuButtonsShowTheirMarkOnATransparentGround)
{
    PVN::ServicesHost& services = PVN::ServicesHost::get();
    auto* map = new Controls::ColorMapControl(form.get(), PVN::application_swatch_markers(&services));
    map->set_bounds({144, 2, 327, 23});
    PVN::set_map_button_images(*map, &services);
    auto* presets = new Controls::PushButton(form.get(), true);
    presets->load_image(services.get_resource_path(L"PresetMenu.bmp"));
    presets->set_bounds({340, 2, 361, 23});

    struct Case
    {
        const char* name;
        Controls::PushButton* button;
        QPoint mark;
    };
    for (const Case& row : {Case{"image menu", &map->get_button(), {6, 4}}, Case{"preset menu", presets, {6, 2}}})
    {
        SCOPED_TRACE(row.name);
        const QImage picture = button_picture(*row.button);
        ASSERT_EQ(picture.size(), QSize(13, 13));
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(12, 12)), 0);
        EXPECT_EQ(picture.pixel(row.mark), qRgba(64, 64, 64, 255));
        // The double-density twin ships beside it.
        EXPECT_EQ(native_button(*row.button)->icon().availableSizes().size(), 2);
    }
    form->show(Controls::SHOW_NORMAL);
    save_shot(map->get_button(), "image-menu-button.png");
    save_shot(*presets, "preset-menu-button.png");
}

} // namespace
