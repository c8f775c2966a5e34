#include "Application/Documents/Export/ExportForm.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Views/ColorInspector.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/DocumentsViewDialogs.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Services/ApplicationEvents.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/Edit.h"

#include "Zelk_Core/Exception.h"

// Qt's headers come after the engine's, whose members Qt's keywords would rename.
#include "support/ControlEvents.h"
#include "support/PreviewCursorImages.h"
#include "support/QtTestApplication.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using ParvaneTest::LEFT;
using ParvaneTest::MIDDLE;
using ParvaneTest::send_mouse;
using PVN::Document;
using PVN::DocumentsViewControl;

class Recorder
{
public:
    void view(const PVN::DocumentViewEventArgs& arguments) { views.push_back(arguments.document); }
    void notification(const Controls::ControlNotificationEventArgs&) { ++notifications; }
    std::vector<Document*> views;
    int notifications = 0;
};

// Stops the environment at every finished render the control relays.
struct FinishedRenders
{
    void progress(const PVN::DocumentViewProgressEventArgs& arguments)
    {
        if (arguments.finished)
        {
            ++count;
            environment->stop();
        }
    }
    Zelk::OS::Environment* environment;
    int count = 0;
};

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The windows the control makes, as the test makes them: each tells the shared log what the control asks of it.
class TestInspector : public PVN::IColorInspector
{
public:
    explicit TestInspector(std::vector<std::string>& log) : m_log(log) {}
    ~TestInspector() override { m_log.push_back("inspector freed"); }
    void release() override { m_log.push_back("inspector released"); }
    void set_color(const double*) override {}
    bool get_color(double (&)[4]) override { return false; }
    void show() override { m_log.push_back("inspector shown"); }
    void hide() override { m_log.push_back("inspector hidden"); }
    bool is_visible() const override { return false; }
    void bring_to_front() override {}
    Controls::ControlRect get_frame() override { return {0, 0, 100, 70}; }
    void set_frame(const Controls::ControlRect&) override {}

private:
    std::vector<std::string>& m_log;
};

class TestExportForm : public PVN::IExportForm
{
public:
    using Run = std::function<std::int32_t(TestExportForm&)>;
    TestExportForm(std::vector<std::string>& log, Run run) : m_log(log), m_run(std::move(run)) {}
    ~TestExportForm() override { m_log.push_back("export form freed"); }
    void release() override { m_log.push_back("export form released"); }
    std::int32_t run_modal() override
    {
        m_log.push_back("export form run");
        return m_run(*this);
    }
    void update_document_progress(PVN::DocumentView* view, std::int32_t percent) override
    {
        progress.emplace_back(view, percent);
    }
    void update_document_preview(PVN::DocumentView* view) override { previews.push_back(view); }
    std::vector<std::pair<PVN::DocumentView*, std::int32_t>> progress;
    std::vector<PVN::DocumentView*> previews;

private:
    std::vector<std::string>& m_log;
    Run m_run;
};

class TestDialogs : public PVN::DocumentsViewDialogs
{
public:
    std::unique_ptr<PVN::IColorInspector> create_color_inspector(Controls::Control& owner) override
    {
        log.push_back("inspector made");
        inspector_owner = &owner;
        auto made = std::make_unique<TestInspector>(log);
        inspector = made.get();
        return made;
    }
    std::unique_ptr<PVN::IExportForm> create_export_form(Controls::Control& owner, PVN::ExportManager& manager,
                                                         PVN::DocumentsViewControl& documents_view) override
    {
        log.push_back("export form made");
        export_owner = &owner;
        export_manager = &manager;
        export_view = &documents_view;
        auto made = std::make_unique<TestExportForm>(log, export_run);
        export_form = made.get();
        return made;
    }

    std::vector<std::string> log;
    Controls::Control* inspector_owner = nullptr;
    PVN::IColorInspector* inspector = nullptr;
    TestExportForm::Run export_run;
    Controls::Control* export_owner = nullptr;
    PVN::ExportManager* export_manager = nullptr;
    PVN::DocumentsViewControl* export_view = nullptr;
    TestExportForm* export_form = nullptr;
};

class DocumentsViewControlTest : public ::testing::Test
{
protected:
    DocumentsViewControlTest()
    {
        ZelkQtTests::application();
        services.resource_folder =
            ParvaneTest::write_preview_cursor_images(std::filesystem::path(services.temp_folder()) / "cursors");
        form = std::make_unique<Controls::Form>(&services.get_environment());
        form->set_bounds({20, 20, 540, 460});
        form->show(Controls::SHOW_NORMAL);
        control = new DocumentsViewControl(form.get(), services, 31, dialogs);
        control->set_bounds({0, 0, 500, 400});
    }
    ~DocumentsViewControlTest() override
    {
        // Renders stop, and the tabs go (with the form) before their documents.
        for (const auto& render : renders)
            if (PVNLib::RenderingManager* manager = render->document->get_rendering_manager())
                manager->stop_rendering();
        form->show(Controls::SHOW_HIDE);
        form->release();
        for (auto& document : documents)
            document->release();
    }

    Document* make_document(const std::wstring& name)
    {
        documents.push_back(std::make_unique<Document>(PVN::DocumentServices::get(), name));
        documents.back()->set_data_exchange(ParvaneTest::make_white_exchange(services.get_cache_storage(), 64, 48));
        return documents.back().get();
    }
    Document* add(const std::wstring& name)
    {
        Document* document = make_document(name);
        control->add_document(document);
        return document;
    }
    std::vector<std::wstring> tab_names() const
    {
        std::vector<std::wstring> names;
        for (const auto& item : control->get_items())
            names.push_back(control->get_display_name(*item));
        return names;
    }
    std::vector<double> tab_lefts() const
    {
        std::vector<double> lefts;
        for (const auto& item : control->get_items())
            lefts.push_back(item->tab_rect.left.get_value());
        return lefts;
    }
    Document* current() const { return &*control->get_current_view().get_document(); }
    // Tabs of documents rendering an example filter through the engine's manager, prepared with the pass count.
    void add_rendering_tabs(int count, std::int32_t passes)
    {
        for (int i = 0; i < count; ++i)
        {
            renders.push_back(std::make_unique<ParvaneTest::DocumentRender>(
                services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 64, 64, passes));
            control->add_document(renders.back()->document.get());
            control->get_current_view().prepare_rendering(passes);
        }
    }
    void close_rendering_tabs()
    {
        for (const auto& render : renders)
        {
            render->document->get_rendering_manager()->stop_rendering();
            control->close_document(render->document.get());
        }
    }

    ParvaneTest::DocumentTestServices services;
    TestDialogs dialogs;
    std::unique_ptr<Controls::Form> form;
    DocumentsViewControl* control = nullptr;
    std::vector<std::unique_ptr<Document>> documents;
    std::vector<std::unique_ptr<ParvaneTest::DocumentRender>> renders;
};

TEST_F(DocumentsViewControlTest, TabsShareTheStripWidth)
{
    struct Case
    {
        double strip;
        int tabs;
        double width;
    };
    const Case cases[] = {{500, 3, 150}, {500, 5, 95}, {40, 3, 5}};
    for (const Case& c : cases)
    {
        control->set_bounds({0, 0, c.strip, 400});
        control->close_all();
        for (int i = 0; i < c.tabs; ++i)
            add(L"Tab");
        std::vector<double> expected;
        for (int i = 0; i < c.tabs; ++i)
            expected.push_back(c.width * i);
        EXPECT_EQ(tab_lefts(), expected) << c.strip << " " << c.tabs;
        EXPECT_EQ(control->get_new_tab_rect().left.get_value(), c.width * c.tabs);
        EXPECT_EQ(control->get_new_tab_rect().right.get_value(), c.width * c.tabs + 25);
    }
}

// The outer ring of a tab's icon box is the box's colour faded by a fifth toward black, the corners
// no more than the edges.
TEST_F(DocumentsViewControlTest, TheIconBoxRingIsFadedAFifthTowardBlack)
{
    add(L"First");
    add(L"Second");
    control->draw_header();
    const auto& pixels = control->get_header_bitmap().get_bitmap();
    const int scale = std::max(pixels.get_display_scale(), 1);
    auto pixel = [&](double x, double y) { return pixels.get_row_data(int(y * scale)) + 4 * int(x * scale); };
    for (const auto& item : control->get_items())
    {
        const double left = item->tab_rect.left.get_value() + DocumentsViewControl::ICON_MARGIN;
        const double top = item->tab_rect.top.get_value() + DocumentsViewControl::ICON_MARGIN;
        const double right = left + DocumentsViewControl::ICON_SIZE - 1;
        const double bottom = top + DocumentsViewControl::ICON_SIZE - 1;
        const std::uint8_t* inside = pixel(left + 9, top + 9);
        const struct
        {
            const char* what;
            double x;
            double y;
        } ring[] = {{"left edge", left, top + 9},   {"top edge", left + 9, top},
                    {"right edge", right, top + 9}, {"bottom edge", left + 9, bottom},
                    {"top-left corner", left, top}, {"bottom-right corner", right, bottom}};
        for (const auto& place : ring)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel(place.x, place.y)[channel], inside[channel] * 0.8, 1.5)
                    << place.what << " channel " << channel;
    }
}

TEST_F(DocumentsViewControlTest, AddingAndClosingTabsPicksTheCurrentOne)
{
    Recorder changing;
    control->on_current_changing.subscribe(Zelk::Events::make_invoke_adapter(&changing, &Recorder::view));
    Document* a = add(L"A");
    EXPECT_TRUE(changing.views.empty());
    Document* c = add(L"C");
    EXPECT_EQ(changing.views, std::vector<Document*>{a});
    // After a source tab, or at the end when the source has no tab.
    Document* b = make_document(L"B");
    control->add_document(b, control->find_view(a), true, false);
    Document* d = make_document(L"D");
    control->add_document(d, nullptr, true, false);
    EXPECT_EQ(tab_names(), (std::vector<std::wstring>{L"A", L"B", L"C", L"D"}));

    control->select_document(b);
    control->close_current();
    EXPECT_EQ(current(), c);
    control->close_document(d);
    EXPECT_EQ(current(), c);
    control->select_document(a);
    control->close_document(c);
    EXPECT_EQ(current(), a);
    control->close_current();
    EXPECT_FALSE(control->has_documents());
    EXPECT_THROW(control->get_current_view(), Zelk::StateError);
    EXPECT_EQ(&control->get_notify_manager(), services.notify_managers.front());
}

// A filter chosen for a tab just opened sets the preview's size while the tab's source image is still being
// copied on the fetching thread: the copy stops before the caches it writes are given back, and starts again.
TEST_F(DocumentsViewControlTest, ANewPreviewSizeDuringTheSourceCopyStopsTheCopyAndStartsItAgain)
{
    Document* document = make_document(L"Large");
    document->set_data_exchange(ParvaneTest::make_white_exchange(services.get_cache_storage(), 2048, 2048));
    control->add_document(document, nullptr, false, true);
    PVN::DocumentView& view = control->get_current_view();
    PVN::FetchingManager& fetching = *view.get_fetching_manager();
    for (int refresh = 0; refresh < 40 && !fetching.is_idle(); ++refresh)
    {
        ASSERT_NO_THROW(control->refresh_current_preview()) << refresh;
        EXPECT_FALSE(fetching.is_idle()) << refresh;
        ParvaneTest::run_environment(services.get_environment(), 0.002, false);
    }
    for (int slice = 0; slice < 300 && !(fetching.is_idle() && view.source_fetched); ++slice)
        ParvaneTest::run_environment(services.get_environment(), 0.1, false);
    EXPECT_TRUE(view.source_fetched);
}

// A document's export-run flag does not keep its tab: the window is closed to input while a run lasts, so every
// way of closing a tab closes it as any other.
TEST_F(DocumentsViewControlTest, TabsInAnExportRunCloseAsAnyOther)
{
    add(L"A");
    Document* b = add(L"B");
    add(L"C");
    Document* d = add(L"D");
    for (Document* document : {b, d})
        document->set_in_export_run(true);
    control->close_document(b);
    EXPECT_EQ(tab_names(), (std::vector<std::wstring>{L"A", L"C", L"D"}));
    control->select_document(d);
    control->close_current();
    EXPECT_EQ(tab_names(), (std::vector<std::wstring>{L"A", L"C"}));
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_MOVED, 160, 10, 0);
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, 160, 10, MIDDLE);
    EXPECT_EQ(tab_names(), std::vector<std::wstring>{L"A"});
    Document* e = add(L"E");
    e->set_in_export_run(true);
    control->close_all();
    EXPECT_FALSE(control->has_documents());
}

TEST_F(DocumentsViewControlTest, UniqueNamesAndRenaming)
{
    add(L"Image");
    add(L"Image1");
    EXPECT_EQ(control->make_unique_name(), L"Image2");
    control->close_all();
    add(L"Image1");
    EXPECT_EQ(control->make_unique_name(), L"Image");

    control->rename_current();
    control->get_rename_edit().set_text(L"   ");
    control->commit_rename();
    EXPECT_EQ(tab_names(), std::vector<std::wstring>{L"Image1"});
    control->rename_current();
    control->get_rename_edit().set_text(L"  Holiday ");
    control->commit_rename();
    EXPECT_EQ(tab_names(), std::vector<std::wstring>{L"Holiday"});
    EXPECT_FALSE(control->is_renaming());

    // An artboard tab keeps its name when another artboard of the project has the new one.
    PVN::XProject project(PVN::DocumentServices::get(), services.temp_folder() + L"/Project");
    services.project = &project;
    auto* sky = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sky"));
    project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sea"));
    documents.push_back(std::make_unique<Document>(*sky));
    control->add_document(documents.back().get());
    Recorder renamed;
    control->on_artboard_renamed.subscribe(Zelk::Events::make_invoke_adapter(&renamed, &Recorder::view));
    control->rename_current();
    control->get_rename_edit().set_text(L"Sea");
    control->commit_rename();
    EXPECT_EQ(sky->get_name(), L"Sky");
    EXPECT_TRUE(renamed.views.empty());
    control->rename_current();
    control->get_rename_edit().set_text(L"Sunset");
    control->commit_rename();
    EXPECT_EQ(sky->get_name(), L"Sunset");
    EXPECT_EQ(renamed.views.size(), 1u);
    control->close_all();
    services.project = nullptr;
    project.release();
}

TEST_F(DocumentsViewControlTest, DraggingATabReordersAndStaysInTheStrip)
{
    add(L"A");
    add(L"B");
    add(L"C");
    Recorder changed;
    control->on_documents_changed.subscribe(Zelk::Events::make_invoke_adapter(&changed, &Recorder::notification));
    // C dragged left over more than half of B.
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, 340, 10, LEFT);
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DRAGGED, 250, 10, LEFT);
    EXPECT_EQ(tab_names(), (std::vector<std::wstring>{L"A", L"C", L"B"}));
    EXPECT_EQ(changed.notifications, 1);
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_UP, 250, 10, LEFT);
    EXPECT_EQ(tab_lefts(), (std::vector<double>{0, 150, 300}));

    // Not past the "+" button, not left of 0.
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, 20, 10, LEFT);
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DRAGGED, -200, 10, LEFT);
    EXPECT_EQ(control->get_items().front()->tab_rect.left.get_value(), 0);
    // Moved in steps, as a hand drags: it passes each neighbour in turn.
    for (double x = 20; x <= 900; x += 30)
        send_mouse(*control, Zelk::EC_EVENT_MOUSE_DRAGGED, x, 10, LEFT);
    EXPECT_LE(control->get_current_item()->tab_rect.right.get_value(), control->get_new_tab_rect().left.get_value());
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_UP, 900, 10, LEFT);
    EXPECT_EQ(tab_names(), (std::vector<std::wstring>{L"C", L"B", L"A"}));

    // A middle click closes the tab under the pointer.
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_MOVED, 160, 10, 0);
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, 160, 10, MIDDLE);
    EXPECT_EQ(tab_names(), (std::vector<std::wstring>{L"C", L"A"}));
    EXPECT_EQ(control->get_tooltip_text({20, 10}), L"C");
    EXPECT_EQ(control->get_tooltip_text({310, 10}), L"New tab");
}

// Background tabs whose document has a filter but no preview yet are passed over when renders stop and restart.
TEST_F(DocumentsViewControlTest, BackgroundRendersStopAndRestartPastTabsWithoutAPreviewStorage)
{
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(filter.load(ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), version),
              PVNLib::FILTER_READ_OK);
    Document* waiting = make_document(L"Waiting");
    waiting->create_rendering_manager(PVN::DocumentServices::get());
    waiting->set_filter(&filter);
    ASSERT_EQ(waiting->get_preview_storage(), nullptr);
    control->add_document(waiting);
    add(L"Shown");
    EXPECT_NO_THROW(control->stop_background_rendering());
    EXPECT_NO_THROW(control->restart_background_rendering());
    control->close_all();
}

// A render failure is raised on as the current tab's only for the current tab, and as a tab's for any tab.
TEST_F(DocumentsViewControlTest, RenderFailuresReachTheCurrentTabsEventOnlyFromTheCurrentTab)
{
    Document* background = add(L"A");
    Document* shown = add(L"B");
    Recorder current;
    Recorder any;
    control->on_current_render_failed.subscribe(Zelk::Events::make_invoke_adapter(&current, &Recorder::view));
    control->on_render_failed.subscribe(Zelk::Events::make_invoke_adapter(&any, &Recorder::view));
    for (Document* document : {background, shown})
    {
        PVN::DocumentView* view = control->find_view(document);
        ASSERT_NE(view, nullptr);
        PVN::DocumentViewEventArgs failed(view, document);
        view->on_render_failed.raise(failed);
    }
    EXPECT_EQ(current.views, std::vector<Document*>{shown});
    EXPECT_EQ(any.views, (std::vector<Document*>{background, shown}));
}

// A press that closes closes the tab it lands on, though hover last marked another (the pointer still since).
TEST_F(DocumentsViewControlTest, AClosingPressClosesTheTabItLandsOn)
{
    struct Case
    {
        const char* what;
        double x;
        std::uint32_t button;
        std::int64_t clicks;
    };
    const Case cases[] = {{"middle press", 20, MIDDLE, 1},
                          {"left press on the glyph", 137, LEFT, 1},
                          {"double click on the glyph", 137, LEFT, 2}};
    for (const Case& c : cases)
    {
        add(L"A");
        add(L"B");
        add(L"C");
        send_mouse(*control, Zelk::EC_EVENT_MOUSE_MOVED, 310, 10, 0);
        ASSERT_TRUE(control->get_items().back()->hot) << c.what;
        const double y = control->get_items().front()->close_rect.top.get_value() + 2;
        send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, c.x, y, c.button, 0, c.clicks);
        EXPECT_EQ(tab_names(), (std::vector<std::wstring>{L"B", L"C"})) << c.what;
        control->close_all();
    }
}

TEST_F(DocumentsViewControlTest, TheEmptyStateOffersANewTab)
{
    ParvaneTest::run_environment(services.get_environment(), 0.2, true);
    QImage shot = control->get_handle().get_view()->get_native_view()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const Zelk::Graphics::Rect link = control->get_link_rect();
    EXPECT_GE(link.top.get_value(), 100);
    EXPECT_GT(link.get_width().get_value(), 10);
    // Centred: the text and the link together sit around the middle.
    EXPECT_GT(link.right.get_value(), 250);
    // The face colour beside the dark panel of the empty view, and the link in the link colour on the panel.
    const qreal ratio = shot.devicePixelRatio();
    const auto at = [&](double x, double y) { return shot.pixelColor(int(x * ratio), int(y * ratio)); };
    const auto near = [](const QColor& c, Controls::RGBColor expected, int tolerance) {
        return std::abs(c.red() - expected.red) <= tolerance && std::abs(c.green() - expected.green) <= tolerance &&
               std::abs(c.blue() - expected.blue) <= tolerance;
    };
    EXPECT_TRUE(near(at(496, 200), Controls::Utils::get_system_color(1), 2));
    EXPECT_TRUE(near(at(250, 80), Controls::Utils::get_system_color(2000), 2));
    bool link_coloured = false;
    for (double y = link.top.get_value(); y < link.bottom.get_value() && !link_coloured; y += 0.5)
        for (double x = link.left.get_value(); x < link.right.get_value() && !link_coloured; x += 0.5)
            link_coloured = near(at(x, y), Controls::Utils::get_system_color(1004), 24);
    EXPECT_TRUE(link_coloured);
    Recorder empty;
    control->on_empty_link.subscribe(Zelk::Events::make_invoke_adapter(&empty, &Recorder::notification));
    const double x = (link.left.get_value() + link.right.get_value()) / 2;
    const double y = (link.top.get_value() + link.bottom.get_value()) / 2;
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_UP, x, y, LEFT);
    EXPECT_EQ(empty.notifications, 1);
    Recorder new_tab;
    control->on_new_tab_request.subscribe(Zelk::Events::make_invoke_adapter(&new_tab, &Recorder::view));
    send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, 10, 10, LEFT);
    EXPECT_EQ(new_tab.views.size(), 1u);
}

TEST_F(DocumentsViewControlTest, TheGammaNoticeNamesTheGamma)
{
    add(L"Image");
    control->show_gamma_notice(true, 0, 2.2);
    auto& board = *static_cast<ParvaneTest::RecordingNotifyManager*>(control->get_current_view().get_notify_manager());
    ASSERT_NE(board.find(L"GammaCorrectionMessageID"), nullptr);
    const std::wstring& text = board.find(L"GammaCorrectionMessageID")->text;
    EXPECT_EQ(text.rfind(L"The image was gamma-corrected to gamma 2.2 during loading.", 0), 0u);
    EXPECT_NE(text.find(L"For details, see "), std::wstring::npos);
    control->hide_gamma_notice();
    EXPECT_FALSE(board.has_message(L"GammaCorrectionMessageID"));
}

TEST_F(DocumentsViewControlTest, ChangedOptionsReachEveryTab)
{
    // Two render-ready tabs whose pass count differs from the option: both are rebuilt.
    add_rendering_tabs(2, 1);
    services.options().set_progressive_passes(4);
    const std::int32_t passes = services.options().get_progressive_passes();
    ASSERT_NE(passes, 1);
    // The application posts its options event to the user-interface environment; the control handles it.
    PVN::OptionsChangedEvent changed;
    services.get_environment().send_event(changed);
    for (const auto& render : renders)
        EXPECT_EQ(render->document->get_preview_storage()->get_first_pass(), passes);
    close_rendering_tabs();
    EXPECT_FALSE(control->has_documents());
}

TEST_F(DocumentsViewControlTest, AFinishedRenderShowsItsTimeOnlyInABackgroundTab)
{
    services.options().set_show_rendering_complete_notice(true);
    add_rendering_tabs(2, 0);
    // The second tab is the current one; the first renders in the background. The views take the managers'
    // events; the control relays their progress.
    FinishedRenders finished{&services.get_environment()};
    control->on_render_progress.subscribe(Zelk::Events::make_invoke_adapter(&finished, &FinishedRenders::progress));
    for (const auto& render : renders)
    {
        render->document->get_rendering_manager()->start_rendering();
        services.get_environment().run();
    }
    EXPECT_EQ(finished.count, 2);
    const auto timing = [&](std::size_t index) {
        return static_cast<ParvaneTest::RecordingNotifyManager*>(
                   control->find_view(renders[index]->document.get())->get_notify_manager())
            ->find(L"TimingMessageID");
    };
    const std::wstring text = timing(0) != nullptr ? timing(0)->text : L"";
    EXPECT_NE(text.find(L"Elapsed time: "), std::wstring::npos) << "no timing notice in the background tab";
    EXPECT_EQ(timing(1), nullptr);
    close_rendering_tabs();
}

// A render's progress redraws the tab's icon and repaints the control, its strip with the new icon.
TEST_F(DocumentsViewControlTest, ProgressRepaintsTheStripWithTheTabsNewIcon)
{
    add_rendering_tabs(1, 0);
    PVN::DocumentView& view = control->get_current_view();
    QWidget* strip = control->get_handle().get_view()->get_native_view();
    PaintCounter strip_paints;
    strip->installEventFilter(&strip_paints);
    QTest::qWait(50);
    strip_paints.count = 0;
    for (int percent : {10, 20, 30})
    {
        PVN::DocumentViewProgressEventArgs progress(&view, renders.back()->document->get_rendering_manager(), percent,
                                                    false);
        view.on_render_progress.raise(progress);
    }
    // A generous guard against a hang, not a time bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip_paints.count > 0; }, 5000));
    strip->removeEventFilter(&strip_paints);
    close_rendering_tabs();
}

// A tab whose picture is too small for an icon gets no repaint from its progress notifications; the change of its
// render state repaints the strip, so that its progress bar goes when the render ends.
TEST_F(DocumentsViewControlTest, ARenderStateChangeRepaintsTheStripOfATabWithoutAnIcon)
{
    renders.push_back(std::make_unique<ParvaneTest::DocumentRender>(
        services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 8, 8, 0));
    control->add_document(renders.back()->document.get());
    PVN::DocumentView& view = control->get_current_view();
    view.prepare_rendering(0);
    QWidget* strip = control->get_handle().get_view()->get_native_view();
    PaintCounter strip_paints;
    strip->installEventFilter(&strip_paints);
    QTest::qWait(50);
    strip_paints.count = 0;
    PVN::DocumentViewProgressEventArgs state(&view, renders.back()->document->get_rendering_manager(), 100, true);
    view.on_render_state_changed.raise(state);
    // A generous guard against a hang, not a time bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip_paints.count > 0; }, 5000));
    strip->removeEventFilter(&strip_paints);
    close_rendering_tabs();
}

// The colour inspector is asked for once, while the control is built, for the control's parent; the control keeps
// it, every tab's view shows into it, and the control's release releases and frees it.
TEST_F(DocumentsViewControlTest, TheColourInspectorIsMadeForTheParentWhileTheControlIsBuiltAndGoesWithIt)
{
    EXPECT_EQ(dialogs.log, std::vector<std::string>{"inspector made"});
    EXPECT_EQ(dialogs.inspector_owner, form.get());
    EXPECT_EQ(control->get_color_inspector(), dialogs.inspector);

    add_rendering_tabs(2, 0);
    for (const auto& render : renders)
    {
        control->select_document(render->document.get());
        Controls::FilterPreview& preview = *control->get_current_view().get_preview();
        preview.set_mouse_mode(Controls::FilterPreview::MOUSE_INSPECT);
        const Controls::ControlRect client = preview.get_client_rect();
        send_mouse(preview, Zelk::EC_EVENT_MOUSE_DOWN, client.width() / 2, client.height() / 2, LEFT);
        send_mouse(preview, Zelk::EC_EVENT_MOUSE_UP, client.width() / 2, client.height() / 2, LEFT);
    }
    EXPECT_EQ(dialogs.log, (std::vector<std::string>{"inspector made", "inspector shown", "inspector hidden",
                                                     "inspector shown", "inspector hidden"}));
    close_rendering_tabs();

    // A control of its own, released with its window.
    TestDialogs own;
    Controls::Form window(&services.get_environment());
    auto* second = new DocumentsViewControl(&window, services, 31, own);
    EXPECT_EQ(own.inspector_owner, &window);
    EXPECT_EQ(second->get_color_inspector(), own.inspector);
    // The window's release frees the control with its children, and the control frees its inspector.
    window.release();
    EXPECT_EQ(own.log, (std::vector<std::string>{"inspector made", "inspector released", "inspector freed"}));
}

// An export asks for the dialog over the manager and the control, owned by the control's parent, and runs it:
// while it runs, the tabs' render progress and previews reach that dialog; afterwards it is released and freed,
// also when its run fails, and no progress reaches it any more.
TEST_F(DocumentsViewControlTest, AnExportRunsTheDialogTheControlMadeAndFreesItAfterwards)
{
    add_rendering_tabs(1, 0);
    PVN::DocumentView& view = control->get_current_view();
    PVNLib::RenderingManager* rendering = renders.back()->document->get_rendering_manager();
    const auto raise_progress = [&](std::int32_t percent) {
        PVN::DocumentViewProgressEventArgs progress(&view, rendering, percent, false);
        view.on_render_progress.raise(progress);
    };
    struct Case
    {
        const char* name;
        bool fails;
        std::int32_t result;
    };
    for (const Case& test : {Case{"accepted", false, 1}, Case{"cancelled", false, 2}, Case{"failed", true, 0}})
    {
        SCOPED_TRACE(test.name);
        dialogs.log.clear();
        dialogs.export_run = [&](TestExportForm& running) -> std::int32_t {
            EXPECT_EQ(&running, dialogs.export_form);
            raise_progress(40);
            EXPECT_EQ(running.progress, (std::vector<std::pair<PVN::DocumentView*, std::int32_t>>{{&view, 40}}));
            EXPECT_EQ(running.previews, std::vector<PVN::DocumentView*>{&view});
            if (test.fails)
                throw Zelk::StateError(L"The dialog failed.");
            return test.result;
        };
        PVN::ExportManager manager(PVN::DocumentServices::get());
        std::int32_t result = -1;
        if (test.fails)
            EXPECT_THROW(control->run_export(manager), Zelk::StateError);
        else
            result = control->run_export(manager);
        EXPECT_EQ(result, test.fails ? -1 : test.result);
        EXPECT_EQ(dialogs.export_owner, form.get());
        EXPECT_EQ(dialogs.export_manager, &manager);
        EXPECT_EQ(dialogs.export_view, control);
        EXPECT_EQ(dialogs.log, (std::vector<std::string>{"export form made", "export form run", "export form released",
                                                         "export form freed"}));
        // The dialog is gone: later progress goes to the control's own event only.
        raise_progress(60);
        manager.release();
    }
    close_rendering_tabs();
}

} // namespace
