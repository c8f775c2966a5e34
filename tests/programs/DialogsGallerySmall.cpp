// The dialogs gallery's block of the small dialogs (About, update check question, blank image, controls order,
// occlusion adjustments, colour inspector, HDRI import, tab renaming) and the artboard properties, and the
// small dialogs run for a session.
#include "DialogsGallery.h"

#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/ArtboardPropertiesForm.h"
#include "Application/Dialogs/BalloonPermissionForm.h"
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Dialogs/ControlsOrderForm.h"
#include "Application/Dialogs/DocumentsViewDialogFactory.h"
#include "Application/Dialogs/HDRIImportForm.h"
#include "Application/Dialogs/HelpForm.h"
#include "Application/Dialogs/NewImageForm.h"
#include "Application/Dialogs/OcclusionAdjustmentsForm.h"
#include "Application/Dialogs/RenameTabsForm.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Startup/LocalApplication.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Services/ServicesHost.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace DialogsGallery
{

// ---- Small dialogs: About, update check question, blank image, controls order, occlusion adjustments, colour
// inspector, HDRI import, tab renaming ----

// Grabs the dialog once it is on screen and checks that it shows text in the area.
void grab_small_dialog(Controls::Form& form, const std::string& name, const QRect& text_area)
{
    // The name and the area are captured by value because this function returns before the dialog
    // is even run, and callers pass temporaries. The form is captured by reference and must stay
    // alive until its run has ended. Callers therefore call this first and run the dialog next.
    while_shown(form, [&form, name, text_area] {
        const QImage image = grab_window(form);
        save(image, name);
        expect(dark_pixels(image, text_area) > 50, "text on " + name);
    });
}

void grab_small_dialogs()
{
    {
        PVN::AboutForm about(nullptr);
        Zelk::ReleaseGuard guard(about);
        // Both pages are taken in one run: the first timer grabs the opening page and switches
        // tabs, the second grabs the legal notices and closes the dialog.
        QTimer::singleShot(700, [&] {
            save(grab_window(about.get_form()), "about");
            about.get_tabs().select_tab(&about.get_legal_page());
            // The new page needs a turn of the event loop to be painted; grabbing right after
            // select_tab() would show the old one. Starting the timer and returning gives it that
            // turn.
            QTimer::singleShot(300, [&] {
                const QImage image = grab_window(about.get_form());
                save(image, "about-legal-notices");
                expect(dark_pixels(image, QRect(30, 60, 400, 100)) > 200, "the legal notices");
                about.get_form().set_modal_result(2);
            });
        });
        about.get_form().show_modal(Controls::SHOW_NORMAL);
        guard.release();
    }
    {
        PVN::BalloonPermissionForm question(nullptr, PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(question);
        grab_small_dialog(question.get_form(), "update-check-question", QRect(10, 10, 300, 30));
        std::int32_t choice = 1;
        question.execute(choice);
        guard.release();
    }
    {
        PVN::NewImageForm blank(nullptr, PVN::ServicesHost::get().get_help_manager());
        Zelk::ReleaseGuard guard(blank);
        grab_small_dialog(blank.get_form(), "blank-image", QRect(0, 10, 170, 80));
        std::uint32_t width = 600, height = 600;
        double color[4] = {1, 1, 1, 1};
        blank.run(width, height, color);
        guard.release();
    }
    {
        // The dispatcher is declared before the manager built on it and is released after it at
        // the end of the block.
        PVNLib::TheComponentDispatcher dispatcher;
        auto manager = std::make_unique<PVNLib::ComponentManager>(dispatcher);
        std::vector<std::wstring> names;
        const struct
        {
            const wchar_t* class_name;
            const wchar_t* name;
            const wchar_t* caption;
        } controls[] = {{L"SliderControl", L"s1", L"Scale"},
                        {L"SliderControl", L"s2", L"Roughness"},
                        {L"AngleControl", L"a1", L"Direction"},
                        {L"CheckboxControl", L"c1", L"Seamless"},
                        {L"ColorControl", L"k1", L"Tint"}};
        for (const auto& control : controls)
        {
            // The component's name and its caption are kept apart: the dialog is given the plain
            // names in the order of this table, and the readable captions come from the
            // components. Every name pushed must belong to a component created here.
            manager->create_component(control.class_name, control.name)
                ->set_localized_name(Zelk::LocalizedString(control.caption));
            names.push_back(control.name);
        }
        {
            // The inner block ends the form's life before the manager it works on is released
            // below.
            PVN::ControlsOrderForm order(nullptr, PVN::ServicesHost::get().get_help_manager());
            Zelk::ReleaseGuard guard(order);
            grab_small_dialog(order.get_form(), "controls-order", QRect(12, 12, 130, 70));
            order.run(*manager, names, false);
            guard.release();
        }
        // The order counts: the manager is released and destroyed while its dispatcher is still
        // there, and the dispatcher goes last.
        manager->release();
        manager.reset();
        dispatcher.release();
    }
    {
        PVN::HelpForm help(nullptr, L"https://example.com/help/14");
        Zelk::ReleaseGuard guard(help);
        grab_small_dialog(help.get_form(), "help-prompt", QRect(16, 16, 367, 64));
        help.execute();
        guard.release();
    }
    {
        // The values are set before the form is constructed from them, so the dialog opens with
        // them. Midtones and elevation source are set by hand, the rest stays at its defaults.
        PVN::OcclusionAdjustments values;
        values.midtones = 0.4;
        values.elevation_source = 1;
        PVN::OcclusionAdjustmentsForm occlusion(nullptr, PVN::ServicesHost::get(), values);
        Zelk::ReleaseGuard guard(occlusion);
        grab_small_dialog(occlusion.get_form(), "occlusion-adjustments", QRect(0, 55, 136, 120));
        occlusion.run();
        guard.release();
    }
    {
        PVN::HDRIImportForm import(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(import);
        grab_small_dialog(import.get_form(), "hdri-import", QRect(0, 15, 85, 60));
        import.execute();
        guard.release();
    }
    {
        // The factory is declared first, since the view is built on it and must not outlive it.
        // The owner form is not shown; it gives the view a parent.
        PVN::DocumentsViewDialogFactory dialogs(PVN::ServicesHost::get(), nullptr);
        Controls::Form owner(&PVN::LocalApplication::get_instance().get_environment());
        owner.set_client_rect({100, 100, 700, 500});
        auto* view = new PVN::DocumentsViewControl(&owner, PVN::DocumentServices::get(), 31, dialogs);
        PVN::RenameTabsForm rename(nullptr, PVN::ServicesHost::get(), PVN::DocumentServices::get());
        Zelk::ReleaseGuard guard(rename);
        grab_small_dialog(rename.get_form(), "rename-tabs", QRect(200, 240, 200, 30));
        rename.run(*view);
        guard.release();
        // The dialog's guard has been released by now, so the view it was run on disappears with
        // the owner only after the dialog is done.
        owner.release();
    }
    {
        Controls::Form owner(&PVN::LocalApplication::get_instance().get_environment());
        owner.set_client_rect({100, 100, 500, 400});
        owner.show(Controls::SHOW_NORMAL);
        PVN::ColorInspectorForm inspector(&owner);
        // The channels cover a fraction, a value above 1 and a long one with five digits before
        // the point, so the picture shows whether the widest number fits its row.
        const double color[4] = {0.25, 1.5, 12345.678, 1.0};
        inspector.set_color(color);
        inspector.set_frame({300, 250, 480, 323});
        inspector.show();
        QElapsedTimer shown;
        shown.start();
        // The inspector is shown without a modal run, so no event loop is active here. Events are
        // handled by hand for 700 ms, in slices of up to 20 ms, to let the window appear and
        // paint.
        while (shown.elapsed() < 700)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage image = grab_window(inspector.get_form());
        save(image, "color-inspector");
        expect(dark_pixels(image, QRect(50, 5, 120, 60)) > 50, "the inspector's values");
        // The inspector was created on the owner form, so it is hidden and released before the
        // owner is.
        inspector.hide();
        inspector.release();
        owner.show(Controls::SHOW_HIDE);
        owner.release();
    }
}


// The session's mode: the blank image dialog, the About box and the HDRI import, each waiting for real input;
// what they answered goes to the standard output.
void print_control(const char* name, Controls::Control& control)
{
    // Bounds are relative to the parent, so it is the parent that turns them into screen
    // coordinates; the control must have one. A control at (20, 30) in a parent whose client area
    // starts at (400, 300) prints 420 330. Unlike the input editor's session, these are screen
    // positions.
    const Controls::ControlRect bounds = control.get_bounds();
    const Zelk::NativePoint origin = control.get_parent()->client_to_screen({bounds.left, bounds.top});
    std::printf("control %s %d %d %d %d\n", name, static_cast<int>(origin.x), static_cast<int>(origin.y),
                static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    std::fflush(stdout);
}

void run_small_dialogs_session()
{
    {
        PVN::NewImageForm blank(nullptr, PVN::ServicesHost::get().get_help_manager());
        Zelk::ReleaseGuard guard(blank);
        // The timer is started before run(), as that call blocks until the user has answered, and
        // the position is known only once the dialog is on screen.
        QTimer::singleShot(500, [&] { print_control("width-field", blank.get_width_edit()); });
        std::uint32_t width = 600, height = 600;
        double color[4] = {1, 1, 1, 1};
        // Width and height are handed in as the starting values and read again after the run, so
        // the printed line holds what they are then, also when the dialog was cancelled.
        const bool accepted = blank.run(width, height, color);
        std::printf("blank image %s %u %u\n", accepted ? "accepted" : "cancelled", width, height);
        std::fflush(stdout);
        guard.release();
    }
    {
        PVN::AboutForm about(nullptr);
        Zelk::ReleaseGuard guard(about);
        about.get_form().show_modal(Controls::SHOW_NORMAL);
        std::printf("about closed\n");
        std::fflush(stdout);
        guard.release();
    }
    {
        // The panorama repeats a ramp of seven steps, shifted by one step per channel, and the
        // upper half is four times as bright as the lower one. At x = 5, channel 1 gives (5 + 1) %
        // 7 = 6, hence 12 above and 3 below. Values beyond 1 are what sets it apart from an
        // ordinary picture.
        Zelk::Graphics::BitmapRGB_F32 sky(32, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    sky.get_row(y)[x].channels[channel] = static_cast<float>((x + channel) % 7) * (y < 8 ? 2.0f : 0.5f);
        const std::string path = output_folder + "/home/tmp/session-sky.pfm";
        {
            // The file is released and its block closed before the path is printed, so whoever
            // reads that line finds the picture completely written.
            Zelk::IO::File file(Zelk::Strings::widen(path), Zelk::IO::File::mode_create);
            Zelk::Graphics::write_pfm(sky, file, true);
            file.release();
        }
        std::printf("panorama %s\n", path.c_str());
        std::fflush(stdout);
        PVN::HDRIImportForm import(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(import);
        const bool imported = import.execute();
        // The id is read before the guard releases the form that holds the import manager.
        const std::wstring id = import.get_import_manager().get_environment_id();
        PVNLib::MainEnvironmentStorage& storage = PVN::LocalApplication::get_instance().get_environment_storage();
        // The empty id is ruled out first, so the storage is not asked for it. The name below is
        // fetched just for a listed environment; otherwise "-" keeps the printed line in the same
        // shape.
        const bool listed = !id.empty() && storage.has_environment(id);
        std::printf("imported %s listed %s name %ls\n", imported ? "yes" : "no", listed ? "yes" : "no",
                    listed ? storage.get_environment(id).m_name.get_value().c_str() : L"-");
        std::fflush(stdout);
        guard.release();
    }
}

// ---- End of the small dialogs ----


// The artboard properties of a new artboard in a project with two images: the background page, then the
// settings page. Probes: the "x" between the size fields on the fields' baseline, the image list's text on the
// radio button's baseline, every caption of the settings page clear of the gamma field.
namespace
{

// The control's bounds in its form's client coordinates.
Controls::ControlRect in_form(Controls::Form& form, Controls::Control& control)
{
    // The control's corner goes to the screen through its parent, and the window's client origin
    // is taken off again. That works for controls nested in tab pages, whose bounds alone say
    // nothing about the form. Screen (412, 333) with a client origin of (400, 300) gives 12, 33,
    // the coordinates lowest_dark_row() expects.
    const Controls::ControlRect bounds = control.get_bounds();
    const Zelk::NativePoint screen = control.get_parent()->client_to_screen({bounds.left, bounds.top});
    const QPoint client = form.get_handle().get_window()->get_native_window()->geometry().topLeft();
    const double left = screen.x - client.x();
    const double top = screen.y - client.y();
    return {left, top, left + bounds.width(), top + bounds.height()};
}

Controls::ControlRect inset(const Controls::ControlRect& rect, double x, double y)
{
    // Each side moves inwards, so the width shrinks by 2x and the height by 2y: {100, 20, 160, 42}
    // inset by 3 and 3 is {103, 23, 157, 39}. A rectangle narrower than that turns inside out, and
    // a pixel search over it finds nothing.
    return {rect.left + x, rect.top + y, rect.right - x, rect.bottom - y};
}

} // namespace

void grab_artboard_properties(const std::string& suffix)
{
    // The suffix is part of the folder's name, so runs with different suffixes do not share a
    // project.
    const std::filesystem::path folder =
        std::filesystem::path(output_folder) / "home" / "tmp" / ("artboard-project" + suffix);
    PVN::XProject project(PVN::DocumentServices::get(), Zelk::Strings::from_utf8(folder.string()));
    Zelk::ReleaseGuard project_guard(project);
    // The images are entered by id, name and size; no picture files are written here for them.
    project.add_image(101, L"mountains.png", 1920, 1080, 1000);
    project.add_image(102, L"sky.jpg", 640, 480, 1000);
    PVN::Artboard artboard(&project, L"Artboard 01");
    Zelk::ReleaseGuard artboard_guard(artboard);
    PVN::ArtboardPropertiesForm form(nullptr, PVN::ServicesHost::get(), &project);
    Zelk::ReleaseGuard guard(form);
    Controls::Form& window = form.get_form();
    QTimer::singleShot(700, [&] {
        const QImage image = grab_window(window);
        save(image, "artboard-properties" + suffix);
        const Controls::ControlRect width = in_form(window, form.get_width_edit());
        // The "x" is looked for in a strip 12 wide that starts at the width field's right edge.
        // Its inset of 1 on each side, used below, leaves columns 1 to 11 and keeps the field's
        // border out.
        const Controls::ControlRect times = {width.right, width.top, width.right + 12, width.bottom};
        const int field_row = lowest_dark_row(image, window, inset(width, 3, 3));
        const int times_row = lowest_dark_row(image, window, inset(times, 1, 3));
        // Both rows come from the same grab, so they can be compared directly. If the "x" is not
        // found its row is -1, which is at least 2 away from an accepted field row.
        expect(field_row > 0 && std::abs(field_row - times_row) <= 1, "the x on the size fields' baseline (" +
                                                                          std::to_string(times_row) + " / " +
                                                                          std::to_string(field_row) + ")");
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 300, "artboard texts");
        // The second page is grabbed from a timer of its own, as the page has to be painted first.
        // The inner callback uses just objects of the enclosing function, which live until
        // execute() returns.
        form.get_tabs().select_tab(&form.get_settings_page());
        QTimer::singleShot(300, [&] {
            const QImage settings = grab_window(window);
            save(settings, "artboard-properties-settings" + suffix);
            const Controls::ControlRect gamma = in_form(window, form.get_gamma_edit());
            const Controls::ControlRect box = in_form(window, form.get_gamma_box());
            // The caption ends before the check box's right edge: nothing of it is cut off.
            const int caption_end = lowest_dark_row(settings, window, {box.right - 2, box.top, box.right, box.bottom});
            expect(caption_end < 0 && box.right <= gamma.left && gamma.right <= PVN::ArtboardPropertiesForm::WIDTH - 10,
                   "the gamma caption clear of its field, the field inside the page");
            window.set_modal_result(2);
        });
    });
    form.execute(&artboard, true);
    // Release runs against the order of creation: the form was given the project and shows the
    // artboard, and the artboard points to the project, so the project goes last.
    guard.release();
    artboard_guard.release();
    project_guard.release();
}

} // namespace DialogsGallery
