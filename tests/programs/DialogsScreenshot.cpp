// The application's dialogs on a real X server: every page of the options, the question box of kind 6, an
// alert, the notice, the colour picker (a plain colour, and an HDR colour without HSB values), the curve
// preset lists with their thumbnails and one list opened, the filter updates, the six image format options
// forms, the export dialog over a rendered example and the imported images window of a small project here; the
// settings dialogs and the image placement dialog (DialogsGalleryEditors.cpp), the small dialogs and the
// artboard properties (DialogsGallerySmall.cpp), the filter information dialogs (DialogsGalleryFilterInfo.cpp).
// Each is grabbed from the screen into "<folder>/<name>.png" for a person to look at, with a few probes (text on
// every page, the buttons of the question box, labels on their fields' baselines). Exit code 0 when the probes
// pass.
//
//   parvane_dialogs_screenshot <program folder> <output folder>
#include "support/ListFonts.h"
#include "Application/Dialogs/AlertForm.h"
#include "Controls/Widgets/Edit.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Documents/Rendering/CurvePresetsRenderer.h"
#include "Application/Dialogs/CurvePresetsViewControl.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "PVNCommon/MessageBox.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Lists/ListBox.h"
#include "PVNLib/Core/Serialization.h"
#include "Application/Dialogs/UpdateFiltersForm.h"
#include "Application/Options/OptionsForm.h"
#include "Application/Services/ServicesHost.h"
// Image files: the format options, the export dialog and the imported images window.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Dialogs/BmpOptionsForm.h"
#include "Application/Dialogs/ExportForm.h"
#include "Application/Dialogs/ExrOptionsForm.h"
#include "Application/Dialogs/ImportedImagesForm.h"
#include "Application/Dialogs/JpgOptionsForm.h"
#include "Application/Dialogs/PngOptionsForm.h"
#include "Application/Dialogs/TgaOptionsForm.h"
#include "Application/Dialogs/TifOptionsForm.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Documents/Model/ProjectImportManager.h"
#include "Application/Documents/Model/XProject.h"
#include "Controls/Lists/ListBox.h"
#include "support/ControlEvents.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Application/Startup/LocalApplication.h"
#include "PrivateHome.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Lists/ListView.h"
#include "Controls/NativeApplication.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/OwnedFont.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/TabHeader.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "PVNLib/Core/Version.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include "../support/ControlEvents.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <list>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DialogsGallery.h"

namespace DialogsGallery
{

// Set once in main, before any dialog opens. The pictures go straight into this folder, and the
// throwaway files of the run go into its "home" subfolder.
std::string output_folder;
// A failed probe only adds one here and the run goes on, so one bad dialog does not keep the later
// ones from being grabbed. main turns a count above zero into exit code 1.
int failures = 0;

// Reads the screen rather than asking the widget to paint itself: window id 0 stands for the whole
// screen, and the frame geometry cuts out the window with its title bar. Whatever covers the
// window at that moment is in the picture too, so the window must be shown and on top.
QImage grab_window(Controls::Form& form)
{
    QWidget* window = form.get_handle().get_window()->get_native_window();
    const QRect frame = window->frameGeometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

// Counts pixels whose grey value is below 110, which takes dark text but not mid grey such as 128.
// The area is in image pixels with the frame's top left corner as origin. QRect's bottom and right
// are inclusive, hence the <= in the loops: a top of 10 with a height of 30 covers rows 10 to 39.
int dark_pixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // Clamping to the image lets callers give fixed areas without knowing the window's size. An
    // area wholly outside leaves the loops empty and gives 0, which then fails the caller's probe.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return count;
}

void save(const QImage& image, const std::string& name)
{
    image.save(QString::fromStdString(output_folder + "/" + name + ".png"));
}

// Does not throw or return a result, so code after a failed probe still runs and must cope with
// the condition being false.
void expect(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "probe failed: %s\n", what.c_str());
        ++failures;
    }
}

// Call this before the dialog's modal run: the run blocks its caller, and the timer can fire only
// inside the run's event loop. The callback looks at the dialog and then ends the run with a modal
// result, which lets the blocked caller carry on.
void while_shown(Controls::Form& form, const std::function<void()>& look)
{
    // The callback is captured by copy, because the std::function built from the caller's lambda
    // is a temporary that is gone before the timer fires. The form is captured by reference and
    // has to live until then, which holds while the caller sits in the modal run. The 700 ms give
    // the window time to appear and paint.
    QTimer::singleShot(700, [&form, look] {
        look();
        form.set_modal_result(2);
    });
}

} // namespace DialogsGallery

using namespace DialogsGallery;

namespace
{

// Walks through the six pages inside one modal run. A page is selected, grabbed 300 ms later, and
// its grab selects the next page; the last grab closes the dialog. With the first delay of 700 ms
// the walk takes about 2.5 seconds.
void grab_options()
{
    PVN::OptionsForm options(nullptr, PVN::ServicesHost::get());
    // Declared after the dialog, so if an exception leaves the function the guard is destroyed
    // while the dialog still exists. The other functions keep the same order.
    Zelk::ReleaseGuard guard(options);
    const char* const names[6] = {"options-interface", "options-filter-editor", "options-rendering",
                                  "options-scripts",   "options-gamma",         "options-online"};
    // Lives until the dialog's run ends: each page's grab schedules the next.
    std::function<void(int)> page;
    // The function captures itself by reference to call itself again from the timer, so it has to
    // be a named std::function; a plain lambda could not refer to itself here.
    page = [&](int index) {
        options.get_tab_header().select_tab(options.get_pages()[static_cast<std::size_t>(index)]);
        // The index is copied, since the parameter is gone when the timer fires. The pause lets
        // the newly selected page paint before the screen is read.
        QTimer::singleShot(300, [&, index] {
            const QImage image = grab_window(options.get_form());
            save(image, names[index]);
            // Every page holds text in its upper half.
            expect(dark_pixels(image, QRect(10, 70, image.width() - 20, 150)) > 300,
                   std::string("text on ") + names[index]);
            // The 6 has to match the length of the names array and the number of pages: a larger
            // value would read past the names, a smaller one would leave pages without a picture.
            if (index + 1 < 6)
                page(index + 1);
            else
                options.get_form().set_modal_result(2);
        });
    };
    // Queued before execute, which does not return until a page callback sets the modal result.
    QTimer::singleShot(700, [&] { page(0); });
    options.execute(PVN::OptionsForm::PAGE_INTERFACE);
    guard.release();
}

void grab_question_box()
{
    PVN::MessageBoxForm box(nullptr, 6);
    Zelk::ReleaseGuard guard(box);
    while_shown(box.get_form(), [&] {
        const QImage image = grab_window(box.get_form());
        save(image, "message-box-kind-6");
        // Visibility is asked from the buttons themselves, so a missing button is reported even if
        // the picture holds enough dark pixels. The text probe below covers only rows 10 to 39.
        expect(box.get_dont_save_button()->is_visible() && box.get_cancel_button()->is_visible(),
               "the buttons of kind 6");
        expect(dark_pixels(image, QRect(10, 10, image.width() - 20, 30)) > 100, "the question's text");
    });
    box.execute(L"Save changes to Night Sky?");
    guard.release();
}

void grab_alert()
{
    PVNCommon::MessageBoxRequest request;
    request.headline = L"Parvane";
    request.message = L"Warning: all your current filters and settings will be replaced with those from the backup "
                      L"file. This action cannot be undone. After restoration is complete, Parvane will restart "
                      L"automatically.\nAre you sure you want to continue?";
    request.icon = PVNCommon::MessageBoxIcon::caution;
    // The set number picks the buttons, and default_button is an index into them, so the two have
    // to be changed together.
    request.buttons = PVNCommon::MessageBoxRequest::buttons_of_set(1);
    request.default_button = 0;
    PVN::AlertForm alert(PVN::LocalApplication::get_instance().get_environment(), nullptr, request);
    Zelk::ReleaseGuard guard(alert);
    while_shown(alert.get_form(), [&] {
        const QImage image = grab_window(alert.get_form());
        save(image, "alert");
        // The message below the title and the buttons at the bottom.
        expect(dark_pixels(image, QRect(70, 40, 340, 40)) > 200, "the alert's message");
        // The area is measured from the bottom edge, because the height depends on how the message
        // wraps. For an image 200 pixels high it covers rows 160 to 189.
        expect(dark_pixels(image, QRect(200, image.height() - 40, 230, 30)) > 40, "the alert's buttons");
    });
    alert.execute();
    guard.release();
}

void grab_notice()
{
    PVN::NotifyForm notice(nullptr, PVN::ServicesHost::get().get_help_manager());
    Zelk::ReleaseGuard guard(notice);
    // There is no probe here, only the picture, so a badly drawn notice does not change the exit
    // code.
    while_shown(notice.get_form(), [&] { save(grab_window(notice.get_form()), "notice"); });
    // The carriage returns belong to the link markup inside the text; they are not line breaks and
    // have to stay where they are for the link to be recognised.
    notice.run(L"This filter produces seamless output only when the image's proportions are those of whole "
               L"numbers. [\rlink=help]\rDiscrete filters[\r/link]\r");
    guard.release();
}

// The picker works on a swatch that the caller owns, so a form that is not shown here is made to
// hold one. Colour components may lie outside 0 to 1, as in the second call from main.
void grab_color_picker(const std::string& name, const Controls::RealColor& color)
{
    // The caller's swatch on a small form of its own.
    auto owner = std::make_unique<Controls::Form>(&PVN::LocalApplication::get_instance().get_environment(),
                                                  Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
    // Nothing here deletes the swatch; it is created with the owner form as its parent. The picker
    // is released before that form, because it was run on this swatch.
    auto* swatch = new Controls::ColorControl(owner.get(), true, true);
    swatch->set_color(color);
    PVN::ColorPickerForm picker(nullptr, true, true);
    Zelk::ReleaseGuard guard(picker);
    while_shown(picker.get_form(), [&] {
        const QImage image = grab_window(picker.get_form());
        save(image, name);
        // The labels and fields of the rows on the right.
        expect(dark_pixels(image, QRect(image.width() - 190, 100, 180, 200)) > 200, "the rows of " + name);
    });
    picker.execute(*swatch);
    guard.release();
    owner_guard.release();
}

// Three curve preset lists on a small form, each with another preset chosen, and the first list opened; the
// grab waits until the renderer has made every thumbnail.
void grab_curve_presets()
{
    PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
    PVN::CurvePresetsRenderer& renderer = application.get_curve_presets_renderer();
    auto form = std::make_unique<Controls::Form>(&application.get_environment(), Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard guard(*form);
    form->set_text(L"Curve presets");
    form->set_client_rect({0, 0, 252, 220});
    // The first string is the caption shown in the list, the second the key under which the
    // renderer's cache holds the thumbnail. all_cached looks up the second, so a key the renderer
    // does not know would use up the whole wait.
    const std::vector<std::pair<std::wstring, std::wstring>> presets = {
        {L"Linear", L"Linear"}, {L"Camouflage", L"Camouflage"}, {L"Electricity", L"Electricity"},
        {L"Ghost", L"Ghost"},   {L"Organic", L"Organic"},       {L"Ripples", L"Ripples"},
        {L"Maze", L"Maze"},     {L"Flowers", L"Flowers"}};
    // Indexes into the presets above: Ripples, Camouflage and Flowers. Reordering the presets
    // changes what is shown, and each value has to stay below 8.
    const int selected[3] = {5, 1, 7};
    std::vector<PVN::CurvePresetsViewControl*> views;
    for (int row = 0; row < 3; ++row)
    {
        // The rows start at 16, 50 and 84. Each is 22 high, so the last ends at 106 and leaves the
        // lower half of the form's 220 empty.
        const double top = 16 + row * 34;
        auto* view = new PVN::CurvePresetsViewControl(form.get(), &renderer);
        view->set_bounds({16, top, 236, top + 22});
        for (const auto& [caption, key] : presets)
            view->add_preset(caption, key);
        view->set_selected_index(selected[row]);
        views.push_back(view);
    }
    const auto all_cached = [&] {
        for (const auto& entry : presets)
            if (!renderer.get_cache().has_bitmap(entry.second))
                return false;
        return true;
    };
    std::function<void(int)> look;
    // Polls for the thumbnails: 50 tries at 200 ms wait about 10 seconds at the most. When they
    // run out the pictures are still taken, and the probe below records the failure.
    look = [&](int tries) {
        if (!all_cached() && tries > 0)
        {
            // Polling by timer hands control back to the modal event loop between tries; a loop
            // waiting here would block it and keep the window from being repainted.
            QTimer::singleShot(200, [&, tries] { look(tries - 1); });
            return;
        }
        expect(all_cached(), "every curve preset thumbnail rendered");
        save(grab_window(*form), "curve-presets");
        // Takes the last of the three views and relies on its native view being a QComboBox, since
        // the cast gives null for another widget type. Its popup is opened directly, without a
        // simulated click.
        auto* box = qobject_cast<QComboBox*>(views[2]->get_handle().get_view()->get_native_view());
        box->showPopup();
        QTimer::singleShot(400, [&, box] {
            QWidget* window = form->get_handle().get_window()->get_native_window();
            // The popup is a top-level window of its own and may reach beyond the form, so
            // grab_window would cut it off. The union of the two frames holds both.
            const QRect area = window->frameGeometry().united(box->view()->window()->frameGeometry());
            const QImage image = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                     .toImage();
            save(image, "curve-presets-open");
            // The popup is closed before the form's run ends, so that it does not outlive the
            // modal state it was opened in.
            box->hidePopup();
            form->set_modal_result(2);
        });
    };
    QTimer::singleShot(700, [&] { look(50); });
    form->show_modal(Controls::SHOW_NORMAL);
    // Runs after the modal loop has ended but before the form is released, while the view pointers
    // are still valid.
    for (PVN::CurvePresetsViewControl* view : views)
        expect(view->has_item_image(static_cast<std::uint32_t>(view->get_selected_index())),
               "the chosen preset's picture");
    guard.release();
}

// Five updates as the library would list them: three with their small previews, one that needs a newer
// program, one already seen.
class DemoUpdates : public PVN::UpdatesSource
{
public:
    // Builds the whole list up front, so the window can be filled without a connection. A hue of
    // -1 means no preview; the values from 0 up select the pattern and colours drawn below.
    DemoUpdates()
    {
        const struct
        {
            std::int32_t family, state;
            const wchar_t* name;
            const wchar_t* author;
            int hue;
        } rows[] = {{512, 3, L"Rusty Metal Plates", L"Ivan Kuckir", 0},
                    {498, 3, L"Northern Lights Over Frozen Lake", L"Mara Lindqvist", 1},
                    {477, 4, L"Neon Grid", L"Sam Ortega", -1},
                    {450, 3, L"Cracked Earth", L"Ivan Kuckir", 2},
                    {431, 1, L"Soft Watercolor Paper", L"Anna Berg", -1}};
        for (const auto& row : rows)
        {
            Update update;
            update.family_id = row.family;
            update.state = row.state;
            update.version = 2;
            update.name = row.name;
            update.author = row.author;
            if (row.hue >= 0)
            {
                auto& picture = m_pictures.emplace_back(48, 48);
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 48; ++x)
                    {
                        // The wave runs from 0 to 1, and the hue tilts the stripes: hue 0 gives x
                        // + y, hue 2 gives x + 3y. The channel formulas stay within a byte; for
                        // hue 1 the first channel runs from 120 to 250, with 185 at the top left
                        // corner, where the wave is 0.5.
                        const double wave = 0.5 + 0.5 * std::sin((x + y * (row.hue + 1)) * 0.25);
                        auto& pixel = picture.get_row(y)[x];
                        pixel.channels[0] = static_cast<std::uint8_t>(row.hue == 1 ? 120 + 130 * wave : 40 + 60 * wave);
                        pixel.channels[1] = static_cast<std::uint8_t>(row.hue == 1 ? 90 + 120 * wave : 60 + 70 * wave);
                        pixel.channels[2] = static_cast<std::uint8_t>(row.hue == 1 ? 30 + 40 * wave : 120 + 120 * wave);
                    }
                // Points into m_pictures, and the pointer is copied along with the update into
                // m_updates.
                update.small_preview = &picture;
            }
            // Only this update carries its details. It is the row at index 1, which
            // grab_filter_updates selects first, so the first picture has a description and notes
            // to show.
            if (row.family == 498)
            {
                update.has_info = true;
                update.description = L"Green and violet curtains of light above a lake that freezes as they move.";
                update.update_notes = L"Smoother curtains; the lake's ice now follows the light's colour.";
            }
            m_updates.push_back(update);
        }
    }

    // The empty overrides accept the window's calls and do nothing. What the window shows
    // therefore comes from the prepared list alone, and no request is left waiting for an answer.
    void abort() override {}
    void reset_update_queue() override {}
    void count_library_window() override {}
    void set_handler(Handler) override {}
    // Reports a connection at once, and fetch_updates reports success, so the window goes on to
    // get_updates without a network.
    std::int32_t connect(Controls::Control*) override { return CONNECTED; }
    bool fetch_updates(Controls::Control*) override { return true; }
    // The pointers lead into m_updates and stay valid as long as this object does. The list is not
    // changed after construction.
    std::vector<const Update*> get_updates() override
    {
        std::vector<const Update*> list;
        for (const Update& update : m_updates)
            list.push_back(&update);
        return list;
    }
    void drop_requests() override {}
    bool is_viewed(const Update& update) const override { return update.family_id == 450; }
    void set_viewed(const Update&) override {}
    bool local_family_has_presets(std::int32_t) const override { return true; }
    void request_info(const Update&, std::int32_t) override {}
    void request_small_preview(const Update&, std::int32_t) override {}
    void queue_download(const Update&) override {}
    void download_queued(Controls::Control*) override {}
    void start_program_update() override {}
    // The requested size is ignored; only the choice between bold and regular counts.
    Zelk::NativeFont& get_list_font(bool bold, double) override { return list_fonts.get(bold); }
    ParvaneTest::ListFonts list_fonts;

private:
    // Lists rather than vectors: adding to a std::list does not move its elements, so the
    // small_preview pointers taken while later pictures are added stay valid.
    std::list<Zelk::Graphics::BitmapBGR_U8> m_pictures;
    std::list<Update> m_updates;
};

// The filter updates window with one update selected, then with two of which one needs a newer program.
void grab_filter_updates()
{
    // Declared before the form, so it is destroyed after it; the form is built on this source and
    // draws previews that the source owns.
    DemoUpdates source;
    PVN::UpdateFiltersForm form(nullptr, PVN::ServicesHost::get(), source);
    Zelk::ReleaseGuard guard(form);
    QTimer::singleShot(700, [&] {
        form.get_list().model().set_selected_index(1);
        QTimer::singleShot(300, [&] {
            const QImage image = grab_window(form.get_form());
            save(image, "filter-updates");
            expect(dark_pixels(image, QRect(70, 40, 120, 300)) > 200, "the names in the updates list");
            // Index 2 is Neon Grid, the row with state 4, and the warning probed below depends on
            // it. Changing the order of the demo rows means changing this index as well.
            form.get_list().model().set_selected_indices({2});
            form.get_list().invalidate();
            QTimer::singleShot(300, [&] {
                const QImage several = grab_window(form.get_form());
                save(several, "filter-updates-several");
                expect(form.get_warning_label().is_visible(), "the newer-program warning");
                form.get_form().set_modal_result(2);
            });
        });
    });
    std::uint32_t count = 0;
    form.run(count);
    guard.release();
}

// ---- Image files: the six format options forms, the export dialog and the imported images window ----

template <class Form, class Options>
void grab_format_form(const std::string& name, Options& options, bool (Form::*run)())
{
    // Form is named by the caller and Options is deduced from the argument. The run is passed as a
    // member pointer because some of these dialogs call it execute and others run; both take no
    // arguments and return bool.
    Form form(nullptr, options);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, name);
        // The top 30 rows are left out, so the title bar's text cannot satisfy the probe for an
        // empty form.
        expect(dark_pixels(image, QRect(0, 30, image.width(), image.height() - 30)) > 150, name + " texts");
    });
    (form.*run)();
    guard.release();
}

void grab_format_options(PVN::LocalApplication& application)
{
    // A reference to the application's own options, so the dialogs are opened on the values held
    // there and not on a local set.
    PVNCommon::FileFormatOptions& options = application.get_file_format_options();
    grab_format_form<PVN::BmpOptionsForm>("options-bmp", options.get_bmp_options(), &PVN::BmpOptionsForm::execute);
    grab_format_form<PVN::ExrOptionsForm>("options-exr", options.get_exr_options(), &PVN::ExrOptionsForm::execute);
    grab_format_form<PVN::JpgOptionsForm>("options-jpg", options.get_jpeg_options(), &PVN::JpgOptionsForm::execute);
    grab_format_form<PVN::PngOptionsForm>("options-png", options.get_png_options(), &PVN::PngOptionsForm::run);
    grab_format_form<PVN::TgaOptionsForm>("options-tga", options.get_tga_options(), &PVN::TgaOptionsForm::run);
    grab_format_form<PVN::TifOptionsForm>("options-tif", options.get_tiff_options(), &PVN::TifOptionsForm::run);
}

// The export dialog over the main window, whose tab renders an example filter.
void grab_export(PVN::LocalApplication& application, const std::wstring& examples)
{
    PVN::FilterBrowserForm window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard window_guard(window);
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    // Without the filter there is nothing to export, so the failure is counted and the window
    // released before leaving. The remaining dialogs are still grabbed.
    if (filter.load(examples + L"/filters/LitSurface.pvxml", version) != PVNLib::FILTER_READ_OK)
    {
        expect(false, "the example filter loads");
        window_guard.release();
        return;
    }
    filter.set_offline_id(L"LitSurfaceScreenshot");
    // The window receives a pointer to a local that is destroyed before the window is. The window
    // is therefore released at the end of this function, while the filter still exists.
    window.select_filter(&filter);
    // No modal loop runs yet, so Qt's events and the application's environment are both driven by
    // hand. The limit of 600 passes keeps a render that does not complete from hanging the
    // program; the dialog is then opened over whatever has been drawn.
    for (int pass = 0; pass < 600 && !window.is_preview_complete(); ++pass)
    {
        QCoreApplication::processEvents();
        ParvaneTest::run_environment(application.get_environment(), 0.05, true);
    }
    PVN::ExportManager manager(PVN::DocumentServices::get());
    {
        // The inner scope destroys the form before the manager it works with is released.
        PVN::ExportForm form(&window.get_form(), manager, window.get_documents_view(), window.services(),
                             window.get_active_document());
        Zelk::ReleaseGuard guard(form);
        while_shown(form.get_form(), [&] {
            const QImage image = grab_window(form.get_form());
            save(image, "export");
            expect(form.get_rows().size() >= 2, "the export rows");
        });
        form.run();
        guard.release();
    }
    manager.release();
    window_guard.release();
}

// The sines and cosines are scaled to 0 to 1, so each colour fits a byte, and the seed shifts them
// to make the pictures differ. With seed 1 the top left pixel is 234, 0, 74, and green grows
// towards the bottom. Width and height must be above zero.
void write_demo_picture(const std::filesystem::path& path, int width, int height, int seed)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint8_t* pixel = bitmap.get_row_data(y) + x * 4;
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            pixel[0] = static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::sin(6 * u + seed)));
            pixel[1] = static_cast<std::uint8_t>(255 * v);
            pixel[2] = static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::cos(4 * v + 2 * seed)));
            pixel[3] = 255;
        }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_fast);
    // Closed explicitly, so the file is complete before the importer opens the same path.
    closer.close();
}

// The imported images window of a project that holds three pictures, one of them the background of an artboard.
void grab_imported_images(PVN::LocalApplication& application)
{
    // Below the private home, which main deletes at the end; only the grabbed picture of the
    // window stays.
    const std::filesystem::path folder = std::filesystem::path(output_folder) / "home" / "pictures";
    std::filesystem::create_directories(folder);
    std::vector<std::wstring> paths;
    const std::pair<const char*, std::pair<int, int>> pictures[] = {
        {"Brick wall.png", {640, 480}}, {"Sky.png", {1024, 256}}, {"Portrait.png", {300, 600}}};
    int seed = 0;
    for (const auto& [name, size] : pictures)
    {
        write_demo_picture(folder / name, size.first, size.second, ++seed);
        paths.push_back((folder / name).wstring());
    }
    PVN::XProject project(PVN::DocumentServices::get(),
                          (std::filesystem::path(output_folder) / "home" / "project").wstring());
    Zelk::ReleaseGuard project_guard(project);
    {
        PVN::ProjectImportManager importer(&project, &PVN::FileProcessingForm::make_window);
        Zelk::ReleaseGuard importer_guard(importer);
        importer.import_images(paths, nullptr);
        // Waits for both: the importer has to stop running and the project has to hold the three
        // images. The pass limit ends the wait if an import fails.
        for (int pass = 0; pass < 600 && (importer.is_running() || project.get_image_count() < 3); ++pass)
            ParvaneTest::run_environment(application.get_environment(), 0.05, true);
        importer_guard.release();
    }
    // Loaded before the window opens, so its list has the pictures to draw when it is grabbed.
    for (const auto& image : project.get_images())
        image->load_thumbnail();
    // After a failed import there may be no image 0 to fetch. The window is then still shown and
    // its text probe reports the problem.
    if (project.get_image_count() > 0)
    {
        auto artboard = std::make_unique<PVN::Artboard>(&project, L"Facade");
        artboard->set_image(project.get_image_at(0).get_image_id());
        // The project takes ownership and the local pointer is null from here on, which is why the
        // image is set first.
        project.add_artboard(std::move(artboard));
    }
    PVN::ImportedImagesForm form(nullptr, PVN::ServicesHost::get(), &project);
    Zelk::ReleaseGuard guard(form);
    QTimer::singleShot(700, [&] {
        // Marks one entry through the model, then updates the form and redraws the list by hand;
        // the grab follows 300 ms later, once that has been painted.
        form.get_list_box().model().set_marked_indices({1});
        form.update_state();
        form.get_list_box().invalidate();
        QTimer::singleShot(300, [&] {
            const QImage image = grab_window(form.get_form());
            save(image, "imported-images");
            expect(dark_pixels(image, QRect(80, 60, 400, 200)) > 300, "the imported images' names");
            form.get_form().set_modal_result(2);
        });
    });
    form.execute();
    guard.release();
    project_guard.release();
}

// ---- end of the image files block ----

} // namespace

int main(int argc, char** argv)
{
    // A third argument "settings" grabs only the settings dialogs (the run at scale 2); "input-editor" runs the
    // input editor for a session; "--session" runs the small dialogs for theirs.
    const bool session = argc == 4 && std::string(argv[3]) == "--session";
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "Usage: %s program-folder output-folder [settings|input-editor|--session]\n", argv[0]);
        return 2;
    }
    output_folder = argv[2];
    std::filesystem::create_directories(output_folder);
    if (argc == 4 && std::string(argv[3]) == "input-editor")
    {
        // Under a session: its HOME and XDG folders stay.
        setenv("PARVANE_PREFIX", argv[1], 1);
        Controls::NativeApplication native("parvane", L"Parvane", "parvane");
        // Stays 1 when an exception cuts the session short, so the caller sees a failure.
        int code = 1;
        try
        {
            PVN::LocalApplication application(PVN::LocalApplication::Interface::none);
            Zelk::ReleaseGuard guard(application);
            code = run_input_editor_session();
            guard.release();
        }
        catch (const Zelk::Exception& error)
        {
            std::fprintf(stderr, "%ls\n", error.get_message().c_str());
        }
        return code;
    }
    // The home and the environment variables have to be in place before the application objects
    // are built, since those read them as they start.
    const std::filesystem::path home = ParvaneTest::use_private_home(output_folder);
    setenv("PARVANE_PREFIX", argv[1], 1);
    // Qt picks its platform plugin when its application object is created, so this has to come
    // before NativeApplication. It forces X11 even in a Wayland session, where reading the screen
    // this way does not work.
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    Controls::NativeApplication native("parvane", L"Parvane", "parvane");
    try
    {
        PVN::LocalApplication application(PVN::LocalApplication::Interface::none);
        Zelk::ReleaseGuard guard(application);
        const bool settings_only = argc == 4 && std::string(argv[3]) == "settings";
        if (settings_only)
        {
            const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
            // The suffix keeps the pictures of a scale 2 run from replacing those of a normal run
            // in the same folder.
            grab_settings_dialogs(scale >= 2 ? "@2x" : "");
            guard.release();
            std::filesystem::remove_all(home);
            return failures == 0 ? 0 : 1;
        }
        if (session)
        {
            run_small_dialogs_session();
            guard.release();
            std::filesystem::remove_all(home);
            return 0;
        }
        // Each call runs its dialog to the end before the next one starts, so two dialogs do not
        // cover each other on the screen.
        grab_options();
        grab_question_box();
        grab_alert();
        grab_notice();
        grab_color_picker("color-picker", {0.85, 0.45, 0.2, 1.0});
        grab_color_picker("color-picker-hdr-mixed-signs", {2.0, -0.5, 0.3, 1.0});
        grab_curve_presets();
        grab_filter_updates();
        grab_settings_dialogs("");
        grab_format_options(application);
        grab_imported_images(application);
        grab_export(application, PARVANE_DIALOGS_EXAMPLES);
        grab_small_dialogs();
        grab_image_placement();
        grab_filter_info_forms();
        guard.release();
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%ls\n", error.get_message().c_str());
        // An exception skips the dialogs that were still to come, so it counts as a failure even
        // if the probes so far have passed.
        ++failures;
    }
    std::filesystem::remove_all(home);
    return failures == 0 ? 0 : 1;
}
