// The application's dialogs on a real X server: every page of the options, the question box of kind 6, an
// alert, the notice, the colour picker (a plain colour, and an HDR colour without HSB values), the curve
// preset lists with their thumbnails and one list opened, the six image format options forms, the export dialog
// over a rendered example, the imported images window of a small project and the image placement dialog over a
// rendered map, each grabbed from the screen into "<folder>/<name>.png" for a person to look at, with a few
// probes (text on every page, the buttons of the question box). Exit code 0 when the probes pass.
//
//   parvane_dialogs_screenshot <program folder> <output folder>
#include "Application/Dialogs/AlertForm.h"
// Small dialogs: About, update check question, blank image, controls order, occlusion, inspector, import.
#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/BalloonPermissionForm.h"
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Dialogs/ControlsOrderForm.h"
#include "Application/Dialogs/HDRIImportForm.h"
#include "Application/Dialogs/NewImageForm.h"
#include "Application/Dialogs/OcclusionAdjustmentsForm.h"
#include "Application/Dialogs/RenameTabsForm.h"
#include "Controls/Widgets/Edit.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Dialogs/CurvePresetsRenderer.h"
#include "Application/Dialogs/CurvePresetsViewControl.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "PVNCommon/MessageBox.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Dialogs/OcclusionSettingsForm.h"
#include "Application/Dialogs/GroupSettingsForm.h"
#include "Application/Editors/AddInputForm.h"
#include "Application/Editors/InputEditorForm.h"
#include "Application/Editors/InputErrorSign.h"
#include "Application/Editors/InputsOrderForm.h"
#include "Application/Editors/InputsValidatorBalloon.h"
#include "Application/Editors/InputsValidatorBalloonControl.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Lists/ListBox.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "Application/Dialogs/InputCacheSettingsForm.h"
#include "Application/Dialogs/OverridesForm.h"
#include "Application/Dialogs/ScriptSettingsForm.h"
#include "PVNLib/Graph/ScriptSettings.h"
#include "Application/Dialogs/UpdateFiltersForm.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Options/OptionsForm.h"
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

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/InfoTextLabel.h"
#include "Controls/Widgets/LinkWithDescriptionControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Lists/ListView.h"
#include "Controls/NativeApplication.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/MapControlComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "PVNLib/Core/Version.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include "../support/ControlEvents.h"
#include "Application/Panels/FilterEditRequestForm.h"
#include "Application/Panels/FilterInfoForm.h"
#include "Application/Panels/FilterPresetNotesForm.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"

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

namespace
{

std::string output_folder;
int failures = 0;

// The window as the screen shows it, with its frame.
QImage grab_window(Controls::Form& form)
{
    QWidget* window = form.get_handle().get_window()->get_native_window();
    const QRect frame = window->frameGeometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

int dark_pixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return count;
}

void save(const QImage& image, const std::string& name)
{
    image.save(QString::fromStdString(output_folder + "/" + name + ".png"));
}

void expect(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "probe failed: %s\n", what.c_str());
        ++failures;
    }
}

// Runs the form modally, calls the look once it is on screen, then ends the run.
void while_shown(Controls::Form& form, const std::function<void()>& look)
{
    QTimer::singleShot(700, [&form, look] {
        look();
        form.set_modal_result(2);
    });
}

void grab_options()
{
    PVN::OptionsForm options(nullptr);
    Zelk::ReleaseGuard guard(options);
    const char* const names[6] = {"options-interface", "options-filter-editor", "options-rendering",
                                  "options-scripts",   "options-gamma",         "options-online"};
    // Lives until the dialog's run ends: each page's grab schedules the next.
    std::function<void(int)> page;
    page = [&](int index) {
            options.get_tab_header().select_tab(options.get_pages()[static_cast<std::size_t>(index)]);
            QTimer::singleShot(300, [&, index] {
                const QImage image = grab_window(options.get_form());
                save(image, names[index]);
                // Every page holds text in its upper half.
                expect(dark_pixels(image, QRect(10, 70, image.width() - 20, 150)) > 300,
                       std::string("text on ") + names[index]);
                if (index + 1 < 6)
                    page(index + 1);
                else
                    options.get_form().set_modal_result(2);
            });
    };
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
    request.buttons = PVNCommon::MessageBoxRequest::buttons_of_set(1);
    request.default_button = 0;
    PVN::AlertForm alert(PVN::LocalApplication::get_instance().get_environment(), nullptr, request);
    Zelk::ReleaseGuard guard(alert);
    while_shown(alert.get_form(), [&] {
        const QImage image = grab_window(alert.get_form());
        save(image, "alert");
        // The message below the title and the buttons at the bottom.
        expect(dark_pixels(image, QRect(70, 40, 340, 40)) > 200, "the alert's message");
        expect(dark_pixels(image, QRect(200, image.height() - 40, 230, 30)) > 40, "the alert's buttons");
    });
    alert.execute();
    guard.release();
}

void grab_notice()
{
    PVN::NotifyForm notice(nullptr);
    Zelk::ReleaseGuard guard(notice);
    while_shown(notice.get_form(), [&] { save(grab_window(notice.get_form()), "notice"); });
    notice.run(L"This filter produces seamless output only when the image's proportions are those of whole "
               L"numbers. [\rlink=help]\rDiscrete filters[\r/link]\r");
    guard.release();
}

void grab_color_picker(const std::string& name, const Controls::RealColor& color)
{
    // The caller's swatch on a small form of its own.
    auto owner = std::make_unique<Controls::Form>(&PVN::LocalApplication::get_instance().get_environment(),
                                                  Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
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
    const std::vector<std::pair<std::wstring, std::wstring>> presets = {
        {L"Linear", L"Linear"}, {L"Camouflage", L"Camouflage"}, {L"Electricity", L"Electricity"},
        {L"Ghost", L"Ghost"},   {L"Organic", L"Organic"},       {L"Ripples", L"Ripples"},
        {L"Maze", L"Maze"},     {L"Flowers", L"Flowers"}};
    const int selected[3] = {5, 1, 7};
    std::vector<PVN::CurvePresetsViewControl*> views;
    for (int row = 0; row < 3; ++row)
    {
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
    look = [&](int tries) {
        if (!all_cached() && tries > 0)
        {
            QTimer::singleShot(200, [&, tries] { look(tries - 1); });
            return;
        }
        expect(all_cached(), "every curve preset thumbnail rendered");
        save(grab_window(*form), "curve-presets");
        auto* box = qobject_cast<QComboBox*>(views[2]->get_handle().get_view()->get_native_view());
        box->showPopup();
        QTimer::singleShot(400, [&, box] {
            QWidget* window = form->get_handle().get_window()->get_native_window();
            const QRect area = window->frameGeometry().united(box->view()->window()->frameGeometry());
            const QImage image =
                QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            save(image, "curve-presets-open");
            box->hidePopup();
            form->set_modal_result(2);
        });
    };
    QTimer::singleShot(700, [&] { look(50); });
    form->show_modal(Controls::SHOW_NORMAL);
    for (PVN::CurvePresetsViewControl* view : views)
        expect(view->has_item_image(static_cast<std::uint32_t>(view->get_selected_index())), "the chosen preset's picture");
    guard.release();
}

// Five updates as the library would list them: three with their small previews, one that needs a newer
// program, one already seen.
class DemoUpdates : public PVN::UpdatesSource
{
public:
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
                        const double wave = 0.5 + 0.5 * std::sin((x + y * (row.hue + 1)) * 0.25);
                        auto& pixel = picture.get_row(y)[x];
                        pixel.channels[0] = static_cast<std::uint8_t>(row.hue == 1 ? 120 + 130 * wave : 40 + 60 * wave);
                        pixel.channels[1] = static_cast<std::uint8_t>(row.hue == 1 ? 90 + 120 * wave : 60 + 70 * wave);
                        pixel.channels[2] = static_cast<std::uint8_t>(row.hue == 1 ? 30 + 40 * wave : 120 + 120 * wave);
                    }
                update.small_preview = &picture;
            }
            if (row.family == 498)
            {
                update.has_info = true;
                update.description = L"Green and violet curtains of light above a lake that freezes as they move.";
                update.update_notes = L"Smoother curtains; the lake's ice now follows the light's colour.";
            }
            m_updates.push_back(update);
        }
    }

    void abort() override {}
    void reset_update_queue() override {}
    void count_library_window() override {}
    void set_handler(Handler) override {}
    std::int32_t connect(Controls::Control*) override { return CONNECTED; }
    bool fetch_updates(Controls::Control*) override { return true; }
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

private:
    std::list<Zelk::Graphics::BitmapBGR_U8> m_pictures;
    std::list<Update> m_updates;
};

// The filter updates window with one update selected, then with two of which one needs a newer program.
void grab_filter_updates()
{
    DemoUpdates source;
    PVN::UpdateFiltersForm form(nullptr, source);
    Zelk::ReleaseGuard guard(form);
    QTimer::singleShot(700, [&] {
        form.get_list().model().set_selected_index(1);
        QTimer::singleShot(300, [&] {
            const QImage image = grab_window(form.get_form());
            save(image, "filter-updates");
            expect(dark_pixels(image, QRect(70, 40, 120, 300)) > 200, "the names in the updates list");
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

// ---- The settings dialogs of the editor and the lighting panel ----

// The lowest row of dark pixels in the area given in the form's client coordinates, in those coordinates
// (scaled back); -1 without one.
int lowest_dark_row(const QImage& image, Controls::Form& form, const Controls::ControlRect& area)
{
    QWidget* window = form.get_handle().get_window()->get_native_window();
    const double scale = window->devicePixelRatioF();
    const QPoint client = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const int left = static_cast<int>((client.x() + area.left) * scale);
    const int right = static_cast<int>((client.x() + area.right) * scale);
    const int top = static_cast<int>((client.y() + area.top) * scale);
    const int bottom = static_cast<int>((client.y() + area.bottom) * scale);
    for (int y = std::min(bottom, image.height() - 1); y >= std::max(0, top); --y)
        for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                return static_cast<int>(std::lround(y / scale)) - client.y();
    return -1;
}

Controls::ControlRect edit_text_of(const Controls::ValueControl& control)
{
    const Controls::ControlRect outer = control.get_bounds();
    const Controls::ControlRect edit = control.get_edit()->get_bounds();
    return {outer.left + edit.left + 3, outer.top + edit.top + 3, outer.left + edit.left + 20,
            outer.top + edit.bottom - 3};
}

void grab_occlusion_settings(const std::string& suffix)
{
    PVN::OcclusionSettingsForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "occlusion-settings" + suffix);
        Controls::Form& window = form.get_form();
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 400, "the occlusion rows");
        // "Trace Distance" has no descender: its lowest dark row is its baseline.
        for (Controls::ValueControl* control : {&form.get_trace_distance()})
        {
            // The row's label is the control's left neighbour in the label column.
            const Controls::ControlRect bounds = control->get_bounds();
            const int label_row = lowest_dark_row(image, window, {10, bounds.top - 4, 118, bounds.bottom + 4});
            const int field_row = lowest_dark_row(image, window, edit_text_of(*control));
            expect(label_row > 0 && std::abs(label_row - field_row) <= 1,
                   "occlusion label on its field's baseline (" + std::to_string(label_row) + " / " +
                       std::to_string(field_row) + ")");
        }
        expect(form.get_ray_directions().get_bounds().left == form.get_direct_samples().get_bounds().left,
               "one column edge");
        // Nothing of the last row reaches the separator above the buttons.
        expect(form.get_ro_quality().get_bounds().bottom < PVN::OcclusionSettingsForm::HEIGHT - 46,
               "the rows above the separator");
    });
    PVNLib::OcclusionSettings current = PVN::OcclusionPresets::get_preset(2);
    form.execute(current, PVN::OcclusionPresets::get_preset(3), 0);
    guard.release();
}

void grab_overrides(const std::string& suffix)
{
    PVN::OverridesForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "overrides" + suffix);
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 600, "the overrides' rows");
        expect(form.get_size_combo().get_bounds().left == form.get_seamless_combo().get_bounds().left,
               "one column edge of the overrides");
    });
    PVNLib::SettingsOverrides record{0, 1, 2, 2};
    form.execute(record);
    guard.release();
}

void grab_script_settings(const std::string& suffix)
{
    PVNLib::ScriptSettings settings(PVNLib::ScriptSettings::KIND_CURVE);
    PVN::ScriptSettingsForm form(nullptr, settings);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "script-settings" + suffix);
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 600, "the script settings' boxes");
    });
    form.execute();
    guard.release();
}

void grab_input_cache_settings(const std::string& suffix)
{
    PVN::InputCacheSettingsForm form(nullptr, PVNLib::InputCacheSettingsProrperty(L"Source", {false, 3, 0.4, 0.5}));
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "input-cache-settings" + suffix);
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 400, "the input cache rows");
    });
    form.execute();
    guard.release();
}

void grab_group_settings(const std::string& suffix)
{
    PVN::GroupSettingsForm form(nullptr, 1);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] { save(grab_window(form.get_form()), "group-creation-options" + suffix); });
    form.execute();
    guard.release();
}

void grab_inputs_order(const std::string& suffix)
{
    PVNLib::ComponentInterfaceDescription inputs;
    inputs.add_connection_point(L"ROUGHNESS", L"Roughness", 5, 0);
    inputs.add_connection_point(L"BASE", L"Base Colour", 3, 0);
    inputs.add_connection_point(L"SCALE", L"Scale", 4, 0).set_double_range(0.0, 1.0);
    inputs.add_connection_point(L"HEIGHT", L"Height", 4, 0x10);
    inputs.add_connection_point(L"TURNS", L"Turns", 2, 0);
    const PVNLib::CustomClassDefinition definition(L"Stone", L"MapGroup",
                                                   PVNLib::ClassInfo(L"Stone", L"Stone", L"Groups", 0, true, 0),
                                                   inputs, Zelk::LocalizedString(L"Stone"));
    PVN::InputsOrderForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "order-of-inputs" + suffix);
        // Three group captions and five rows in the list on the left.
        expect(dark_pixels(image, QRect(0, 0, image.width() / 2, image.height() * 3 / 4)) > 300, "the inputs' rows");
        expect(form.get_list().get_item_count() == 5, "five inputs listed");
    });
    form.execute(definition);
    guard.release();
}

void grab_add_input(const std::string& suffix)
{
    PVN::InputsStorage inputs;
    PVN::AddInputForm form(nullptr, inputs);
    Zelk::ReleaseGuard guard(form);
    form.get_name_edit().set_text(L"Roughness");
    form.get_type_list().set_selected_index(2);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "add-new-input" + suffix);
        expect(dark_pixels(image, QRect(0, image.height() / 4, image.width(), image.height() / 2)) > 300,
               "the input types");
    });
    PVNLib::ConnectionPointDescriptor descriptor(L"", L"", 2, 0, 0, 0);
    form.execute(descriptor);
    guard.release();
}

// The balloon under a field of a small form: its beak on the field, the keyboard left in the field.
void grab_validator_balloon(const std::string& suffix)
{
    auto owner = std::make_unique<Controls::Form>(&PVN::LocalApplication::get_instance().get_environment(),
                                                  Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
    owner->set_text(L"Input Editor");
    owner->set_client_rect({200, 200, 560, 330});
    auto* field = new Controls::Edit(owner.get());
    field->set_bounds({120, 20, 300, 42});
    field->set_text(L"3 Dots");
    field->set_visible(true);
    PVN::InputsValidatorBalloon balloon(owner.get());
    Zelk::ReleaseGuard balloon_guard(balloon);
    QTimer::singleShot(500, [&] {
        field->set_focus();
        const Controls::ControlRect bounds = field->get_bounds();
        const Zelk::NativePoint anchor = field->client_to_screen({0, std::floor(bounds.height() / 3) * 2});
        balloon.show(anchor, std::wstring(L"- Must not begin with a digit, hyphen or underscore.") +
                                 Controls::ScriptBasedControl::get_format(0) +
                                 L"- Only letters, digits, underscores, spaces and hyphens are allowed.");
        QTimer::singleShot(700, [&, anchor, bounds] {
            QWidget* window = owner->get_handle().get_window()->get_native_window();
            QWidget* tip = balloon.get_form().get_handle().get_window()->get_native_window();
            const QRect area = window->frameGeometry().united(tip->frameGeometry());
            const QImage image = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                     .toImage();
            save(image, "validator-balloon" + suffix);
            expect(field->is_focused(), "the field keeps the keyboard while the balloon shows");
            // The beak's tip lies inside the field, below its top edge.
            const Zelk::NativePoint top_left = balloon.get_form().client_to_screen({0, 0});
            const Zelk::NativePoint field_top = field->client_to_screen({0, 0});
            expect(std::abs(top_left.x + PVN::InputsValidatorBalloonControl::BEAK_X - anchor.x) <= 1 &&
                       std::abs(top_left.y - anchor.y) <= 1 &&
                       anchor.y > field_top.y && anchor.y < field_top.y + bounds.height(),
                   "the balloon's beak on its field (" + std::to_string(top_left.x) + "," +
                       std::to_string(top_left.y) + " / " + std::to_string(anchor.x) + "," + std::to_string(anchor.y) +
                       " / " + std::to_string(field_top.y) + ")");
            balloon.hide();
            owner->set_modal_result(2);
        });
    });
    owner->show_modal(Controls::SHOW_NORMAL);
    balloon_guard.release();
    owner_guard.release();
}

// The input editor with a script's inputs, one of them renamed against the rules, its balloon shown.
void grab_input_editor(const std::string& suffix)
{
    PVNLib::ComponentInterfaceDescription inputs;
    inputs.add_connection_point(L"BASE", L"Base Colour", 3, 0x8);
    inputs.add_connection_point(L"HEIGHT", L"Height", 4, 0x10);
    inputs.add_connection_point(L"COUNT", L"Count", 1, 0).set_unsigned_range(1, 10);
    inputs.add_connection_point(L"TURNS", L"Turns", 2, 0);
    inputs.add_connection_point(L"PROFILE", L"Profile", 5, 0);
    const PVNLib::CustomClassDefinition definition(L"ScriptMap_1", L"ScriptMap",
                                                   PVNLib::ClassInfo(L"ScriptMap_1", L"Script", L"Scripts", 0, true, 0),
                                                   inputs, Zelk::LocalizedString(L"Script"));
    PVN::InputEditorForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    QTimer::singleShot(700, [&] {
        form.get_list().set_selected_index(2);
        form.get_field(PVN::InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"3 Counts");
        form.end_display_name_editing();
        QTimer::singleShot(500, [&] {
            QWidget* window = form.get_form().get_handle().get_window()->get_native_window();
            QWidget* tip = form.get_balloon().get_form().get_handle().get_window()->get_native_window();
            const QRect area = window->frameGeometry().united(tip->frameGeometry());
            const QImage image = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                     .toImage();
            save(image, "input-editor" + suffix);
            expect(form.get_balloon().is_visible(), "the input editor's balloon");
            expect(form.get_sign(PVN::InputEditorForm::FIELD_DISPLAY_NAME).is_visible(), "the display name's sign");
            form.get_balloon().hide();
            form.get_form().set_modal_result(2);
        });
    });
    // Closing asks whether to drop the rename; the scripted answer is the default, Yes.
    auto presenter = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Yes"});
    PVNCommon::set_message_box_presenter(std::move(presenter));
    form.execute(definition);
    PVNCommon::set_message_box_presenter(nullptr);
    guard.release();
}

// The notice strip and the link hint of the document area on a form of their own.
void grab_document_area_hints(const std::string& suffix)
{
    auto owner = std::make_unique<Controls::Form>(&PVN::LocalApplication::get_instance().get_environment(),
                                                  Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
    owner->set_text(L"Documents");
    owner->set_client_rect({200, 200, 620, 300});
    auto* notice = new Controls::InfoTextLabel(owner.get());
    notice->set_bounds({0, 0, 420, 30});
    notice->set_indent(12);
    notice->set_text(L"This filter is not yet imported into the project.");
    notice->set_visible(true);
    auto* hint = new Controls::LinkWithDescriptionControl(owner.get());
    hint->set_bounds({0, 60, 420, 76});
    hint->set_texts_provider([] { return Controls::LinkWithDescriptionControl::texts_for(true, 0); });
    hint->set_visible(true);
    while_shown(*owner, [&] {
        const QImage image = grab_window(*owner);
        save(image, "document-area-hints" + suffix);
        expect(hint->get_link_rect().width() > 0, "the hint's link");
    });
    owner->show_modal(Controls::SHOW_NORMAL);
    owner_guard.release();
}

void grab_settings_dialogs(const std::string& suffix)
{
    grab_document_area_hints(suffix);
    grab_input_editor(suffix);
    grab_validator_balloon(suffix);
    grab_add_input(suffix);
    grab_inputs_order(suffix);
    grab_input_cache_settings(suffix);
    grab_group_settings(suffix);
    grab_occlusion_settings(suffix);
    grab_overrides(suffix);
    grab_script_settings(suffix);
}

// ---- Image files: the six format options forms, the export dialog and the imported images window ----

template <class Form, class Options>
void grab_format_form(const std::string& name, Options& options, bool (Form::*run)())
{
    Form form(nullptr, options);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, name);
        expect(dark_pixels(image, QRect(0, 30, image.width(), image.height() - 30)) > 150, name + " texts");
    });
    (form.*run)();
    guard.release();
}

void grab_format_options(PVN::LocalApplication& application)
{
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
    PVN::FilterBrowserForm window(nullptr);
    Zelk::ReleaseGuard window_guard(window);
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    if (filter.load(examples + L"/filters/LitSurface.pvxml", version) != PVNLib::FILTER_READ_OK)
    {
        expect(false, "the example filter loads");
        window_guard.release();
        return;
    }
    filter.set_offline_id(L"LitSurfaceScreenshot");
    window.select_filter(&filter);
    for (int pass = 0; pass < 600 && !window.is_preview_complete(); ++pass)
    {
        QCoreApplication::processEvents();
        ParvaneTest::run_environment(application.get_environment(), 0.05, true);
    }
    PVN::ExportManager manager;
    {
        PVN::ExportForm form(&window.get_form(), manager, window.get_documents_view());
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
    closer.close();
}

// The imported images window of a project that holds three pictures, one of them the background of an artboard.
void grab_imported_images(PVN::LocalApplication& application)
{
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
    PVN::XProject project((std::filesystem::path(output_folder) / "home" / "project").wstring());
    Zelk::ReleaseGuard project_guard(project);
    {
        PVN::ProjectImportManager importer(&project);
        Zelk::ReleaseGuard importer_guard(importer);
        importer.import_images(paths, nullptr);
        for (int pass = 0; pass < 600 && (importer.is_running() || project.get_image_count() < 3); ++pass)
            ParvaneTest::run_environment(application.get_environment(), 0.05, true);
        importer_guard.release();
    }
    for (const auto& image : project.get_images())
        image->load_thumbnail();
    if (project.get_image_count() > 0)
    {
        auto artboard = std::make_unique<PVN::Artboard>(&project, L"Facade");
        artboard->set_image(project.get_image_at(0).get_image_id());
        project.add_artboard(std::move(artboard));
    }
    PVN::ImportedImagesForm form(nullptr, &project);
    Zelk::ReleaseGuard guard(form);
    QTimer::singleShot(700, [&] {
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

// The input editor for a session: prints where its controls are (client coordinates of its window), runs it
// until the user closes it and writes the inputs it gave back to "$HOME/input-editor-result.txt", one line per
// input: name, type, minimum, maximum, caption.
int run_input_editor_session()
{
    PVNLib::ComponentInterfaceDescription inputs;
    inputs.add_connection_point(L"COUNT", L"Count", 1, 0).set_unsigned_range(1, 5);
    const PVNLib::CustomClassDefinition definition(L"ScriptMap_1", L"ScriptMap",
                                                   PVNLib::ClassInfo(L"ScriptMap_1", L"Script", L"Scripts", 0, true, 0),
                                                   inputs, Zelk::LocalizedString(L"Script"));
    PVN::InputEditorForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    const auto tell = [&](const char* name, const Controls::Control& control) {
        const Controls::ControlRect bounds = control.get_bounds();
        const Zelk::NativePoint origin = form.get_form().client_to_screen({0, 0});
        const Zelk::NativePoint at = control.client_to_screen({0, 0});
        std::printf("control %s %d %d %d %d\n", name, static_cast<int>(at.x - origin.x), static_cast<int>(at.y - origin.y),
                    static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    };
    QTimer::singleShot(300, [&] {
        tell("new-input", form.get_new_button());
        tell("display-name", form.get_field(PVN::InputEditorForm::FIELD_DISPLAY_NAME));
        std::fflush(stdout);
    });
    const std::unique_ptr<PVNLib::CustomClassDefinition> result = form.execute(definition);
    guard.release();
    if (!result)
    {
        std::printf("cancelled\n");
        return 0;
    }
    const std::string path = std::string(std::getenv("HOME")) + "/input-editor-result.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return 1;
    for (const PVNLib::ConnectionPointDescriptor& input : result->get_interface_description())
        std::fprintf(file, "%ls %u %u %u %ls\n", input.get_name().c_str(), input.get_type(),
                     input.get_unsigned_minimum(), input.get_unsigned_maximum(), input.get_caption().c_str());
    std::fclose(file);
    std::printf("saved: %s\n", path.c_str());
    std::fflush(stdout);
    return 0;
}

// The image placement dialog over the colour map control of an example filter whose map is a two-colour image,
// grabbed once its preview has rendered.
void grab_image_placement()
{
    PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
    const std::filesystem::path image_path = std::filesystem::path(output_folder) / "home" / "tmp" / "placement-map.png";
    Zelk::Graphics::BitmapRGBA_U8 bitmap(64, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x < 32 ? 226 : 48), static_cast<std::uint8_t>(x < 32 ? 88 : 110),
                                     static_cast<std::uint8_t>(x < 32 ? 40 : 200), 255}};
    const std::wstring image = Zelk::Strings::from_utf8(image_path.string());
    Zelk::IO::File file(image, 1);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    file.release();
    PVNLib::DataExchangeStorage& images = *application.get_data_exchange_storage();
    PVNLib::DataExchangeStorage::ImageRequest request;
    request.ids = {image};
    request.notification_environment = &application.get_environment();
    request.requester = &images;
    request.serial = 1;
    images.add_request(request);
    for (int pass = 0; pass < 400 && images.is_busy(); ++pass)
        ParvaneTest::run_environment(application.get_environment(), 0.02, true);
    const bool loaded = images.has_image(image);
    expect(loaded, "the placement map image loaded");
    if (!loaded)
        return;

    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    if (filter.load(std::wstring(PARVANE_DIALOGS_EXAMPLES) + L"/filters/engine/classes/ColorMapControl.pvxml", version) !=
        PVNLib::FILTER_READ_OK)
    {
        expect(false, "the colour map example filter loaded");
        return;
    }
    PVN::ControlPreviewForm form(nullptr);
    auto owner = std::make_unique<Controls::Form>(&application.get_environment(), Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
    form.get_rendering_manager().reload_filter(&filter);
    auto* control = new Controls::ColorMapControl(owner.get(), Controls::Utils::SwatchMarkers{});
    Controls::MapControlImageSettings settings;
    settings.external_images_mode = true;
    settings.image_name = image;
    settings.placement.tiling_mode = 2;
    control->set_image_settings(settings, true);
    auto* component = dynamic_cast<PVNLib::MapControlComponent*>(
        form.get_rendering_manager().get_component_manager().get_renderable_component(L"color"));
    component->set_image_settings(PVN::to_model_settings(settings));
    PVNLib::RenderingSettings rendering = form.get_rendering_manager().get_settings(false);
    std::function<void(int)> look;
    look = [&](int tries) {
        PVNLib::RenderingManager& manager = form.get_rendering_manager();
        if (!(manager.has_rendering_storage() && manager.is_rendering_complete()) && tries > 0)
        {
            QTimer::singleShot(100, [&, tries] { look(tries - 1); });
            return;
        }
        QTimer::singleShot(300, [&] {
            save(grab_window(form.get_form()), "image-placement");
            form.get_form().set_modal_result(2);
        });
    };
    QTimer::singleShot(300, [&] { look(100); });
    std::int32_t width = 1;
    std::int32_t height = 1;
    application.get_data_exchange().get_working_image_size(width, height);
    rendering.size = std::max(width, height);
    rendering.output_width = width;
    rendering.output_height = height;
    form.execute(L"color", *control, rendering);
    form.release();
}

} // namespace

// ---- Small dialogs: About, update check question, blank image, controls order, occlusion adjustments, colour
// inspector, HDRI import, tab renaming ----

// Grabs the dialog once it is on screen and checks that it shows text in the area.
void grab_small_dialog(Controls::Form& form, const std::string& name, const QRect& text_area)
{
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
        QTimer::singleShot(700, [&] {
            save(grab_window(about.get_form()), "about");
            about.get_tabs().select_tab(&about.get_legal_page());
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
        PVN::BalloonPermissionForm question(nullptr);
        Zelk::ReleaseGuard guard(question);
        grab_small_dialog(question.get_form(), "update-check-question", QRect(10, 10, 300, 30));
        std::int32_t choice = 1;
        question.execute(choice);
        guard.release();
    }
    {
        PVN::NewImageForm blank(nullptr);
        Zelk::ReleaseGuard guard(blank);
        grab_small_dialog(blank.get_form(), "blank-image", QRect(0, 10, 170, 80));
        std::uint32_t width = 600, height = 600;
        double color[4] = {1, 1, 1, 1};
        blank.run(width, height, color);
        guard.release();
    }
    {
        PVNLib::TheComponentDispatcher dispatcher;
        auto manager = std::make_unique<PVNLib::ComponentManager>(dispatcher);
        std::vector<std::wstring> names;
        const struct
        {
            const wchar_t* class_name;
            const wchar_t* name;
            const wchar_t* caption;
        } controls[] = {{L"SliderControl", L"s1", L"Scale"},   {L"SliderControl", L"s2", L"Roughness"},
                        {L"AngleControl", L"a1", L"Direction"}, {L"CheckboxControl", L"c1", L"Seamless"},
                        {L"ColorControl", L"k1", L"Tint"}};
        for (const auto& control : controls)
        {
            manager->create_component(control.class_name, control.name)
                ->set_localized_name(Zelk::LocalizedString(control.caption));
            names.push_back(control.name);
        }
        {
            PVN::ControlsOrderForm order(nullptr);
            Zelk::ReleaseGuard guard(order);
            grab_small_dialog(order.get_form(), "controls-order", QRect(12, 12, 130, 70));
            order.run(*manager, names, false);
            guard.release();
        }
        manager->release();
        manager.reset();
        dispatcher.release();
    }
    {
        PVN::OcclusionAdjustments values;
        values.midtones = 0.4;
        values.elevation_source = 1;
        PVN::OcclusionAdjustmentsForm occlusion(nullptr, values);
        Zelk::ReleaseGuard guard(occlusion);
        grab_small_dialog(occlusion.get_form(), "occlusion-adjustments", QRect(0, 55, 136, 120));
        occlusion.run();
        guard.release();
    }
    {
        PVN::HDRIImportForm import(nullptr);
        Zelk::ReleaseGuard guard(import);
        grab_small_dialog(import.get_form(), "hdri-import", QRect(0, 15, 85, 60));
        import.execute();
        guard.release();
    }
    {
        Controls::Form owner(&PVN::LocalApplication::get_instance().get_environment());
        owner.set_client_rect({100, 100, 700, 500});
        auto* view = new PVN::DocumentsViewControl(&owner, 31, nullptr);
        PVN::RenameTabsForm rename(nullptr);
        Zelk::ReleaseGuard guard(rename);
        grab_small_dialog(rename.get_form(), "rename-tabs", QRect(200, 240, 200, 30));
        rename.run(*view);
        guard.release();
        owner.release();
    }
    {
        Controls::Form owner(&PVN::LocalApplication::get_instance().get_environment());
        owner.set_client_rect({100, 100, 500, 400});
        owner.show(Controls::SHOW_NORMAL);
        PVN::ColorInspectorForm inspector(&owner);
        const double color[4] = {0.25, 1.5, 12345.678, 1.0};
        inspector.set_color(color);
        inspector.set_frame({300, 250, 480, 323});
        inspector.show();
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 700)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage image = grab_window(inspector.get_form());
        save(image, "color-inspector");
        expect(dark_pixels(image, QRect(50, 5, 120, 60)) > 50, "the inspector's values");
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
    const Controls::ControlRect bounds = control.get_bounds();
    const Zelk::NativePoint origin = control.get_parent()->client_to_screen({bounds.left, bounds.top});
    std::printf("control %s %d %d %d %d\n", name, static_cast<int>(origin.x), static_cast<int>(origin.y),
                static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    std::fflush(stdout);
}

void run_small_dialogs_session()
{
    {
        PVN::NewImageForm blank(nullptr);
        Zelk::ReleaseGuard guard(blank);
        QTimer::singleShot(500, [&] { print_control("width-field", blank.get_width_edit()); });
        std::uint32_t width = 600, height = 600;
        double color[4] = {1, 1, 1, 1};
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
        Zelk::Graphics::BitmapRGB_F32 sky(32, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    sky.get_row(y)[x].channels[channel] = static_cast<float>((x + channel) % 7) * (y < 8 ? 2.0f : 0.5f);
        const std::string path = output_folder + "/home/tmp/session-sky.pfm";
        {
            Zelk::IO::File file(Zelk::Strings::widen(path), Zelk::IO::File::mode_create);
            Zelk::Graphics::write_pfm(sky, file, true);
            file.release();
        }
        std::printf("panorama %s\n", path.c_str());
        std::fflush(stdout);
        PVN::HDRIImportForm import(nullptr);
        Zelk::ReleaseGuard guard(import);
        const bool imported = import.execute();
        const std::wstring id = import.get_import_manager().get_environment_id();
        PVNLib::MainEnvironmentStorage& storage = PVN::LocalApplication::get_instance().get_environment_storage();
        const bool listed = !id.empty() && storage.has_environment(id);
        std::printf("imported %s listed %s name %ls\n", imported ? "yes" : "no", listed ? "yes" : "no",
                    listed ? storage.get_environment(id).m_name.get_value().c_str() : L"-");
        std::fflush(stdout);
        guard.release();
    }
}

// ---- End of the small dialogs ----

// The filter information dialog on its General and Description pages, the preset notes and the edit request.
void grab_filter_info_forms()
{
    PVNLib::FilterInfo filter;
    filter.set_localized_name(Zelk::LocalizedString(L"Weathered Copper"));
    filter.set_author(L"Ana Example");
    filter.set_url(L"https://www.example.org/ana");
    filter.set_description(Zelk::LocalizedString(L"Layers of verdigris over hammered metal.[br]Every variant grows "
                                                 L"its own stains.[br]Works best on large pictures."));
    filter.set_keywords(Zelk::LocalizedString(L"metal, copper, patina"));
    for (int page = 0; page < 2; ++page)
    {
        PVN::FilterInfoForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        if (page == 1)
            form.get_tabs().select_tab(&form.get_page(1));
        const std::string name = page == 0 ? "filter-info-general" : "filter-info-description";
        while_shown(form.get_form(), [&] {
            const QImage image = grab_window(form.get_form());
            save(image, name);
            expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 700, name + ": captions and texts");
            expect(form.get_name_edit().get_bounds().left == form.get_author_edit().get_bounds().left,
                   name + ": one column edge");
        });
        form.execute(filter, true);
        guard.release();
    }
    {
        PVNLib::Preset preset;
        preset.set_notes(L"Softer light,\r\nless contrast");
        PVN::FilterPresetNotesForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        while_shown(form.get_form(), [&] {
            const QImage image = grab_window(form.get_form());
            save(image, "preset-notes");
            expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 200, "the notes and buttons");
        });
        form.execute(filter, preset);
        guard.release();
    }
    for (std::int32_t mode : {2, 3})
    {
        PVN::FilterEditRequestForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        const std::string name = "filter-edit-request-" + std::to_string(mode);
        while_shown(form.get_form(), [&] {
            const QImage image = grab_window(form.get_form());
            save(image, name);
            expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 300, name + ": options and buttons");
        });
        form.execute(mode);
        guard.release();
    }
}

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
    // A home of its own, so that the user's settings are neither read nor written.
    const std::filesystem::path home = std::filesystem::path(output_folder) / "home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "tmp");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    setenv("PARVANE_PREFIX", argv[1], 1);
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
        ++failures;
    }
    std::filesystem::remove_all(home);
    return failures == 0 ? 0 : 1;
}
