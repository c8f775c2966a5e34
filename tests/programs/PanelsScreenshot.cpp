// The settings panels on a real X server: the component settings of a script component and of a blend, the
// filter controls of filters with value, colour map, greyscale map and curve controls over a real rendering
// manager with the randomizer strip, the About panel with a long description, the presets grid of a filter with
// six presets and the lighting panel of a lit filter for both filter types, each grabbed from the screen into
// "<folder>/<name>.png" for a person to look at, with a few probes. Exit code 0 when the probes pass. A fourth
// argument keeps one panel on screen for a session to drive: "--session" the presets grid, "lighting-session"
// the lighting panel (it prints where its parts are and a line for every finished change), "settings-session"
// the filter controls of the slider example (every change the panel raises is printed) until it is closed.
//
//   parvane_panels_screenshot <program folder> <examples folder> <output folder>
//                             [--session | lighting-session | settings-session]
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Startup/LocalApplication.h"
#include "PrivateHome.h"

#include "Controls/Form.h"
#include "Controls/NativeApplication.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/ScriptItem.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/Edit.h"
#include "Application/Panels/RandomizeHistory.h"
#include "Application/Services/ServicesHost.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNCommon/StandardImages.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RootComponent.h"
#include "Controls/Widgets/ComboBox.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace
{

std::string output_folder;
std::wstring examples;
int failures = 0;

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

void expect(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "probe failed: %s\n", what.c_str());
        ++failures;
    }
}

// Shows the form modally, grabs it once it is on screen, hands the picture to the probe and ends the run.
void grab(Controls::Form& form, const std::string& name, const std::function<void(const QImage&)>& probe)
{
    QTimer::singleShot(800, [&form, name, probe] {
        const QImage image = grab_window(form);
        image.save(QString::fromStdString(output_folder + "/" + name + ".png"));
        probe(image);
        form.set_modal_result(2);
    });
    form.show_modal(0);
}

std::unique_ptr<Controls::Form> make_form(double width, double height, const wchar_t* caption)
{
    auto form = std::make_unique<Controls::Form>(&PVN::LocalApplication::get_instance().get_environment());
    // The font the program's windows give their controls.
    Controls::FontInfo font;
    font.face = Controls::get_default_font_name();
    font.size = 14;
    form->set_font(font);
    form->set_client_rect({0, 0, width, height});
    form->set_text(caption);
    return form;
}

void load(PVNLib::FilterInfo& filter, const std::wstring& relative)
{
    PVNLib::Version version;
    if (filter.load(examples + L"/filters/" + relative, version) != PVNLib::FILTER_READ_OK)
        throw Zelk::StateError(L"The example filter did not load: " + relative);
}

void grab_component_settings(const std::wstring& relative, const std::wstring& component, const std::string& name)
{
    PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
    PVNLib::FilterInfo filter;
    load(filter, relative);
    std::unique_ptr<PVNLib::RenderingManager> manager = application.create_rendering_manager(
        application.get_data_exchange(), *application.get_data_exchange_storage(), false, false);
    manager->reload_filter(&filter);
    auto form = make_form(382, 640, L"Component Settings");
    auto* host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
    host->set_bounds({0, 0, 382, 640});
    host->set_visible(true);
    PVN::ComponentSettings panel(form.get(), nullptr, &PVN::ServicesHost::get(),
                                 &PVN::LocalApplication::get_instance());
    panel.set_parent_control(host);
    panel.set_help_text(L"Help: Component Settings");
    panel.set_component_manager(&manager->get_component_manager());
    PVNLib::FilterComponent* item = manager->get_component_manager().get_component(component);
    panel.show_filter_item(item, false, 0);
    // A script component shows its script page.
    if (panel.get_tabs() != nullptr)
        panel.get_tabs()->select_tab(panel.get_script_page());
    grab(*form, name, [&](const QImage& image) {
        const double scale = double(image.width()) / 382.0;
        const auto area = [&](double x, double y, double w, double h) {
            return QRect(int(x * scale), int(y * scale), int(w * scale), int(h * scale));
        };
        expect(!panel.get_rows().empty(), name + ": rows");
        expect(dark_pixels(image, area(10, 0, 200, 25)) > 40, name + ": the title");
        expect(dark_pixels(image, area(10, 60, 360, 400)) > 200, name + ": rows drawn");
        // The scroll frame's four lines: the right and bottom ones were once covered by the scroll view.
        if (panel.get_tabs() == nullptr)
        {
            const auto framed = [&](const QRect& line) {
                int count = 0;
                for (int y = line.top(); y <= line.bottom(); ++y)
                    for (int x = line.left(); x <= line.right(); ++x)
                        count += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
                return count;
            };
            expect(framed(QRect(int(371 * scale), int(100 * scale), 1, int(400 * scale))) > int(390 * scale),
                   name + ": the frame's right line");
            expect(framed(QRect(int(100 * scale), int(594 * scale), int(200 * scale), 1)) > int(190 * scale),
                   name + ": the frame's bottom line");
        }
        // The blend's last row, "Mode", is a pop-up button: its bezel's bottom line was once cut off by the row.
        if (name == "component-settings-blend")
        {
            bool bottom_line = false;
            for (int y = int(126 * scale); y <= int(140 * scale) && !bottom_line; ++y)
            {
                int count = 0;
                for (int x = int(160 * scale); x <= int(330 * scale); ++x)
                    count += qGray(image.pixel(x, y)) < 215 ? 1 : 0;
                bottom_line = count > int(160 * scale);
            }
            expect(bottom_line, name + ": the Mode box's bottom edge");
        }
    });
    panel.release();
    form->release();
    manager->release();
}

void grab_filter_controls(const std::wstring& relative, const std::string& name)
{
    PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
    PVNLib::FilterInfo filter;
    load(filter, relative);
    std::unique_ptr<PVNLib::RenderingManager> main = application.create_rendering_manager(
        application.get_data_exchange(), *application.get_data_exchange_storage(), false, false);
    main->reload_filter(&filter);
    PVNLib::RenderingManager* slot = main.get();
    auto form = make_form(382, 420, L"Filter Controls");
    auto* host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
    host->set_bounds({0, 0, 382, 420});
    host->set_visible(true);
    PVN::FilterControls panel(form.get(), nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    panel.attach(host);
    panel.load_filter(filter, *application.get_data_exchange_storage());
    filter.get_locks().take_from_components(panel.get_rendering_manager()->get_component_manager());
    panel.rebuild(slot, &filter);
    panel.apply_locks(filter.get_locks());
    panel.arrange_rows(filter);
    panel.refresh_values(true);
    grab(*form, name, [&](const QImage& image) {
        expect(panel.get_row_count() >= 1, name + ": a row");
        expect(panel.get_randomize_control().get_next_button().is_enabled(), name + ": Next Variant enabled");
        expect(dark_pixels(image, QRect(10, 20, 150, 200)) > 100, name + ": names and locks");
        // A curve row shows its rendered curve: the light blue under the curve in its preview.
        if (name == "filter-controls-curve")
        {
            const double scale = double(image.width()) / 382.0;
            int blue = 0;
            for (int y = int(8 * scale); y < int(32 * scale); ++y)
                for (int x = int(150 * scale); x < int(180 * scale); ++x)
                {
                    const QRgb pixel = image.pixel(x, y);
                    blue += std::abs(qRed(pixel) - 183) < 12 && std::abs(qGreen(pixel) - 201) < 12 &&
                                    std::abs(qBlue(pixel) - 239) < 12
                                ? 1
                                : 0;
                }
            expect(blue > int(20 * scale * scale), name + ": the curve's thumbnail");
        }
    });
    panel.release();
    form->release();
    main->release();
}

void grab_about_panel()
{
    PVNLib::FilterInfo filter;
    filter.set_localized_name(Zelk::LocalizedString(L"Weathered Copper [br] <b>&amp;"));
    filter.set_author(L"Ana Example");
    filter.set_url(L"https://www.example.org/ana");
    std::wstring description;
    for (int i = 0; i < 12; ++i)
        description += L"Layers of verdigris and rust settle over a hammered metal plate; every variant grows its own "
                       L"pattern of stains and pits.\n";
    filter.set_description(Zelk::LocalizedString(description));
    filter.set_keywords(Zelk::LocalizedString(L"metal, copper, patina, rust, texture"));
    auto form = make_form(380, 420, L"About");
    auto* about = new PVN::AboutPanel(form.get());
    about->set_bounds({0, 0, 380, 420}, false, 30);
    about->set_visible(true);
    about->set_filter_info(&filter);
    grab(*form, "about-panel", [&](const QImage& image) {
        const std::wstring first = about->get_text_control().get_items().front().m_text;
        expect(first.find(L"Weathered Copper [br]") == 0, "about: the title stays literal");
        expect(dark_pixels(image, QRect(20, 40, image.width() - 40, image.height() - 80)) > 800, "about: the text");
    });
    form->release();
}

// The presets grid of a filter with six presets on different preview pictures, two with notes, once every
// thumbnail has rendered.
void grab_presets_panel()
{
    PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
    PVNLib::FilterStorage& storage = application.open_filter_library().get_filter_storage();
    PVNLib::FilterInfo filter;
    load(filter, L"engine/classes/SliderControl.pvxml");
    filter.set_offline_id(L"gallery-presets");
    const wchar_t* const images[] = {L"KINGFISHER_OPAQUE", L"LADYBUG_OPAQUE", L"TREE_OPAQUE", L"WINDOW_TRANSPARENT",
                                     L"LIONFISH_OPAQUE"};
    for (const wchar_t* image : images)
    {
        PVNLib::Preset& preset = filter.insert_preset(filter.get_presets_count());
        preset = filter.get_default_preset();
        preset.set_preview_image(image);
    }
    filter.get_preset(2).set_notes(L"Bright");
    filter.get_preset(4).set_notes(L"Glass and\r\nshadow");
    auto form = make_form(316, 360, L"Presets");
    auto* panel =
        new PVN::FilterPresetsPanel(form.get(), PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    panel->arrange({0, 0, 316, 360}, 10);
    panel->set_visible(true);
    panel->set_filter_info(&filter);
    panel->get_list().model().set_selected_index(1);
    const auto rendered = [&] {
        for (std::uint32_t number = 0; number < filter.get_presets_count(); ++number)
            if (storage.get_preset_thumbnail(filter, filter.get_preset(number)) == nullptr)
                return false;
        return true;
    };
    // Grabbed once every thumbnail is in (or after ten seconds).
    auto* poll = new QTimer();
    int waited = 0;
    QObject::connect(poll, &QTimer::timeout, [&] {
        waited += 100;
        if (!(rendered() || waited > 10000) || waited < 800)
            return;
        poll->stop();
        panel->get_list().invalidate();
        QTimer::singleShot(300, [&] {
            const QImage image = grab_window(*form);
            image.save(QString::fromStdString(output_folder + "/presets-panel.png"));
            const double scale = double(image.width()) / 316.0;
            expect(rendered(), "presets: every thumbnail rendered");
            expect(panel->get_summary_label().get_text() == L"6 presets (editable)", "presets: the summary");
            // The second cell (the selected one) holds a picture, not a flat fill.
            const QRect cell(int((10 + 1 + 90 + 3 + 10) * scale), int((30 + 1 + 3 + 10) * scale), int(60 * scale),
                             int(60 * scale));
            std::set<QRgb> colours;
            for (int y = cell.top(); y <= cell.bottom(); y += 2)
                for (int x = cell.left(); x <= cell.right(); x += 2)
                    colours.insert(image.pixel(x, y));
            expect(colours.size() > 30, "presets: a rendered thumbnail");
            expect(dark_pixels(image, QRect(0, 0, image.width(), int(30 * scale))) > 20, "presets: the summary drawn");
            form->set_modal_result(2);
        });
    });
    poll->start(100);
    form->show_modal(0);
    delete poll;
    form->release();
}

// For the presets session: a user filter of four presets on different preview pictures in the grid. The cells
// are printed ("cell <number> <left> <top> <width> <height>", client coordinates), then "thumbnails rendered";
// an apply request (Return on a selected cell) saves that preset's thumbnail as "<folder>/applied.png", prints
// "applied: <number> <filter> <image file> <mask file> <thumbnail>" and ends the run.
class PresetsSession
{
public:
    int run(const std::filesystem::path& folder)
    {
        PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
        PVNLib::FilterStorage& storage = application.open_filter_library().get_filter_storage();
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / "Presets.pvxml";
        std::filesystem::copy_file(Zelk::Strings::to_utf8(examples) + "/filters/engine/classes/SliderControl.pvxml",
                                   path, std::filesystem::copy_options::overwrite_existing);
        PVNLib::Version version;
        if (filter.load(Zelk::Strings::from_utf8(path.string()), version) != PVNLib::FILTER_READ_OK)
            throw Zelk::StateError(L"The session's filter did not load.");
        filter.set_offline_id(L"presets-session");
        for (const wchar_t* image : {L"KINGFISHER_OPAQUE", L"LADYBUG_OPAQUE", L"TREE_OPAQUE"})
        {
            PVNLib::Preset& preset = filter.insert_preset(filter.get_presets_count());
            preset = filter.get_default_preset();
            preset.set_preview_image(image);
        }
        auto form = make_form(316, 260, L"Presets \u2014 Parvane");
        panel =
            new PVN::FilterPresetsPanel(form.get(), PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        panel->arrange({0, 0, 316, 260}, 10);
        panel->set_visible(true);
        panel->set_filter_info(&filter);
        // Stored as the panel holds it, so that the command-line renderer reads the same presets.
        filter.save(L"");
        panel->on_apply_preset.set_handler(Zelk::Events::make_invoke_adapter(this, &PresetsSession::on_apply));
        this->form = form.get();
        this->folder = folder;
        this->storage = &storage;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (std::uint32_t number = 0; number < filter.get_presets_count(); ++number)
                if (storage.get_preset_thumbnail(filter, filter.get_preset(number)) == nullptr)
                    return;
            poll.stop();
            Controls::ListView& list = panel->get_list();
            for (int number = 0; number < list.model().get_item_count(); ++number)
            {
                const Zelk::NativePoint corner = list.model().get_item_position(number);
                const Zelk::NativePoint at = form->screen_to_client(list.client_to_screen(corner));
                std::printf("cell %d %d %d %d %d\n", number, int(at.x), int(at.y), int(PVN::FilterPresetsPanel::CELL),
                            int(PVN::FilterPresetsPanel::CELL));
            }
            std::printf("thumbnails rendered\n");
            std::fflush(stdout);
        });
        poll.start(100);
        form->show_modal(0);
        form->release();
        return applied ? 0 : 1;
    }

private:
    void on_apply(const Controls::ControlNotificationEventArgs&)
    {
        PVNLib::Preset& preset = panel->get_selected_preset();
        const int number = panel->get_selection().front();
        const PVNLib::FilterBinaryCache::Picture* picture = storage->get_preset_thumbnail(filter, preset);
        if (picture == nullptr)
            return;
        QImage image(picture->get_width(), picture->get_height(), QImage::Format_RGB32);
        for (int y = 0; y < picture->get_height(); ++y)
            for (int x = 0; x < picture->get_width(); ++x)
            {
                const auto& pixel = picture->get_row(y)[x];
                image.setPixel(x, y, qRgb(pixel.channels[2], pixel.channels[1], pixel.channels[0]));
            }
        const std::string saved = (folder / "applied.png").string();
        image.save(QString::fromStdString(saved));
        const PVN::StandardImageFiles& files = PVN::get_preset_thumbnail_images().at(preset.get_preview_image());
        std::printf("applied: %d %s %ls %ls %s\n", number, Zelk::Strings::to_utf8(filter.get_path()).c_str(),
                    files.image_file.c_str(), files.mask_file.c_str(), saved.c_str());
        std::fflush(stdout);
        applied = true;
        form->set_modal_result(1);
    }

    PVNLib::FilterInfo filter;
    PVN::FilterPresetsPanel* panel = nullptr;
    Controls::Form* form = nullptr;
    PVNLib::FilterStorage* storage = nullptr;
    std::filesystem::path folder;
    bool applied = false;
};

// The lighting panel over a rendering manager of the lit example filter, its lighting from the filter's root.
struct LightingPanelHost
{
    std::unique_ptr<PVNLib::RenderingManager> manager;
    std::unique_ptr<Controls::Form> form;
    PVN::LightingSettingsPanel* panel = nullptr;
    PVNLib::FilterInfo filter;

    explicit LightingPanelHost(std::int32_t type)
    {
        PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
        load(filter, L"LitSurface.pvxml");
        manager = application.create_rendering_manager(application.get_data_exchange(),
                                                       *application.get_data_exchange_storage(), false, false);
        manager->reload_filter(&filter);
        form = make_form(345, 620, L"Lighting");
        panel = new PVN::LightingSettingsPanel(form.get(), {0, 0, 345, 620}, nullptr, PVN::ServicesHost::get(),
                                               PVN::LocalApplication::get_instance());
        panel->arrange({0, 0, 345, 620});
        panel->set_visible(true);
        panel->set_filter_type(type);
        const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&manager->get_component_manager().get_root_map());
        if (root == nullptr)
            throw Zelk::StateError(L"The lit example has no lighting root.");
        PVNLib::LightingSettings settings = root->get_lighting_settings();
        PVNLib::AreaLight light;
        light.m_direction[0] = -0.6;
        light.m_direction[1] = -0.48;
        light.m_direction[2] = 0.64;
        light.m_color = {1.0, 0.9, 0.7};
        settings.m_lights.push_back(light);
        light.m_direction[0] = 0.8;
        light.m_direction[1] = 0.36;
        light.m_direction[2] = -0.48;
        light.m_color = {2.0, -0.5, 0.2};
        settings.m_lights.push_back(light);
        panel->set_lighting_settings(settings, false);
    }
    ~LightingPanelHost()
    {
        form->release();
        manager->release();
    }
};

void grab_lighting_panel(std::int32_t type, const std::string& name, bool light_selected)
{
    LightingPanelHost host(type);
    if (light_selected)
        host.panel->set_selection({Controls::LIGHTING_HIT_LIGHT, 1});
    grab(*host.form, name, [&](const QImage& image) {
        const double scale = double(image.width()) / 345.0;
        const int top = image.height() - int(620 * scale);
        const auto area = [&](double x, double y, double w, double h) {
            return QRect(int(x * scale), top + int(y * scale), int(w * scale), int(h * scale));
        };
        expect(dark_pixels(image, area(4, 4, 130, 20)) > 20, name + ": the header");
        // The ball is not the flat grey of the frame.
        const QColor ball = image.pixelColor(area(235, 120, 1, 1).topLeft());
        expect(!(std::abs(ball.red() - 128) < 3 && std::abs(ball.green() - 128) < 3 && std::abs(ball.blue() - 128) < 3),
               name + ": the ball");
        expect(dark_pixels(image, area(0, 220, 136, 120)) > 60, name + ": the row captions");
    });
}

// Shows the panel until the session ends, telling where its parts are and what every finished change leaves.
struct LightingSession
{
    LightingPanelHost host{0};

    void report()
    {
        if (host.panel->is_editing())
            return;
        PVNLib::LightingSettings settings;
        host.panel->get_lighting_settings(settings);
        std::string line = "change: " + Zelk::Strings::to_utf8(settings.m_environment.m_name);
        for (const PVNLib::AreaLight& light : settings.m_lights)
            line += Zelk::Strings::to_utf8(Zelk::Strings::format(L" %.4f,%.4f,%.4f", light.m_direction[0],
                                                                 light.m_direction[1], light.m_direction[2]));
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void on_change(const Controls::ControlNotificationEventArgs&) { report(); }

    void run()
    {
        host.panel->m_on_change.set_handler(Zelk::Events::make_invoke_adapter(this, &LightingSession::on_change));
        Controls::EnvironmentPreviewControl& preview = host.panel->get_preview();
        QTimer::singleShot(500, [this, &preview] {
            const auto print = [](const char* what, const Zelk::NativePoint& p) {
                std::printf("%s: %d %d\n", what, int(p.x), int(p.y));
            };
            const Zelk::NativePoint origin = host.form->client_to_screen({0, 0});
            const auto in_form = [&](Controls::Control& control, double x, double y) {
                const Zelk::NativePoint p = control.client_to_screen({x, y});
                return Zelk::NativePoint{p.x - origin.x, p.y - origin.y};
            };
            double mx = 0, my = 0;
            preview.get_geometry().marker_centre(preview.get_lights()[0].m_direction, mx, my);
            print("marker", in_form(preview, mx, my));
            print("ball", in_form(preview, 90, 90));
            const Controls::PreviewRect button = preview.get_menu_button_rect();
            print("menu", in_form(preview, (button.left + button.right) / 2, (button.top + button.bottom) / 2));
            print("environment", in_form(host.panel->get_environment_list(), 40, 10));
            report();
        });
        host.form->show_modal(0);
    }
};

// A control's rectangle in the form's client area, as "x y width height".
std::string window_rect(const Controls::Control& control)
{
    Controls::ControlRect rect = control.get_bounds();
    for (const Controls::Control* current = &control; current->is_child_control();)
    {
        const Controls::Control* parent = current->get_parent();
        // The form's client area is the origin.
        if (!parent->is_child_control())
            break;
        current = parent;
        const Controls::ControlRect outer = parent->get_bounds();
        const Controls::ControlRect inner = parent->get_client_rect();
        rect = {rect.left + outer.left + inner.left, rect.top + outer.top + inner.top,
                rect.right + outer.left + inner.left, rect.bottom + outer.top + inner.top};
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d", int(rect.left), int(rect.top), int(rect.width()),
                  int(rect.height()));
    return text;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// What the panel raises, printed.
class SessionListener
{
public:
    explicit SessionListener(PVN::FilterControls& panel) : m_panel(panel) {}
    void on_value(const Controls::ControlNotificationEventArgs& args)
    {
        if (auto* value = dynamic_cast<Controls::ValueControl*>(args.sender))
        {
            char text[64];
            std::snprintf(text, sizeof text, "value changed %.3f", value->get_real_value());
            say(text);
        }
    }
    void on_variant(const Zelk::Events::BaseEventArgs&)
    {
        const PVN::RandomizeHistory& history = m_panel.get_randomize_control().get_history();
        say("variant " + std::to_string(history.get_current_index()) + " of " + std::to_string(history.size()));
    }

private:
    PVN::FilterControls& m_panel;
};

int run_session_window()
{
    PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
    PVNLib::FilterInfo filter;
    load(filter, L"engine/classes/SliderControl.pvxml");
    std::unique_ptr<PVNLib::RenderingManager> main = application.create_rendering_manager(
        application.get_data_exchange(), *application.get_data_exchange_storage(), false, false);
    main->reload_filter(&filter);
    PVNLib::RenderingManager* slot = main.get();
    auto form = make_form(382, 420, L"Filter Controls");
    auto* host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
    host->set_bounds({0, 0, 382, 420});
    host->set_visible(true);
    PVN::FilterControls panel(form.get(), nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    SessionListener listener(panel);
    panel.on_value_changed.set_handler(Zelk::Events::make_invoke_adapter(&listener, &SessionListener::on_value));
    panel.on_apply_randomize_preset.set_handler(
        Zelk::Events::make_invoke_adapter(&listener, &SessionListener::on_variant));
    panel.attach(host);
    panel.load_filter(filter, *application.get_data_exchange_storage());
    filter.get_locks().take_from_components(panel.get_rendering_manager()->get_component_manager());
    panel.rebuild(slot, &filter);
    panel.apply_locks(filter.get_locks());
    panel.arrange_rows(filter);
    panel.refresh_values(true);
    auto* slider = dynamic_cast<Controls::ValueControl*>(panel.get_rows().front()->m_control);
    if (slider == nullptr || slider->get_edit() == nullptr)
        throw Zelk::StateError(L"The slider example has no slider row.");
    say("control slider " + window_rect(*slider));
    say("control slider-edit " + window_rect(*slider->get_edit()));
    say("control next " + window_rect(panel.get_randomize_control().get_next_button()));
    say("control back " + window_rect(panel.get_randomize_control().get_back_button()));
    // Beside the controls, the About panel of a filter with a web link, which opens through the desktop's opener.
    PVNLib::FilterInfo about_filter;
    about_filter.set_localized_name(Zelk::LocalizedString(L"Weathered Copper"));
    about_filter.set_author(L"Ana Example");
    about_filter.set_url(L"https://www.example.org/ana");
    about_filter.set_description(Zelk::LocalizedString(L"Layers of verdigris and rust over a hammered plate."));
    form->set_client_rect({0, 0, 762, 420});
    auto* about = new PVN::AboutPanel(form.get());
    about->set_bounds({382, 0, 762, 420}, false, 30);
    about->set_visible(true);
    about->set_filter_info(&about_filter);
    for (const Controls::ScriptItem& item : about->get_text_control().get_items())
        if (item.m_is_link && item.m_link == L"https://www.example.org/ana")
        {
            std::istringstream text(window_rect(about->get_text_control()));
            int left = 0, top = 0;
            text >> left >> top;
            char line[96];
            std::snprintf(line, sizeof line, "control about-link %d %d %d %d", left + int(item.m_rect.left),
                          top + int(item.m_rect.top), int(item.m_rect.right - item.m_rect.left),
                          int(item.m_rect.bottom - item.m_rect.top));
            say(line);
            break;
        }
    form->show_modal(0);
    panel.release();
    form->release();
    main->release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 5 ? argv[4] : "";
    const bool session = mode == "--session";
    const bool lighting_session = mode == "lighting-session";
    const bool settings_session = mode == "settings-session";
    if (argc != 4 && !session && !lighting_session && !settings_session)
    {
        std::fprintf(stderr,
                     "Usage: %s program-folder examples-folder output-folder [--session | lighting-session | "
                     "settings-session]\n",
                     argv[0]);
        return 2;
    }
    examples = Zelk::Strings::from_utf8(argv[2]);
    output_folder = argv[3];
    std::filesystem::create_directories(output_folder);
    if (session)
    {
        setenv("PARVANE_PREFIX", argv[1], 1);
        Controls::NativeApplication native("parvane", L"Parvane", "parvane");
        int code = 1;
        try
        {
            PVN::LocalApplication application(PVN::LocalApplication::Interface::none);
            Zelk::ReleaseGuard guard(application);
            PresetsSession presets;
            code = presets.run(output_folder);
            guard.release();
        }
        catch (const Zelk::Exception& error)
        {
            std::fprintf(stderr, "%ls\n", error.get_message().c_str());
        }
        return code;
    }
    const std::filesystem::path home = ParvaneTest::use_private_home(output_folder);
    setenv("PARVANE_PREFIX", argv[1], 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    Controls::NativeApplication native("parvane", L"Parvane", "parvane");
    try
    {
        PVN::LocalApplication application(PVN::LocalApplication::Interface::none);
        Zelk::ReleaseGuard guard(application);
        if (lighting_session)
        {
            LightingSession session;
            session.run();
            guard.release();
            return 0;
        }
        if (settings_session)
        {
            run_session_window();
            guard.release();
            std::filesystem::remove_all(home);
            return 0;
        }
        grab_component_settings(L"scripts/PerlinSine.pvxml", L"script", "component-settings-script");
        grab_component_settings(L"blends/BlendMultiply.pvxml", L"blend", "component-settings-blend");
        grab_filter_controls(L"engine/classes/SliderControl.pvxml", "filter-controls-slider");
        grab_filter_controls(L"engine/classes/ColorMapControl.pvxml", "filter-controls-color-map");
        grab_filter_controls(L"engine/classes/GrayscaleMapControl.pvxml", "filter-controls-grayscale-map");
        grab_filter_controls(L"engine/classes/CurveControl.pvxml", "filter-controls-curve");
        grab_about_panel();
        grab_presets_panel();
        grab_lighting_panel(0, "lighting-surface", false);
        grab_lighting_panel(1, "lighting-physically-based", true);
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
