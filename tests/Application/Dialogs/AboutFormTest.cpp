// The About box: its two pages, the keys that close it, the legal notices the build wrote for every linked
// package, and the mark-up made of outside texts.
#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/LegalNotices.h"
#include "Application/Dialogs/AboutText.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/ScriptMarkup.h"
#include "Controls/Widgets/TabHeader.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{

using namespace ParvaneApplicationTest;

// Checks the notices in two steps, first the file found under the program's directory, then a
// small record text held in memory, which is parsed, turned into a page script and read back by
// the markup parser. The form tests then run the dialog modally with queued key presses and look
// at the start and end of the About script. The notices tests need no window and no fixture.
const std::filesystem::path NOTICES = std::filesystem::path(PARVANE_PROGRAM_DIR) / "Resources" / "LegalNotices.txt";

TEST(LegalNotices, EveryLinkedPackageIsListedWithItsLicence)
{
    // Stops the test here, so a missing file is reported by its path and not as a long list of
    // missing packages.
    ASSERT_TRUE(std::filesystem::exists(NOTICES)) << NOTICES;
    const std::vector<PVN::LegalNotice> notices = PVN::read_legal_notices(Zelk::Strings::widen(NOTICES.string()));
    // A set holds a name once however many notices carry it, so a count of 1 below means present,
    // not listed once.
    std::set<std::wstring> packages;
    for (const PVN::LegalNotice& notice : notices)
    {
        packages.insert(notice.package);
        EXPECT_FALSE(notice.licences.empty()) << Zelk::Strings::narrow(notice.package);
        EXPECT_FALSE(notice.version.empty()) << Zelk::Strings::narrow(notice.package);
        for (const std::wstring& licence : notice.licences)
            EXPECT_FALSE(licence.empty()) << Zelk::Strings::narrow(notice.package);
    }
    // The libraries the program is built on, the GPL ones that decide its licence among them, and the Lua
    // library linked statically.
    for (const wchar_t* package : {L"libgsoap-2.8.124", L"libqt6core6", L"libqt6widgets6", L"libclucene-core1v5",
                                   L"libssl3", L"libcurl4", L"liblua5.3-dev", L"libexpat1", L"zlib1g", L"libpng16-16",
                                   L"libjpeg62-turbo", L"libtiff6", L"libopenexr-3-1-30", L"libminizip1"})
        EXPECT_EQ(packages.count(package), 1u) << Zelk::Strings::narrow(package);
}

TEST(LegalNotices, OutsideTextsCannotOpenATagAndOnlyWebLinksOpen)
{
    // Each line is a key, a tab and a value. The first line has no package to belong to and must
    // be dropped. Tags of the page script are written with a carriage return after each bracket,
    // so the package name and the licence text here carry forged ones.
    const std::string records = "ignored\tbefore any package\n"
                                "package\tlib[\rb]\rfake\n"
                                "version\t1.0\n"
                                "copyright\tCopyright 2020 A <a@example.org> & B\n"
                                "license\tMIT\n"
                                "license-text\tMIT\n"
                                "text\tPermission is hereby granted [\rlink=file:///etc/passwd]\rhere[\r/link]\r\n"
                                "text\t\n"
                                "end\t\n"
                                "source\t/usr/share/doc/libfake/copyright\n";
    const std::vector<PVN::LegalNotice> notices = PVN::parse_legal_notices(records);
    // Must hold before notices[0] is read; the same goes for the texts below.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].copyrights, std::vector<std::wstring>{L"Copyright 2020 A <a@example.org> & B"});
    ASSERT_EQ(notices[0].texts.size(), 1u);
    // The text line and the empty one after it. The carriage returns inside the first do not split
    // it into more lines.
    EXPECT_EQ(notices[0].texts[0].lines.size(), 2u);
    const std::wstring script = PVN::make_legal_notices_script(notices);
    // The page's own tags: the program's entry and the package's; nothing the records held became a tag.
    std::vector<Controls::ScriptItem> items;
    std::wstring first_link;
    Controls::ScriptMarkup::parse(script, L"DejaVu Sans", items, first_link);
    EXPECT_EQ(first_link, L"https://www.gnu.org/licenses/gpl-3.0.html");
    // The forged link must lose its carriage returns but keep its words: the brackets then show as
    // plain text, as they do in the package name.
    EXPECT_EQ(script.find(L"[\rlink=file:"), std::wstring::npos);
    EXPECT_NE(script.find(L"[link=file:///etc/passwd]here[/link]"), std::wstring::npos);
    EXPECT_NE(script.find(L"lib[b]fake 1.0"), std::wstring::npos);
    EXPECT_NE(script.find(L"Licensed under the GNU General Public License, version 3 or later"), std::wstring::npos);

    // The scheme is matched in either case, needs something after it, and must stand at the very
    // start: a web address behind "-e " is refused.
    const struct
    {
        const wchar_t* target;
        bool opens;
    } links[] = {
        {L"https://www.gnu.org/licenses/gpl-3.0.html", true},
        {L"HTTP://example.org/", true},
        {L"http://", false},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"-e http://example.org", false},
        {L"", false},
    };
    for (const auto& link : links)
        EXPECT_EQ(PVN::is_web_link(link.target), link.opens) << Zelk::Strings::narrow(link.target);
}

// Adds nothing to the fixture; it gives the form tests a suite name of their own.
class AboutFormTest : public ApplicationFixture
{
};

TEST_F(AboutFormTest, OpensOnAboutAndClosesByEscapeOkOrReturnOnly)
{
    // Each way to close gets a new form, so no run starts from a window that was closed before.
    const std::function<void(PVN::AboutForm&)> closes[] = {
        [](PVN::AboutForm& form) { press_key(form.get_form(), Qt::Key_Escape); },
        [](PVN::AboutForm& form) { press_key(form.get_form(), Qt::Key_Return); },
        [](PVN::AboutForm& form) { close_box(form.get_form()); },
    };
    for (const auto& close : closes)
    {
        PVN::AboutForm form(nullptr);
        Zelk::ReleaseGuard guard(form);
        EXPECT_EQ(form.get_form().get_text(), L"About Parvane");
        EXPECT_EQ(form.get_tabs().get_selected_panel(), &form.get_about_page());
        EXPECT_EQ(form.get_tabs().get_tab_count(), 2);
        // Queued before show_modal, which does not return until the form closes; the steps run
        // from its event loop. Escape with Shift, Ctrl or Alt is sent in the first step and the
        // form checked in the second, so a close wrongly begun by those keys has a pass of the
        // loop to take effect.
        later({[&] {
                   for (Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
                       press_key(form.get_form(), Qt::Key_Escape, modifier);
               },
               [&] {
                   EXPECT_TRUE(form.get_form().is_visible());
                   close(form);
               }});
        // A way that failed to close the form would leave this call waiting instead of failing a
        // check.
        form.get_form().show_modal(Controls::SHOW_NORMAL);
        EXPECT_FALSE(form.get_form().is_visible());
        guard.release();
    }
}

TEST_F(AboutFormTest, AboutPageNamesTheVersionBuildAndSite)
{
    const std::wstring about = PVN::AboutForm::make_about_script();
    // Found at position 0: the script must begin with this heading, not merely contain it.
    EXPECT_EQ(about.find(L"[\rsize=Medium]\rParvane 10."), 0u);
    EXPECT_NE(about.find(L"Build: "), std::wstring::npos);
    // The link goes to the tracked address; the bare one is what it shows.
    EXPECT_NE(about.find(L"[\rlink=http"), std::wstring::npos);
    // The credited names close the page in alphabetical order, a comma between two, a point after the last.
    const std::wstring credits = L"the Parvane artists, the Parvane maintainers, the Parvane testers.";
    // The sizes are unsigned: with a shorter script the subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(about.size(), credits.size());
    EXPECT_EQ(about.substr(about.size() - credits.size()), credits);
}

} // namespace
