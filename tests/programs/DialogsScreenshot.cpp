// The application's dialogs on a real X server: every page of the options, the question box of kind 6, an
// alert, the notice, the colour picker (a plain colour, and an HDR colour without HSB values) and the curve
// preset lists with their thumbnails and one list opened, each grabbed from the screen into "<folder>/<name>.png" for a person to look at, with a
// few probes (text on every page, the buttons of the question box). Exit code 0 when the probes pass.
//
//   parvane_dialogs_screenshot <program folder> <output folder>
#include "Application/Dialogs/AlertForm.h"
#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Dialogs/CurvePresetsRenderer.h"
#include "Application/Dialogs/CurvePresetsViewControl.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Dialogs/OcclusionSettingsForm.h"
#include "Application/Dialogs/GroupSettingsForm.h"
#include "Application/Editors/AddInputForm.h"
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
#include "Application/Options/OptionsForm.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Lists/ListView.h"
#include "Controls/NativeApplication.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/TabHeader.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QAbstractItemView>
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

void grab_settings_dialogs(const std::string& suffix)
{
    grab_validator_balloon(suffix);
    grab_add_input(suffix);
    grab_inputs_order(suffix);
    grab_input_cache_settings(suffix);
    grab_group_settings(suffix);
    grab_occlusion_settings(suffix);
    grab_overrides(suffix);
    grab_script_settings(suffix);
}

} // namespace

int main(int argc, char** argv)
{
    // A third argument "settings" grabs only the settings dialogs (the run at scale 2).
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "Usage: %s program-folder output-folder [settings]\n", argv[0]);
        return 2;
    }
    output_folder = argv[2];
    std::filesystem::create_directories(output_folder);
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
        grab_options();
        grab_question_box();
        grab_alert();
        grab_notice();
        grab_color_picker("color-picker", {0.85, 0.45, 0.2, 1.0});
        grab_color_picker("color-picker-hdr-mixed-signs", {2.0, -0.5, 0.3, 1.0});
        grab_curve_presets();
        grab_filter_updates();
        grab_settings_dialogs("");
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
