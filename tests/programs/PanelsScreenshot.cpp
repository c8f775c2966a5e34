// The settings panels on a real X server: the component settings of a script component and of a blend, the
// filter controls of filters with value, colour map, greyscale map and curve controls over a real rendering
// manager with the randomizer strip, and
// the About panel with a long description, each grabbed from the screen into "<folder>/<name>.png" for a person
// to look at, with a few probes. Exit code 0 when the probes pass. With --session, the filter controls of the
// slider example stay in a window until it is closed, and every change the panel raises is printed for a session
// that drives the window with real input.
//
//   parvane_panels_screenshot [--session] <program folder> <examples folder> <output folder>
#include "Application/Panels/AboutPanel.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Form.h"
#include "Controls/NativeApplication.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/Edit.h"
#include "Application/Panels/RandomizeHistory.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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
    return QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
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
    PVN::ComponentSettings panel(form.get(), nullptr);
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
    PVN::FilterControls panel(form.get(), nullptr);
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
    void on_value(Controls::ControlNotificationEventArgs& args)
    {
        if (auto* value = dynamic_cast<Controls::ValueControl*>(args.sender))
        {
            char text[64];
            std::snprintf(text, sizeof text, "value changed %.3f", value->get_real_value());
            say(text);
        }
    }
    void on_variant(Zelk::Events::BaseEventArgs&)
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
    PVN::FilterControls panel(form.get(), nullptr);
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
    form->show_modal(0);
    panel.release();
    form->release();
    main->release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool session = argc > 1 && std::string(argv[1]) == "--session";
    if (session)
    {
        --argc;
        ++argv;
    }
    if (argc != 4)
    {
        std::fprintf(stderr, "Usage: %s [--session] program-folder examples-folder output-folder\n", argv[0]);
        return 2;
    }
    examples = Zelk::Strings::from_utf8(argv[2]);
    output_folder = argv[3];
    std::filesystem::create_directories(output_folder);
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
        if (session)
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
