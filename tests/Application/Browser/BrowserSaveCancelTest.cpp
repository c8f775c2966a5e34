// Cancel of Save Image and Export, measured through the progress window's own button: the rendered lit surface
// written by the window's own save and export jobs (and the editor's save), over a slow disk (each row takes a
// while), cancelled mid-way. The click does not wait for the worker, the save ends at its next report and leaves no
// file under the final name; the file that was there stays as it was. (The last row's report ends the operation
// and its progress window: there is no Cancel while the file is finished.)
#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/ExportImagesJob.h"
#include "Application/Browser/ImageOutputFile.h"
#include "Application/Browser/SaveImageJob.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Export/ExportItem.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Editor/EditorImageWork.h"
#include "Application/Startup/LocalApplication.h"

#include "ProgressCancelClick.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
using Operation = PVN::FileProcessingOperation;

std::map<std::string, std::string> files_in(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        // The first bytes tell an earlier file from a written picture.
        std::ifstream file(entry.path(), std::ios::binary);
        std::string start(16, '\0');
        file.read(start.data(), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(file.gcount()));
        files[entry.path().filename().string()] = start;
    }
    return files;
}

class BrowserSaveCancelTest : public BrowserWindowTest
{
protected:
    // One listed PNG item of the shown channel for each suffix.
    void add_png_items(PVN::ExportManager& manager, std::initializer_list<const wchar_t*> suffixes)
    {
        for (const wchar_t* suffix : suffixes)
        {
            PVNLib::ExportRenderingInfo::ExportChannelInfo info;
            info.Suffix = suffix;
            manager.get_items().push_back(std::make_unique<PVN::ExportItem>(document, channel, info));
            manager.get_items().back()->set_listed(true);
            manager.get_items().back()->get_file_format_options().set_default_format(std::wstring(L"PNG"));
            manager.get_items().back()->set_channel_suffix(suffix);
        }
    }
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        show_example(surface, L"LitSurface.pvxml", L"LitSurfaceCancel");
        if (HasFatalFailure())
            return;
        document = window->get_active_document();
        channel =
            document->get_channel_sets().at(static_cast<std::size_t>(document->get_channels_settings().set)).current;
        ASSERT_NE(document->get_result_cache(channel), nullptr);
        ASSERT_TRUE(document->get_result_cache(channel)->is_complete());
        owner = std::make_unique<Controls::Form>(&application->get_environment());
        form = std::make_unique<PVN::FileProcessingForm>(owner.get());
        host = std::make_unique<PVN::BrowserOperationHost>(application->get_environment(), *owner, *form, nullptr);
        folder = home.root() / "pictures";
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        host.reset();
        if (form)
            form->release();
        form.reset();
        if (owner)
            owner->release();
        owner.reset();
        BrowserWindowTest::TearDown();
    }
    // Runs the work as an operation of the kind whose progress window's Cancel is clicked once the window is up,
    // after the second report (mid-way) or after the last row's (while the file is finished); the work's reports
    // after the click come from a slow disk.
    struct Run
    {
        Operation::Outcome outcome = Operation::Outcome::none;
        bool clicked = false;
        int reports_after_click = 0;
        double click_blocked = -1.0;
    };
    Run run_cancelled(Operation::Kind kind, bool at_the_end,
                      const std::function<void(const Operation::Progress&)>& work)
    {
        Run result;
        Operation operation(kind, this, *host);
        ProgressCancelClick cancel(*form);
        bool held = false;
        operation.start(
            [&](const Operation::Progress& progress) {
                work([&](std::uint32_t step, std::uint32_t count, std::uint64_t stage, std::uint64_t stages) {
                    if (held)
                    {
                        cancel.report();
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                    else if (step == 1 && at_the_end)
                        cancel.wait_until_shown(progress, step, count);
                    else if (at_the_end ? step + 1 == count : step == 1)
                    {
                        // The click comes once this report has passed: the work's next check answers it.
                        held = true;
                        cancel.hold(progress, step, count);
                        return;
                    }
                    progress(step, count, stage, stages);
                });
            },
            [&](Operation::Outcome outcome, const Zelk::Exception*) { result.outcome = outcome; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (operation.get_state() != Operation::State::ended && std::chrono::steady_clock::now() < deadline)
            ParvaneTest::run_environment(application->get_environment(), 0.05, true);
        result.click_blocked = cancel.click_blocked_seconds();
        result.clicked = cancel.clicked();
        result.reports_after_click = cancel.reports_after_click();
        cancel.stop();
        return result;
    }

    PVNLib::FilterInfo surface;
    PVN::Document* document = nullptr;
    std::uint64_t channel = 0;
    std::unique_ptr<Controls::Form> owner;
    std::unique_ptr<PVN::FileProcessingForm> form;
    std::unique_ptr<PVN::BrowserOperationHost> host;
    fs::path folder;
};

// The main window's save job, and the editor's save of its result over the same render.
TEST_F(BrowserSaveCancelTest, ACancelledSaveImageEndsAtOnceAndKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        bool editor;
        bool at_the_end;
        const wchar_t* format;
    };
    for (const Case& test : {Case{"the window's, mid-way", false, false, L"PNG"},
                             Case{"the window's, mid-way in a PFM", false, false, L"PFM"},
                             Case{"the editor's, mid-way", true, false, L"PNG"}})
    {
        SCOPED_TRACE(test.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "picture") << "old picture";
        const std::wstring path = (folder / "picture").wstring();
        // The window opens the file before its worker starts, and deletes what was written when the save ends
        // cancelled.
        PVN::ImageOutputFile output(path);
        PVN::SaveImageJob job;
        job.output = &output;
        job.format = PVNCommon::FileFormatOptions::get_format_index(test.format);
        job.exchange = document->get_data_exchange();
        job.cache = document->get_result_cache(channel);
        job.format_options = application->get_file_format_options().clone_format_options(test.format);
        const Run run =
            run_cancelled(Operation::Kind::save_image, test.at_the_end, [&](const Operation::Progress& progress) {
                if (test.editor)
                    PVN::EditorImageWork::save_result(*job.exchange, *job.cache, *job.format_options, false, path,
                                                      progress);
                else
                    job.write(progress);
            });
        output.discard();
        ASSERT_TRUE(run.clicked);
        // The click did not wait for the worker, the report after it ended the work, and the old file stays (a
        // hang would end the run's 90 s wait without an outcome).
        EXPECT_GE(run.click_blocked, 0.0);
        EXPECT_LT(run.click_blocked, 0.5) << "the window's thread waited in Cancel";
        EXPECT_LE(run.reports_after_click, 1);
        EXPECT_EQ(run.outcome, Operation::Outcome::cancelled);
        EXPECT_EQ(files_in(folder), (std::map<std::string, std::string>{{"picture", "old picture"}}));
        EXPECT_TRUE(owner->is_enabled());
    }
}

// Two files of one tab: the one being written when Cancel came keeps its earlier file, and so does the one after it.
TEST_F(BrowserSaveCancelTest, ACancelledExportEndsAtOnceAndKeepsTheFileItWasWriting)
{
    {
        const bool at_the_end = false;
        fs::remove_all(folder);
        fs::create_directories(folder);
        PVN::ExportManager manager(PVN::DocumentServices::get());
        manager.set_folder(folder.wstring());
        add_png_items(manager, {L"-a", L"-b"});
        manager.build_queue();
        ASSERT_EQ(manager.get_queue().size(), 2u);
        const std::string first = Zelk::Strings::to_utf8(manager.get_queue()[0]->get_file_name());
        const std::string second = Zelk::Strings::to_utf8(manager.get_queue()[1]->get_file_name());
        std::ofstream(folder / first) << "earlier first";
        std::ofstream(folder / second) << "earlier second";
        std::unique_ptr<PVN::ImageOutputFile> output;
        PVN::ExportImagesJob job;
        job.manager = &manager;
        job.output = &output;
        const Run run = run_cancelled(Operation::Kind::export_channels, at_the_end,
                                      [&](const Operation::Progress& progress) { job.write(progress); });
        if (output)
            output->discard();
        manager.end_run();
        ASSERT_TRUE(run.clicked);
        EXPECT_GE(run.click_blocked, 0.0);
        EXPECT_LT(run.click_blocked, 0.5) << "the window's thread waited in Cancel";
        EXPECT_LE(run.reports_after_click, 1);
        EXPECT_EQ(run.outcome, Operation::Outcome::cancelled);
        const std::map<std::string, std::string> files = files_in(folder);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files.at(second), "earlier second");
        EXPECT_EQ(files.at(first), "earlier first");
        EXPECT_TRUE(owner->is_enabled());
        manager.release();
    }
}

// The export's worker over three files of one tab. Written whole, each file but the last is in its place when the
// worker ends and the last takes its place when the window commits it. When the second cannot be opened (a folder
// stands at its path) the worker stops there: the first file stays written, nothing at the second's path changes,
// the third is never written and the run's stop flag is set.
TEST_F(BrowserSaveCancelTest, TheExportWorkerWritesEachItemAndStopsAtTheFirstThatFails)
{
    const char PNG[] = "\x89PNG";
    for (const bool second_fails : {false, true})
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        PVN::ExportManager manager(PVN::DocumentServices::get());
        manager.set_folder(folder.wstring());
        add_png_items(manager, {L"-a", L"-b", L"-c"});
        manager.build_queue();
        ASSERT_EQ(manager.get_queue().size(), 3u);
        std::vector<std::string> names;
        for (const PVN::ExportItem* item : manager.get_queue())
            names.push_back(Zelk::Strings::to_utf8(item->get_file_name()));
        if (second_fails)
            fs::create_directories(folder / names[1] / "inside");
        std::ofstream(folder / names[2]) << "earlier third";
        std::unique_ptr<PVN::ImageOutputFile> output;
        PVN::ExportImagesJob job;
        job.manager = &manager;
        job.output = &output;
        job.linear_output = {false, false, false};
        std::uint32_t last_step = 0;
        std::uint32_t steps = 0;
        const auto progress = [&](std::uint32_t step, std::uint32_t count, std::uint64_t, std::uint64_t) {
            EXPECT_LT(step, count);
            last_step = step;
            steps = count;
        };
        if (second_fails)
        {
            EXPECT_THROW(job.write(progress), Zelk::Exception);
            EXPECT_TRUE(manager.is_stop_requested());
            EXPECT_EQ(manager.get_current(), 1u);
        }
        else
        {
            job.write(progress);
            // Only the last item's last row is the run's last step.
            EXPECT_EQ(last_step + 1, steps);
            EXPECT_FALSE(manager.is_stop_requested());
            ASSERT_NE(output, nullptr);
            EXPECT_EQ(files_in(folder).at(names[2]), "earlier third") << "the last file waits for the window";
            output->commit();
        }
        output.reset();
        manager.end_run();
        const std::map<std::string, std::string> files = files_in(folder);
        EXPECT_EQ(files.at(names[0]).substr(0, 4), PNG);
        if (second_fails)
        {
            EXPECT_TRUE(fs::is_directory(folder / names[1] / "inside"));
            EXPECT_EQ(files.at(names[2]), "earlier third");
            EXPECT_EQ(files.size(), 3u) << "no temporary file stays";
        }
        else
        {
            EXPECT_EQ(files.at(names[1]).substr(0, 4), PNG);
            EXPECT_EQ(files.at(names[2]).substr(0, 4), PNG);
            EXPECT_EQ(files.size(), 3u);
        }
        manager.release();
    }
}

} // namespace
