// File > Export... of the main window, answered as a user answers it: the run writes every row's file and gives
// the documents their draft mode back; a file that cannot be opened ends the run with the reason and writes
// nothing; cancelling the "Rendering..." window the run waits in writes nothing, and the next export is not
// cancelled by that Cancel.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/ExportAnswers.h"
#include "Application/Browser/LoadCancelClick.h"
#include "Application/DialogTestSupport.h"

#include "Application/Documents/Model/Document.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Strings.h"

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
namespace Ids = PVN::BrowserMenuIds;

class BrowserExportTest : public BrowserMessagesTest
{
protected:
    void SetUp() override
    {
        BrowserMessagesTest::SetUp();
        if (HasFatalFailure())
            return;
        show_example(surface, L"LitSurface.pvxml", L"LitSurfaceExport");
        if (HasFatalFailure())
            return;
        application->get_file_format_options().set_default_format(L"PNG");
        folder = home.root() / "exported";
        fs::create_directories(folder);
    }
    bool idle() { return window->get_form().is_enabled() && window->is_preview_complete(); }
    // The folder's entries by name, each with its first bytes ("dir" for a folder).
    std::map<std::string, std::string> entries()
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            std::string start = "dir";
            if (!entry.is_directory())
            {
                std::ifstream file(entry.path(), std::ios::binary);
                start.assign(4, '\0');
                file.read(start.data(), 4);
                start.resize(static_cast<std::size_t>(file.gcount()));
            }
            found[entry.path().filename().string()] = start;
        }
        return found;
    }
    // Runs File > Export... over every row into the folder until the window is idle again with the condition.
    bool run_export(const std::function<bool()>& done)
    {
        ExportAnswers answers(folder, application->get_environment());
        window->get_form().get_main_menu().get_item(Ids::EXPORT)->click();
        return run_until([&] { return idle() && done(); }, 120, true);
    }
    void click_draft_mode()
    {
        Controls::PushButton& draft = window->get_render_strip().get_draft_mode_button();
        Controls::ControlNotificationEventArgs click(&draft);
        draft.click_event.raise(click);
    }
    void turn_draft_mode_on()
    {
        click_draft_mode();
        ASSERT_TRUE(window->get_active_document()->is_draft_mode());
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    }

    PVNLib::FilterInfo surface;
    fs::path folder;
};

// Every row is written as a picture of its format, nothing else stays in the folder, and the document that left
// its draft mode for the run has it back; no message is shown.
TEST_F(BrowserExportTest, AnExportWritesEveryRowAndGivesTheDraftModeBack)
{
    turn_draft_mode_on();
    const PVN::Document& document = *window->get_active_document();
    ASSERT_TRUE(run_export([&] { return !entries().empty(); }));
    const std::map<std::string, std::string> files = entries();
    EXPECT_GT(files.size(), 1u);
    for (const auto& [name, start] : files)
    {
        EXPECT_EQ(fs::path(name).extension(), ".png") << name;
        EXPECT_EQ(start, "\x89PNG") << name;
    }
    EXPECT_TRUE(document.is_draft_mode());
    EXPECT_TRUE(take_messages().empty());
}

// A tab left while it rendered stopped its render; an export of its rows renders it on and writes them all.
TEST_F(BrowserExportTest, AnExportRendersOnATabLeftWhileItRendered)
{
    PVN::Document* first = window->get_active_document();
    window->restart_preview(false);
    ASSERT_FALSE(first->get_rendering_manager()->is_rendering_complete());
    window->new_tab();
    ASSERT_TRUE(run_until([&] { return window->get_active_document() != first; }, 20));
    // The tab shown has no filter: the run ends when the window takes input again with the files written.
    ExportAnswers answers(folder, application->get_environment());
    window->get_form().get_main_menu().get_item(Ids::EXPORT)->click();
    EXPECT_TRUE(run_until([&] { return window->get_form().is_enabled() && !entries().empty(); }, 120, true));
    EXPECT_GT(entries().size(), 1u);
    EXPECT_TRUE(take_messages().empty());
}

// A folder standing at every row's path: the first file cannot be opened, the run ends with a message that names
// its path, nothing is written, the folders stay, and the window is enabled with the draft mode back.
TEST_F(BrowserExportTest, AFileThatCannotBeOpenedEndsTheExportWithItsReasonAndWritesNothing)
{
    ASSERT_TRUE(run_export([&] { return !entries().empty(); }));
    std::map<std::string, std::string> blocked = entries();
    ASSERT_FALSE(blocked.empty());
    take_messages();
    for (auto& [name, start] : blocked)
    {
        fs::remove(folder / name);
        fs::create_directories(folder / name);
        start = "dir";
    }
    turn_draft_mode_on();
    // The rows' paths exist: the dialog asks to overwrite them, which is answered.
    QTimer overwrite;
    QObject::connect(&overwrite, &QTimer::timeout, [this] {
        if (Controls::Form* form = Controls::Form::get_running_form(application->get_environment()))
            if (auto* button = find_control<Controls::PushButton>(*form, L"Overwrite"))
                button->perform_click();
    });
    overwrite.start(10);
    std::vector<std::wstring> messages;
    ASSERT_TRUE(run_export([&] {
        for (const std::wstring& message : take_messages())
            messages.push_back(message);
        return !messages.empty();
    }));
    ASSERT_EQ(messages.size(), 1u);
    bool named = false;
    for (const auto& entry : blocked)
        named = named || messages.front().find((folder / entry.first).wstring()) != std::wstring::npos;
    EXPECT_TRUE(named) << Zelk::Strings::to_utf8(messages.front());
    EXPECT_EQ(entries(), blocked);
    EXPECT_TRUE(window->get_active_document()->is_draft_mode());
}

// Cancelling the wait for the full-size render (the draft mode is left for the run) writes nothing, shows nothing
// and gives the draft mode back; an export right after it that waits for nothing runs whole.
TEST_F(BrowserExportTest, CancellingTheRenderWaitWritesNothingAndLeavesTheNextExportWhole)
{
    turn_draft_mode_on();
    {
        // Cancel of the first window the export runs besides its own dialog: the "Rendering..." wait.
        RunningFormCancel cancel(application->get_environment(), L"Export");
        ASSERT_TRUE(run_export([&] { return cancel.clicked(); }));
    }
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(take_messages().empty());
    EXPECT_TRUE(window->get_active_document()->is_draft_mode());

    // Out of the draft mode the next export has nothing to wait for: its write is the first to read the progress
    // window's Cancel.
    click_draft_mode();
    ASSERT_FALSE(window->get_active_document()->is_draft_mode());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_TRUE(run_export([&] { return !entries().empty(); }));
    EXPECT_TRUE(take_messages().empty());
    for (const auto& [name, start] : entries())
        EXPECT_EQ(start, "\x89PNG") << name;
}

} // namespace
