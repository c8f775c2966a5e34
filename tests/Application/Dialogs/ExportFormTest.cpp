// The export dialog offscreen over the main window with a rendered lit surface filter offering two channels:
// its rows, the duplicate-name question (declining keeps the dialog open and asks for no folder), the question
// for files that exist (Overwrite accepts), the files the export manager then writes into the folder, and the
// tab renaming dialog opened from "Tab Name..." (a rename reaches every row's file name, Cancel none), and a
// row's "..." opening its format's options over the dialog.
#include "Application/Dialogs/ExportForm.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Dialogs/ExportItemControl.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Application/DialogTestSupport.h"
#include "Application/Dialogs/DialogKeyboard.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;

// The push button of the running dialog with the caption.
Controls::PushButton* running_button(Controls::Control& control, const std::wstring& caption)
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (auto* button = dynamic_cast<Controls::PushButton*>(child);
            button != nullptr && button->get_text() == caption)
            return button;
        if (Controls::PushButton* found = running_button(*child, caption))
            return found;
    }
    return nullptr;
}

// The edits of the running dialog, in child order.
void running_edits(Controls::Control& control, std::vector<Controls::Edit*>& edits)
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (auto* edit = dynamic_cast<Controls::Edit*>(child))
            edits.push_back(edit);
        running_edits(*child, edits);
    }
}

class ExportFormTest : public BrowserWindowTest
{
protected:
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        manager.emplace(PVN::DocumentServices::get());
        show_example(surface, L"LitSurface.pvxml", L"LitSurfaceExport");
        if (HasFatalFailure())
            return;
        PVNLib::ExportRenderingInfo::ChannelList channels;
        window->get_active_document()->get_rendering_manager()->get_export_channels(channels);
        ASSERT_GE(channels.size(), 2u);
        PVN::Document& document = *window->get_active_document();
        const std::uint64_t offered =
            document.get_channel_sets().at(static_cast<std::size_t>(document.get_channels_settings().set)).mask;
        for (const auto& [mask, info] : channels)
            if ((mask & offered) == mask)
                ++offered_channels;
        folder = home.root() / "exported";
    }
    void TearDown() override
    {
        if (manager)
            manager->release();
        BrowserWindowTest::TearDown();
    }
    // Answers the next question of the application's own message box with the button.
    void answer(const std::wstring& caption, std::vector<std::wstring>* asked = nullptr)
    {
        later({[this, caption, asked] {
            Controls::Form* box = Controls::Form::get_running_form(application->get_environment());
            ASSERT_NE(box, nullptr);
            if (asked != nullptr)
                asked->push_back(box->get_text());
            Controls::PushButton* button = running_button(*box, caption);
            ASSERT_NE(button, nullptr) << Zelk::Strings::to_utf8(caption);
            click_native(*button);
        }});
    }

    PVNLib::FilterInfo surface;
    // Built once the window has installed the document services.
    std::optional<PVN::ExportManager> manager;
    fs::path folder;
    std::size_t offered_channels = 0;
};

TEST_F(ExportFormTest, DuplicatesAskFirstAndAnAcceptedOverwriteWritesExactlyTheChosenFiles)
{
    PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                         window->get_active_document());
    Zelk::ReleaseGuard guard(form);
    int chooser_calls = 0;
    form.set_folder_chooser([&](std::wstring& path) {
        ++chooser_calls;
        path = wide(folder);
        return true;
    });
    // One tab: no "All tabs" entry, a row for each channel its channel set offers; two of them ticked.
    later({[&] {
        EXPECT_EQ(form.get_tab_combo().get_count(), 1);
        ASSERT_EQ(form.get_rows().size(), offered_channels);
        ASSERT_GE(offered_channels, 2u);
        click_native(form.get_none_button());
        click_native(form.get_rows()[0]->get_check_box());
        click_native(form.get_rows()[1]->get_check_box());
        EXPECT_TRUE(form.get_export_button().is_enabled());
        PVN::ExportItem& first = *form.get_rows()[0]->get_item();
        PVN::ExportItem& second = *form.get_rows()[1]->get_item();
        const std::wstring kept = second.get_channel_suffix();
        // The same name twice: declining the question keeps the dialog open and asks for no folder.
        second.set_channel_suffix(first.get_channel_suffix());
        answer(L"Cancel");
        click_native(form.get_export_button());
        EXPECT_EQ(chooser_calls, 0);
        EXPECT_TRUE(form.get_form().is_visible());
        second.set_channel_suffix(kept);
        // Typed: the edit reports its change as the native field does.
        form.get_prefix_edit().set_text(L"  a/b:c");
        Controls::ControlNotificationEventArgs typed(&form.get_prefix_edit());
        form.get_prefix_edit().change_event.raise(typed);
        // One of the names exists already: Overwrite accepts.
        fs::create_directories(folder);
        std::ofstream(folder / Zelk::Strings::to_utf8(first.get_file_name())) << "old";
        answer(L"Overwrite");
        click_native(form.get_export_button());
    }});
    ASSERT_TRUE(form.run());
    guard.release();
    EXPECT_EQ(chooser_calls, 1);
    EXPECT_EQ(manager->get_prefix(), L"abc");
    EXPECT_EQ(manager->get_folder(), wide(folder));

    ASSERT_EQ(manager->get_queue().size(), 2u);
    std::set<fs::path> expected;
    for (std::size_t position = 0; position < manager->get_queue().size(); ++position)
    {
        manager->set_current(position);
        manager->write_current([](std::int32_t, std::int32_t) { return true; }, false);
        expected.insert(folder / Zelk::Strings::to_utf8(manager->get_queue()[position]->get_file_name()));
    }
    manager->end_run();
    std::set<fs::path> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.insert(entry.path());
    EXPECT_EQ(written, expected);
    for (const fs::path& path : written)
    {
        EXPECT_EQ(path.filename().string().rfind("abc", 0), 0u) << path;
        EXPECT_GT(fs::file_size(path), 100u) << path;
    }
}

// A failed system call from the folder chooser on is reported as a caught error (logged and told through the
// program, not as a failure of the window's action), and the dialog stays open: the chooser itself failing keeps
// the folders as they were; a folder that cannot be made (a file stands in its path) is stored but not accepted.
TEST_F(ExportFormTest, AFailedCallAfterTheFolderChooserIsReportedAndTheDialogStaysOpen)
{
    fs::create_directories(home.root());
    std::ofstream(home.root() / "plain") << "a file";
    struct Case
    {
        const char* name;
        bool chooser_fails;
        fs::path chosen;
    };
    const Case cases[] = {{"the chooser fails", true, {}},
                          {"the folder cannot be made", false, home.root() / "plain" / "exported"}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::wstring folder_before = manager->get_folder();
        const std::wstring preference_before = window->services().get_preferences().get_export_directory();
        PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                             window->get_active_document());
        Zelk::ReleaseGuard guard(form);
        int chooser_calls = 0;
        form.set_folder_chooser([&](std::wstring& path) -> bool {
            ++chooser_calls;
            if (test.chooser_fails)
                throw Zelk::OSCallError(L"open folder panel", EIO);
            path = wide(test.chosen);
            return true;
        });
        ScriptedAlerts alerts;
        bool stayed_open = false;
        later({[&] {
            ASSERT_FALSE(form.get_rows().empty());
            click_native(form.get_all_button());
            click_native(form.get_export_button());
            stayed_open = form.get_form().is_visible();
            press_key(form.get_form(), Qt::Key_Escape);
        }});
        EXPECT_FALSE(form.run());
        guard.release();
        EXPECT_EQ(chooser_calls, 1);
        EXPECT_TRUE(stayed_open);
        for (const std::wstring& shown : alerts.messages())
            EXPECT_EQ(shown.find(L"action failed"), std::wstring::npos) << Zelk::Strings::to_utf8(shown);
        EXPECT_TRUE(alerts.messages().empty());
        if (test.chooser_fails)
        {
            EXPECT_EQ(manager->get_folder(), folder_before);
            EXPECT_EQ(window->services().get_preferences().get_export_directory(), preference_before);
        }
        else
        {
            EXPECT_EQ(manager->get_folder(), wide(test.chosen));
            EXPECT_FALSE(fs::exists(test.chosen));
        }
    }
}

// What the user types into the name fields reaches the names as typed: a prefix keeps its trailing spaces and a
// postfix its leading ones (only the outer spaces go), and the next run of the dialog shows them again.
TEST_F(ExportFormTest, TheNameFieldsKeepTheSpacesBetweenTheNamesParts)
{
    const auto type = [](Controls::Edit& edit, const char* text) {
        auto* field = qobject_cast<QLineEdit*>(edit.get_handle().get_view()->get_native_view());
        ASSERT_NE(field, nullptr);
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(text));
    };
    std::wstring first_name;
    {
        PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                             window->get_active_document());
        Zelk::ReleaseGuard guard(form);
        later({[&] {
            type(form.get_prefix_edit(), "  Brick ");
            type(form.get_postfix_edit(), " Tile  ");
            ASSERT_FALSE(form.get_rows().empty());
            first_name = form.get_rows()[0]->get_item()->get_file_name();
            press_key(form.get_form(), Qt::Key_Escape);
        }});
        EXPECT_FALSE(form.run());
        guard.release();
    }
    EXPECT_EQ(manager->get_prefix(), L"Brick ");
    EXPECT_EQ(manager->get_suffix(), L" Tile");
    EXPECT_EQ(first_name.rfind(L"Brick ", 0), 0u) << Zelk::Strings::to_utf8(first_name);
    EXPECT_NE(first_name.find(L" Tile."), std::wstring::npos) << Zelk::Strings::to_utf8(first_name);

    PVN::ExportForm again(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                          window->get_active_document());
    Zelk::ReleaseGuard guard(again);
    later({[&] {
        EXPECT_EQ(again.get_prefix_edit().get_text(), L"Brick ");
        EXPECT_EQ(again.get_postfix_edit().get_text(), L" Tile");
        press_key(again.get_form(), Qt::Key_Escape);
    }});
    EXPECT_FALSE(again.run());
    guard.release();
}

TEST_F(ExportFormTest, TabNameRenamesTheTabsInEveryRowsNameAndCancelKeepsThem)
{
    PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                         window->get_active_document());
    Zelk::ReleaseGuard guard(form);
    PVN::Document& document = *window->get_active_document();
    const std::wstring before = document.get_display_name();
    ASSERT_NE(before, L"Night sky");
    std::vector<std::wstring> renamed_names, cancelled_names;
    // Types the name into the running renaming dialog's field of the active tab and ends it with the key.
    const auto rename_with = [this, &document](const std::wstring& name, int key) {
        later({[this, &document, name, key] {
            Controls::Form* box = Controls::Form::get_running_form(application->get_environment());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->get_text(), L"Rename Tabs");
            std::vector<Controls::Edit*> fields;
            running_edits(*box, fields);
            const auto& documents = application->get_documents();
            const auto place = std::find_if(documents.begin(), documents.end(),
                                            [&](const auto& open) { return open.get() == &document; });
            ASSERT_EQ(fields.size(), documents.size());
            ASSERT_NE(place, documents.end());
            fields[static_cast<std::size_t>(place - documents.begin())]->set_text(name);
            press_key(*box, key);
        }});
    };
    const auto names = [&] {
        std::vector<std::wstring> composed;
        for (const PVN::ExportItemControl* row : form.get_rows())
            composed.push_back(row->get_item()->get_file_name());
        return composed;
    };
    later({[&] {
        ASSERT_GE(form.get_rows().size(), 2u);
        const std::wstring entry = form.get_tab_combo().get_item_text(0);
        EXPECT_TRUE(form.get_tab_name_button().is_enabled());
        for (const std::wstring& name : names())
            EXPECT_EQ(name.rfind(before, 0), 0u) << Zelk::Strings::to_utf8(name);
        rename_with(L"Night sky", Qt::Key_Return);
        click_native(form.get_tab_name_button());
        renamed_names = names();
        // Only the rows' names follow: the tab choice keeps its entries and its selection.
        EXPECT_EQ(form.get_tab_combo().get_item_text(0), entry);
        EXPECT_EQ(form.get_tab_combo().get_selected_index(), 0);
        rename_with(L"Dawn", Qt::Key_Escape);
        click_native(form.get_tab_name_button());
        cancelled_names = names();
        EXPECT_EQ(form.get_tab_combo().get_item_text(0), entry);
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_FALSE(form.run());
    guard.release();
    EXPECT_EQ(document.get_display_name(), L"Night sky");
    ASSERT_GE(renamed_names.size(), 2u);
    for (const std::wstring& name : renamed_names)
        EXPECT_EQ(name.rfind(L"Night sky", 0), 0u) << Zelk::Strings::to_utf8(name);
    EXPECT_EQ(cancelled_names, renamed_names);
}

// A row's warning sign tells, under the channel's name and with the caution sign, what its format loses.
TEST_F(ExportFormTest, ARowsWarningTellsWhatItsFormatLosesWithTheCautionSign)
{
    ScriptedAlerts alerts;
    PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                         window->get_active_document());
    Zelk::ReleaseGuard guard(form);
    std::wstring channel;
    later({[&] {
        ASSERT_FALSE(form.get_rows().empty());
        // The first row and format that lose something: JPEG and BMP keep neither alpha nor HDR colours.
        PVN::ExportItemControl* losing = nullptr;
        for (PVN::ExportItemControl* row : form.get_rows())
            for (const std::int32_t format : {1, 4})
                if (losing == nullptr)
                {
                    row->get_format_combo().set_selected_index(format);
                    if (row->get_item()->loses_alpha() || row->get_item()->loses_hdr())
                        losing = row;
                }
        ASSERT_NE(losing, nullptr);
        channel = losing->get_item()->get_channel_info().DisplayName;
        Controls::ControlNotificationEventArgs clicked(losing);
        losing->m_warning_clicked.raise(clicked);
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_FALSE(form.run());
    guard.release();
    ASSERT_EQ(alerts.requests().size(), 1u);
    EXPECT_EQ(alerts.requests()[0].headline, channel);
    EXPECT_EQ(alerts.requests()[0].icon, PVNCommon::MessageBoxIcon::caution);
    EXPECT_NE(alerts.requests()[0].message.find(L"file format doesn't"), std::wstring::npos);
}

TEST_F(ExportFormTest, ARowsOptionsButtonOpensItsFormatsFormOverTheDialog)
{
    PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                         window->get_active_document());
    Zelk::ReleaseGuard guard(form);
    std::wstring opened;
    later({[&] {
        ASSERT_FALSE(form.get_rows().empty());
        later({[&] {
            Controls::Form* box = Controls::Form::get_running_form(application->get_environment());
            ASSERT_NE(box, nullptr);
            opened = box->get_text();
            press_key(*box, Qt::Key_Escape);
        }});
        click_native(form.get_rows()[0]->get_options_button());
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_FALSE(form.run());
    guard.release();
    EXPECT_EQ(opened, L"PNG Options");
}

TEST_F(ExportFormTest, EscapeWithShiftDoesNothingAndEscapeCancels)
{
    PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                         window->get_active_document());
    Zelk::ReleaseGuard guard(form);
    later({[&] { press_key(form.get_form(), Qt::Key_Escape, Qt::ShiftModifier); },
           [&] {
               EXPECT_TRUE(form.get_form().is_visible());
               // None: Export and None are off, All on.
               click_native(form.get_none_button());
               EXPECT_FALSE(form.get_export_button().is_enabled());
               EXPECT_TRUE(form.get_all_button().is_enabled());
               click_native(form.get_invert_button());
               EXPECT_TRUE(form.get_export_button().is_enabled());
               EXPECT_FALSE(form.get_all_button().is_enabled());
               press_key(form.get_form(), Qt::Key_Escape);
           }});
    EXPECT_FALSE(form.run());
    guard.release();
}

// "All" and "None" set their own pair of buttons as they act, even over no rows; Export follows the ticks.
TEST_F(ExportFormTest, AllAndNoneSetTheirOwnButtonsAndExportFollowsTheTicks)
{
    PVN::ExportForm form(&window->get_form(), *manager, window->get_documents_view(), window->services(),
                         window->get_active_document());
    Zelk::ReleaseGuard guard(form);
    later({[&] {
        form.get_tab_combo().set_selected_index(-1);
        EXPECT_TRUE(form.get_rows().empty());
        EXPECT_FALSE(form.get_all_button().is_enabled());
        EXPECT_FALSE(form.get_none_button().is_enabled());
        EXPECT_FALSE(form.get_export_button().is_enabled());
        Controls::ControlNotificationEventArgs all(&form.get_all_button());
        form.get_all_button().click_event.raise(all);
        EXPECT_FALSE(form.get_all_button().is_enabled());
        EXPECT_TRUE(form.get_none_button().is_enabled());
        EXPECT_FALSE(form.get_export_button().is_enabled());
        Controls::ControlNotificationEventArgs none(&form.get_none_button());
        form.get_none_button().click_event.raise(none);
        EXPECT_TRUE(form.get_all_button().is_enabled());
        EXPECT_FALSE(form.get_none_button().is_enabled());
        EXPECT_FALSE(form.get_export_button().is_enabled());
        press_key(form.get_form(), Qt::Key_Escape);
    }});
    EXPECT_FALSE(form.run());
    guard.release();
}

// The keyboard alone: the focus starts on the tab choice, Tab goes round every field and button, Return exports
// into the chosen folder and Escape cancels.
TEST_F(ExportFormTest, TheKeyboardAloneGoesRoundAndExports)
{
    const std::vector<KeyboardCase> cases = {dialog_case<PVN::ExportForm>(
        "Export",
        [&] {
            auto form = std::make_unique<PVN::ExportForm>(&window->get_form(), *manager, window->get_documents_view(),
                                                          window->services(), window->get_active_document());
            form->set_folder_chooser([&](std::wstring& path) {
                path = wide(folder);
                return true;
            });
            return form;
        },
        [](PVN::ExportForm& form) { return form.run(); })};
    check_keyboard(cases);
    manager->end_run();
}

} // namespace
