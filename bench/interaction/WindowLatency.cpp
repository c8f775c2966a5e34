// How quickly the main window answers input while a large preview renders: the window runs offscreen over a
// small library in a home of its own, with a 4096 x 4096 picture and a noise filter rendering at full size on
// the workers. Each case sends one input through Qt (a key, a click, a drag) and handles the window's events
// until the widget that shows the effect has repainted with it; the time from the input to that repaint is one
// iteration. The counters give the 50th and 95th percentiles, the share of inputs that met a render still
// running, and the machine's load average over the last minute.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Startup/LocalApplication.h"

#include "Application/ApplicationTestSupport.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"
#include "Controls/Widgets/TrackBar.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include "support/ControlEvents.h"
#include "support/FixtureLibrary.h"

#include "Percentile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using ParvaneApplicationTest::wide;

constexpr int picture_side = 4096;
constexpr double answer_limit = 10; // seconds; an input not answered by then fails the case

// The time of each widget's latest paint.
class PaintLog : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted[watched] = Clock::now();
        return false;
    }
    // The latest paint of the widget or one inside it at or after the time, if there was one.
    bool painted_since(QWidget* widget, Clock::time_point since, Clock::time_point& when) const
    {
        bool found = false;
        auto consider = [&](QObject* object) {
            const auto entry = m_painted.find(object);
            if (entry != m_painted.end() && entry->second >= since && (!found || entry->second > when))
            {
                when = entry->second;
                found = true;
            }
        };
        consider(widget);
        for (QWidget* child : widget->findChildren<QWidget*>())
            consider(child);
        return found;
    }

private:
    std::unordered_map<QObject*, Clock::time_point> m_painted;
};

QWidget* native(Controls::Control& control)
{
    return control.get_handle().get_view()->get_native_view();
}

QWidget* native_window(Controls::Form& form)
{
    return form.get_handle().get_window()->get_native_window();
}

// A control of the type under the control, depth first.
template <class T>
T* find_control(Controls::Control& control)
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* found = find_control<T>(*child))
            return found;
    }
    return nullptr;
}

void write_picture(const std::filesystem::path& path)
{
    namespace G = Zelk::Graphics;
    G::BitmapRGBA_U8 bitmap(picture_side, picture_side);
    for (int y = 0; y < picture_side; ++y)
        for (int x = 0; x < picture_side; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255}};
    Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
    G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_fast);
    file.release();
}

// The main window with the picture and the filter rendering, made once for every case.
class Scene
{
public:
    Scene()
    {
        try
        {
            set_up();
        }
        catch (const Zelk::Exception& error)
        {
            // The window's objects cannot be unwound half made: the program ends here.
            std::fprintf(stderr, "The window could not be set up: %s\n",
                         Zelk::Strings::to_utf8(error.get_message()).c_str());
            std::_Exit(1);
        }
    }
    void set_up()
    {
        ParvaneTest::write_fixture_library(wide(home.data_folder()), PARVANE_EXAMPLES_DIR);
        application = std::make_unique<PVN::LocalApplication>(PVN::LocalApplication::Interface::none);
        // The preview renders the whole picture at its own size.
        application->get_options().set_reduce_preview_size(false);
        window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                          PVN::LocalApplication::get_instance());
        window->get_form().set_bounds({0, 0, 1280, 900});
        window->get_form().show(Controls::SHOW_NORMAL);
        QApplication::setActiveWindow(native_window(window->get_form()));
        qApp->installEventFilter(&paints);

        const std::filesystem::path picture = home.root() / "picture.png";
        write_picture(picture);
        window->load_source_image(wide(picture), 0, false);
        run_until([&] { return !window->is_loading_image(); });
        heavy = category(L"Noises");
        window->select_category(heavy);
        window->select_filter(heavy->get_filters().front());
        run_until([&] { return render_started(); });
    }
    ~Scene()
    {
        qApp->removeEventFilter(&paints);
        window->get_form().show(Controls::SHOW_HIDE);
        if (window->get_release_count() == 0)
            window->release();
        window.reset();
        if (application->get_release_count() == 0)
            application->release();
        application.reset();
    }

    PVNLib::FilterCategory* category(const std::wstring& name)
    {
        for (PVNLib::FilterCategory* group :
             window->get_visual().get_filter_storage().get_library_root()->get_subcategories())
            if (PVNLib::FilterCategory* found = group->find_subcategory_by_name(name))
                return found;
        return nullptr;
    }
    PVNLib::RenderingManager& manager() { return *window->get_active_document()->get_rendering_manager(); }
    Controls::FilterPreview& preview()
    {
        return *window->get_documents_view().find_view(window->get_active_document())->get_preview();
    }
    double render_fraction() { return window->get_active_document()->get_preview_storage()->get_progress().first; }
    bool render_started() { return window->get_active_document()->get_rendering_manager() != nullptr; }

    // One pass of the window's events: the environment's posted events and Qt's (input, timers, painting).
    void pump() { ParvaneTest::run_environment(application->get_environment(), 0, true); }
    bool run_until(const std::function<bool()>& condition, double seconds = 120)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;
            pump();
        }
        return true;
    }
    // The filter's controls are on the Settings tab.
    void show_settings_tab()
    {
        if (Controls::TabHeader* header = find_control<Controls::TabHeader>(window->get_form()))
            for (const Controls::TabHeader::Tab& tab : header->get_tabs())
                if (tab.caption == L"Settings")
                    header->select_tab(tab.panel);
        run_until([] { return false; }, 0.1);
    }
    // A render of the whole picture is running: a finished one starts over.
    bool keep_rendering()
    {
        if (manager().is_rendering_complete())
        {
            manager().restart_rendering();
            for (int pass = 0; pass < 5; ++pass)
                pump();
        }
        return !manager().is_rendering_complete();
    }

    ParvaneApplicationTest::TemporaryHome home;
    std::unique_ptr<PVN::LocalApplication> application;
    std::unique_ptr<PVN::FilterBrowserForm> window;
    PVNLib::FilterCategory* heavy = nullptr;
    PaintLog paints;
};

std::unique_ptr<Scene> scene;

Scene& the_scene()
{
    if (!scene)
        scene = std::make_unique<Scene>();
    return *scene;
}

// One kind of input: send it, tell whether its effect is there, and the widget that shows it.
struct Case
{
    std::function<void(int iteration)> send;
    std::function<bool()> done;
    std::function<QWidget*()> shows;
    // Put back after each input, untimed (a menu closed).
    std::function<void()> after;
};

using ParvaneBench::percentile;

void report(benchmark::State& state, const std::vector<double>& milliseconds, int running)
{
    state.counters["p50_ms"] = percentile(milliseconds, 0.5);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["max_ms"] = milliseconds.empty() ? 0 : *std::max_element(milliseconds.begin(), milliseconds.end());
    state.counters["rendering"] = milliseconds.empty() ? 0 : double(running) / double(milliseconds.size());
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}

void measure(benchmark::State& state, const Case& test)
{
    Scene& s = the_scene();
    std::vector<double> milliseconds;
    int running = 0;
    int iteration = 0;
    for (auto _ : state)
    {
        if (s.keep_rendering())
            ++running;
        const Clock::time_point start = Clock::now();
        test.send(iteration++);
        Clock::time_point painted;
        if (!s.run_until([&] { return test.done() && s.paints.painted_since(test.shows(), start, painted); },
                         answer_limit))
        {
            state.SkipWithError(test.done() ? "the input's effect was not repainted" : "the input had no effect");
            return;
        }
        const double seconds = std::chrono::duration<double>(painted - start).count();
        state.SetIterationTime(seconds);
        milliseconds.push_back(seconds * 1000);
        if (std::getenv("PARVANE_LATENCY_SAMPLES") != nullptr)
            std::fprintf(stderr, "sample %d: %.1f ms\n", iteration - 1, seconds * 1000);
        if (test.after)
            test.after();
    }
    report(state, milliseconds, running);
}

// Down and Up in the category tree move between two categories; the filter list shows the other one's filters.
void BM_SelectCategory(benchmark::State& state)
{
    Scene& s = the_scene();
    s.window->select_category(s.category(L"Gradients"));
    s.run_until([] { return false; }, 0.2);
    QWidget* tree = native(s.window->get_category_tree());
    tree->setFocus();
    PVNLib::FilterCategory* before = nullptr;
    measure(state, {[&](int iteration) {
                        before = s.window->get_current_category();
                        QTest::keyClick(QApplication::focusWidget(), iteration % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
                    },
                    [&] { return s.window->get_current_category() != before; },
                    [&] { return native(s.window->get_filter_list()); }, nullptr});
}

// A letter typed into the search field, then taken out again; the field shows the text.
void BM_TypeInSearch(benchmark::State& state)
{
    Scene& s = the_scene();
    auto* field = qobject_cast<QLineEdit*>(native(s.window->get_search_edit()));
    if (field == nullptr)
    {
        state.SkipWithError("the search field is no line edit");
        return;
    }
    field->setFocus();
    field->clear();
    QString before;
    measure(state, {[&](int iteration) {
                        before = field->text();
                        if (iteration % 2 == 0)
                            QTest::keyClick(field, Qt::Key_G);
                        else
                            QTest::keyClick(field, Qt::Key_Backspace);
                    },
                    [&] { return field->text() != before; }, [&] { return static_cast<QWidget*>(field); }, nullptr});
    field->clear();
}

// A click on the size slider's track, a quarter from one end and then the other; the thumb jumps there.
void BM_MoveSlider(benchmark::State& state)
{
    Scene& s = the_scene();
    Controls::ValueControl& size = s.window->get_filter_controls().get_size_control();
    Controls::TrackBar* track = find_control<Controls::TrackBar>(size);
    if (track == nullptr)
    {
        state.SkipWithError("the size control has no track bar");
        return;
    }
    s.show_settings_tab();
    QWidget* view = native(*track);
    double before = 0;
    measure(state, {[&](int iteration) {
                        before = size.get_real_value();
                        const int x = iteration % 2 == 0 ? view->width() / 4 : 3 * view->width() / 4;
                        const QPoint point(x, view->height() / 2);
                        QTest::mousePress(view, Qt::LeftButton, {}, point);
                        QTest::mouseRelease(view, Qt::LeftButton, {}, point);
                    },
                    [&] { return size.get_real_value() != before; }, [&] { return view; }, nullptr});
}

// A click on the first title of the menu bar opens its menu; Escape closes it again.
void BM_OpenMenu(benchmark::State& state)
{
    Scene& s = the_scene();
    QMenuBar* bar = native_window(s.window->get_form())->findChild<QMenuBar*>();
    if (bar == nullptr || bar->actions().isEmpty() || bar->actions().front()->menu() == nullptr)
    {
        state.SkipWithError("the window has no menu bar");
        return;
    }
    QMenu* menu = bar->actions().front()->menu();
    const QPoint title = bar->actionGeometry(bar->actions().front()).center();
    measure(state, {[&](int) { QTest::mouseClick(bar, Qt::LeftButton, {}, title); }, [&] { return menu->isVisible(); },
                    [&] { return static_cast<QWidget*>(menu); },
                    [&] {
                        QTest::keyClick(menu, Qt::Key_Escape);
                        s.run_until([&] { return !menu->isVisible(); }, answer_limit);
                        QApplication::setActiveWindow(native_window(s.window->get_form()));
                    }});
}

// A click on another tab of the side tabs; the tab's panel shows.
void BM_SwitchSideTab(benchmark::State& state)
{
    Scene& s = the_scene();
    Controls::TabHeader* header = find_control<Controls::TabHeader>(s.window->get_form());
    QTabBar* bar = header != nullptr ? native(*header)->findChild<QTabBar*>() : nullptr;
    if (bar == nullptr || bar->count() < 2)
    {
        state.SkipWithError("the side tabs have fewer than two tabs");
        return;
    }
    int before = 0;
    measure(state, {[&](int iteration) {
                        before = bar->currentIndex();
                        const int target = before == 0 ? 1 : 0;
                        (void)iteration;
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(target).center());
                    },
                    [&] { return bar->currentIndex() != before && header->get_selected_panel() != nullptr; },
                    [&] { return native(*header->get_selected_panel()); }, nullptr});
}

// A notch of the mouse wheel over the preview, away and then back; the preview shows the picture at the new zoom.
void BM_ZoomPreview(benchmark::State& state)
{
    Scene& s = the_scene();
    Controls::FilterPreview& preview = s.preview();
    QWidget* view = native(preview);
    int before = 0;
    measure(state, {[&](int iteration) {
                        before = preview.get_zoom_factor();
                        const QPointF inside(view->width() / 2.0, view->height() / 2.0);
                        QWheelEvent wheel(inside, view->mapToGlobal(inside), QPoint(),
                                          QPoint(0, iteration % 2 == 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                                          Qt::NoScrollPhase, false);
                        QApplication::sendEvent(view, &wheel);
                    },
                    [&] { return preview.get_zoom_factor() != before; }, [&] { return view; }, nullptr});
}

// The size slider moved; the preview shows the first block of the render that starts over.
void BM_ControlChangeToProgressiveRepaint(benchmark::State& state)
{
    Scene& s = the_scene();
    Controls::ValueControl& size = s.window->get_filter_controls().get_size_control();
    Controls::TrackBar* track = find_control<Controls::TrackBar>(size);
    if (track == nullptr)
    {
        state.SkipWithError("the size control has no track bar");
        return;
    }
    s.show_settings_tab();
    QWidget* view = native(*track);
    // The render starts over at the change: its progress falls, then the first block of the new render comes in.
    bool restarted = false;
    double lowest = 0;
    Clock::time_point arrived;
    measure(state, {[&](int iteration) {
                        restarted = false;
                        lowest = s.render_fraction();
                        const int x = iteration % 2 == 0 ? view->width() / 3 : 2 * view->width() / 3;
                        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, view->height() / 2));
                    },
                    [&] {
                        const double fraction = s.render_fraction();
                        if (!restarted && fraction < lowest)
                            restarted = true;
                        lowest = std::min(lowest, fraction);
                        if (restarted && fraction > lowest && arrived == Clock::time_point())
                            arrived = Clock::now();
                        if (restarted && fraction > lowest)
                        {
                            Clock::time_point painted;
                            return s.paints.painted_since(native(s.preview()), arrived, painted);
                        }
                        return false;
                    },
                    [&] { return native(s.preview()); }, [&] { arrived = Clock::time_point(); }});
}

// A word typed into the search field; the list shows the results (the typing pause included).
void BM_SearchResults(benchmark::State& state)
{
    Scene& s = the_scene();
    auto* field = qobject_cast<QLineEdit*>(native(s.window->get_search_edit()));
    if (field == nullptr)
    {
        state.SkipWithError("the search field is no line edit");
        return;
    }
    std::vector<double> milliseconds;
    int running = 0;
    int iteration = 0;
    for (auto _ : state)
    {
        field->setFocus();
        field->clear();
        s.window->select_category(s.category(iteration % 2 == 0 ? L"Patterns" : L"Gradients"));
        s.run_until([] { return false; }, 0.6);
        if (s.keep_rendering())
            ++running;
        const char* word = iteration++ % 2 == 0 ? "gradient" : "cells";
        const std::size_t expected = word[0] == 'g' ? 3 : 1;
        const Clock::time_point start = Clock::now();
        QTest::keyClicks(field, word);
        Clock::time_point painted;
        QWidget* list = native(s.window->get_filter_list());
        if (!s.run_until(
                [&] {
                    PVNLib::FilterCategory* shown = s.window->get_current_category();
                    return shown != nullptr && shown->get_type() == PVNLib::CATEGORY_SEARCH_RESULT &&
                           s.window->get_filter_list().get_item_count() == static_cast<int>(expected) &&
                           s.paints.painted_since(list, start, painted);
                },
                answer_limit))
        {
            state.SkipWithError("the search did not show its results");
            return;
        }
        const double seconds = std::chrono::duration<double>(painted - start).count();
        state.SetIterationTime(seconds);
        milliseconds.push_back(seconds * 1000);
    }
    field->clear();
    report(state, milliseconds, running);
}

constexpr int samples = 40;

} // namespace

BENCHMARK(BM_SelectCategory)->Iterations(samples)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInSearch)->Iterations(samples)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSlider)->Iterations(samples)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMenu)->Iterations(samples)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchSideTab)->Iterations(samples)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomPreview)->Iterations(samples)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlChangeToProgressiveRepaint)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchResults)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qt_argc = 1;
    char name[] = "bench_WindowLatency";
    char* qt_argv[] = {name, nullptr};
    QApplication qt(qt_argc, qt_argv);
    Zelk::QtPlatform::apply_application_look(qt);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene.reset();
    return 0;
}
