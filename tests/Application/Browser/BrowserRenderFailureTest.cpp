// What the main window writes from a render that fails (a script that raises an error): Save Image As and
// File > Export... write nothing and end, whether the failure came before they began or while their
// "Rendering..." wait ran, and tell why.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/ExportAnswers.h"
#include "Application/DialogTestSupport.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyInterfaces.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
namespace Ids = PVN::BrowserMenuIds;

const std::wstring NOT_COMPLETED =
    L"The image could not be saved because the rendering was not completed successfully.";
const std::wstring FAILED_DURING_WAIT =
    L"An error has occurred during the rendering process. The image could not be saved.";

// Names the file in the save panel that the running command shows and confirms it.
void choose_in_save_panel(const fs::path& file)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        auto* panel = qobject_cast<QFileDialog*>(widget);
        if (panel == nullptr || !panel->isVisible())
            continue;
        panel->setDirectory(QString::fromStdString(file.parent_path().string()));
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(file.filename().string()));
        static_cast<QDialog*>(panel)->accept();
        return;
    }
    ADD_FAILURE() << "no save panel";
}

class BrowserRenderFailureTest : public BrowserMessagesTest
{
protected:
    void SetUp() override
    {
        BrowserMessagesTest::SetUp();
        if (HasFatalFailure())
            return;
        folder = home.root() / "pictures";
        fs::create_directories(folder);
        // PFM has no options window.
        application->get_file_format_options().set_default_format(L"PFM");
        // The script map of the examples with a script whose every sample raises an error.
        std::ifstream file(fs::path(PARVANE_EXAMPLES_DIR) / "filters/scripts/DefaultMap.pvxml");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string empty_script = "<Script value=\"\"/>";
        const std::size_t at = text.find(empty_script);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, empty_script.size(),
                     "<Script value=\"function prepare()\\[br]end\\[br]\\[br]function get_sample(x, y)\\[br]\\[tb]"
                     "error(&quot;boom&quot;)\\[br]end\"/>");
        const fs::path path = home.root() / "Failing.pvxml";
        std::ofstream(path) << text;
        PVNLib::Version version;
        ASSERT_EQ(failing.load(path.wstring(), version), PVNLib::FILTER_READ_OK);
        failing.set_offline_id(L"FailingScript");
        choose_in_list(list_filter(failing), failing);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(run_until([&] { return idle() && failed(); }, 60, false)) << "the render did not fail";
        take_messages();
    }
    bool idle() { return window->get_form().is_enabled() && !window->is_loading_image(); }
    // The active tab tells a script error of its render.
    bool failed()
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        return view != nullptr && view->get_notify_manager()->has_message(L"EditFilter");
    }
    // The draft mode renders the failing filter anew, which fails again; a save or an export then renders at
    // full quality again and waits for that render.
    void enter_draft_mode()
    {
        Controls::PushButton& draft = window->get_render_strip().get_draft_mode_button();
        Controls::ControlNotificationEventArgs click(&draft);
        draft.click_event.raise(click);
        PVN::Document& document = *window->get_active_document();
        ASSERT_TRUE(document.is_draft_mode());
        ASSERT_TRUE(
            run_until([&] { return idle() && document.get_rendering_manager()->is_rendering_complete(); }, 60, false));
        take_messages();
    }
    std::size_t files() { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); }
    // Save Image As into the folder, run until the window is idle again (a wait left running fails this).
    void save()
    {
        later({[&] { choose_in_save_panel(folder / "picture"); }});
        window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
        EXPECT_TRUE(run_until([&] { return idle(); }, 60, false)) << "the save did not end";
    }

    fs::path folder;
    PVNLib::FilterInfo failing;
    // A second tab's filter, which the window holds until it is released.
    PVNLib::FilterInfo other;
};

// The render had failed before the save: nothing is waited for, the picture's holes are told.
TEST_F(BrowserRenderFailureTest, SaveImageAsOfARenderThatFailedTellsItWasNotCompleted)
{
    ASSERT_TRUE(window->get_active_document()->get_rendering_manager()->is_rendering_complete());
    save();
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{NOT_COMPLETED});
    EXPECT_EQ(files(), 0u);
}

// In draft mode the save renders anew at full quality and waits for it: the render's failure ends that wait, is
// told, and the draft mode comes back.
TEST_F(BrowserRenderFailureTest, ASaveWhoseWaitMeetsTheFailureEndsAndTellsIt)
{
    PVN::Document& document = *window->get_active_document();
    enter_draft_mode();
    if (HasFatalFailure())
        return;
    save();
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{FAILED_DURING_WAIT});
    EXPECT_EQ(files(), 0u);
    EXPECT_TRUE(document.is_draft_mode());
}

// File > Export... of the failing tab renders it anew at full quality; the failure ends the export's wait and
// nothing is written.
TEST_F(BrowserRenderFailureTest, AnExportWhoseWaitMeetsTheFailureEndsAndWritesNothing)
{
    PVN::Document& document = *window->get_active_document();
    enter_draft_mode();
    if (HasFatalFailure())
        return;
    {
        ExportAnswers answers(folder, application->get_environment());
        window->export_images();
        EXPECT_TRUE(run_until([&] { return idle(); }, 60, false)) << "the export did not end";
    }
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{FAILED_DURING_WAIT});
    EXPECT_EQ(files(), 0u);
    EXPECT_TRUE(document.is_draft_mode());
}

// An export of a tab whose render had failed before: nothing to wait for, the holes are told.
TEST_F(BrowserRenderFailureTest, AnExportOfARenderThatFailedTellsItWasNotCompleted)
{
    {
        ExportAnswers answers(folder, application->get_environment());
        window->export_images();
        EXPECT_TRUE(run_until([&] { return idle(); }, 60, false)) << "the export did not end";
    }
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{NOT_COMPLETED});
    EXPECT_EQ(files(), 0u);
}

// An export of all tabs waits for a failing tab behind the active one as well: that tab's failure, though not the
// current tab's, ends the wait, and nothing is written, not even the other tab's picture.
TEST_F(BrowserRenderFailureTest, AnExportEndsWhenATabBehindTheActiveOneFails)
{
    enter_draft_mode();
    if (HasFatalFailure())
        return;
    PVN::Document& failing_tab = *window->get_active_document();
    window->new_tab();
    show_example_in_list(other, L"color/BrightnessContrast.pvxml", L"RenderFailureOther");
    ASSERT_NE(window->get_active_document(), &failing_tab);
    take_messages();
    {
        ExportAnswers answers(folder, application->get_environment());
        window->export_images();
        EXPECT_TRUE(run_until([&] { return idle(); }, 60, false)) << "the export did not end";
    }
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{FAILED_DURING_WAIT});
    EXPECT_EQ(files(), 0u);
    EXPECT_TRUE(failing_tab.is_draft_mode());
}

// Copy Image does not wait for the render: a copy of the failed render's picture, which has holes, says that it
// was partially rendered.
TEST_F(BrowserRenderFailureTest, ACopyOfAFailedRenderIsNoticedAsPartial)
{
    window->get_form().get_main_menu().get_item(Ids::COPY_IMAGE)->click();
    ASSERT_TRUE(run_until([&] { return idle(); }, 60, true));
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->get_notify_manager()->has_message(L"CopyingNotFullyRenderedImage"));
    EXPECT_TRUE(take_messages().empty());
}

} // namespace
