// The main window's window-free rules of the library commands, the first-show questions and the notices: the
// delete questions by category kind and selection, the day-stamp conditions of the start-up questions, what a
// notice link does and which addresses reach the desktop's browser.
#include "Application/Browser/Logic/DeleteQuestions.h"
#include "Application/Browser/Logic/NoticeLinks.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Browser/Logic/StartupQuestions.h"
#include "Application/Browser/Logic/UnsafeScripts.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

namespace
{

using namespace PVN;

// Runs in two passes: the kinds that have an answer are compared with the whole wording and the
// default button, then the kinds without one must throw. An empty text is an answer too, as for
// kind 9, so a caller has to tell "no question" apart from the exception.
TEST(BrowserLibraryRulesTest, CategoryQuestionsFollowTheKindAndWhetherFiltersAreInside)
{
    // One call and its expected result: kind and holds go into for_category with the fixed name
    // Wood, text and ok_default are what must come back.
    struct Case
    {
        std::uint32_t kind;
        bool holds;
        const wchar_t* text;
        bool ok_default;
    };
    // Kind 5 appears twice to show what the holds flag changes: with true a second sentence about
    // the filters and folders inside is added, with false the question ends after the first.
    const Case cases[] = {
        {1, false,
         L"Delete the 'Wood' category? All filters inside will be deleted, but you can always download them again from "
         L"the Filter Library.",
         true},
        {4, false, L"Delete 'Wood'?", false},
        {15, true, L"Delete 'Wood'? Warning: all filters inside will be permanently deleted.", false},
        {5, true, L"Unlink the 'Wood' storage folder from Parvane? Filters and folders inside it will not be affected.",
         false},
        {5, false, L"Unlink the 'Wood' storage folder from Parvane?", false},
        {7, true,
         L"Delete 'Wood'? This will remove all favorite shortcuts inside it. The filters themselves will not be "
         L"deleted.",
         true},
        {9, true, L"", true},
        {11, false, L"Clear the history for Wood?", true},
        {12, false, L"Clear the entire history?", true},
    };
    for (const Case& c : cases)
    {
        const DeleteQuestions::Question question = DeleteQuestions::for_category(c.kind, L"Wood", c.holds);
        EXPECT_EQ(question.text, c.text) << c.kind;
        EXPECT_EQ(question.ok_default, c.ok_default) << c.kind;
    }
    // These kinds must be refused rather than answered with an empty text.
    for (std::uint32_t kind : {3u, 6u, 8u, 10u, 13u, 16u})
    {
        // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
        // An exception of another type is not caught here and fails the test through the
        // framework.
        try
        {
            DeleteQuestions::for_category(kind, L"Wood", false);
            // Reached only when the call returned normally, so a kind that gains an answer shows
            // up here with its number.
            ADD_FAILURE() << kind;
        }
        catch (const Zelk::StateError& error)
        {
            // The message carries the kind in decimal: kind 3 must give "Unexpected category kind
            // (3)".
            EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Unexpected category kind (%i)", int(kind)));
        }
    }
}

// The kind picks the family of wording, and the selection then decides between the name, a count
// and the extra warning. Selections that fit no wording must throw StateError, among them an empty
// one.
TEST(BrowserLibraryRulesTest, SelectionQuestionsFollowTheKindTheCountAndTheMix)
{
    using Selection = DeleteQuestions::Selection;
    // A selection lists the number of filters, the number of folders, the name, and whether the
    // folders hold filters. The name is filled only for a single item; rows with more leave it
    // empty, since their questions show a count or speak of periods.
    struct Case
    {
        std::uint32_t kind;
        Selection selection;
        const wchar_t* text;
        bool ok_default;
    };
    // Counts in the text are the sum of filters and folders: 1 and 2 under kind 8 read "3 items",
    // 2 and 3 under kind 3 read "5 categories". The last flag matters only together with folders:
    // kind 4 with three filters and no folder keeps the plain filter warning although the flag is
    // true, while one filter and one folder get the sentence about selected folders only when it
    // is set.
    const Case cases[] = {
        // One library filter offers OK, one user filter Cancel.
        {1,
         {1, 0, L"Oak", false},
         L"Delete 'Oak'? You can always download this filter again from the Filter Library.",
         true},
        {4, {1, 0, L"Oak", false}, L"Delete 'Oak'? Warning: once deleted, it cannot be restored.", false},
        {7,
         {1, 0, L"Oak", false},
         L"Delete 'Oak' from Favorites? This will not remove the filter itself, just the shortcut from Favorites.",
         true},
        {16, {0, 1, L"Oak", true}, L"Delete 'Oak'? Warning: all filters inside will be permanently deleted.", false},
        {6, {0, 1, L"Oak", false}, L"Unlink the 'Oak' storage folder from Parvane?", false},
        {12, {0, 1, L"May", false}, L"Clear the history for May?", true},
        // Two folders where only one holds filters still warn.
        {4,
         {0, 2, L"", true},
         L"Delete 2 folders? Warning: all filters inside them will be permanently deleted.",
         false},
        {4, {3, 0, L"", true}, L"Delete 3 filters? Warning: once deleted, they cannot be restored.", false},
        {5,
         {1, 1, L"", true},
         L"Delete 2 items? Warning: once deleted, they cannot be restored. This also applies to filters inside selected "
         L"folders.",
         false},
        {15, {1, 1, L"", false}, L"Delete 2 items? Warning: once deleted, they cannot be restored.", false},
        {8,
         {1, 2, L"", true},
         L"Delete 3 items? The filters themselves will not be removed, just the shortcuts from Favorites",
         true},
        {3,
         {2, 3, L"", true},
         L"Delete 5 categories? All filters inside will be deleted, but you can always download them again from the "
         L"Filter Library.",
         true},
        {12, {0, 4, L"", false}, L"Clear the history for selected periods?", true},
        // The search root and a history period ask nothing.
        {10, {2, 0, L"", false}, L"", true},
        {11, {1, 0, L"Oak", false}, L"", true},
    };
    for (const Case& c : cases)
    {
        const DeleteQuestions::Question question = DeleteQuestions::for_selection(c.kind, c.selection);
        EXPECT_EQ(question.text, c.text) << c.kind << " " << c.selection.filters << "/" << c.selection.folders;
        EXPECT_EQ(question.ok_default, c.ok_default) << c.kind;
    }
    // Combinations no command offers.
    for (const auto& [kind, selection] :
         {std::pair{2u, Selection{1, 0, L"Oak", false}}, std::pair{6u, Selection{1, 0, L"Oak", false}},
          std::pair{13u, Selection{2, 0, L"", false}}, std::pair{4u, Selection{0, 0, L"", false}}})
        EXPECT_THROW(DeleteQuestions::for_selection(kind, selection), Zelk::StateError) << kind;
}

TEST(BrowserLibraryRulesTest, StartUpQuestionsComeOncePerDayAfterDownloads)
{
    using StartupQuestions::day_stamp;
    // The stamp packs a date into one number: the day, plus 32 times the month, plus 512 times the
    // years since 1900. For 1 November 2026 that is 1 + 352 + 64512 = 64865. A later date always
    // gives a larger stamp, so stamps can be compared directly.
    const std::uint32_t first = day_stamp(2026, 11, 1);
    EXPECT_EQ(first, 1u + 32u * 11u + 512u * 126u);
    // Neighbouring days of one month differ by one, which lets the cases below write later days as
    // first + n; first + 10 is 11 November. Across a month's end the step is larger: by this
    // layout 30 November to 1 December adds 3.
    EXPECT_EQ(day_stamp(2026, 11, 2) - first, 1u);
    const std::uint32_t today = StartupQuestions::today();
    EXPECT_GT(today, first);

    using Statistics = StartupQuestions::Statistics;
    // The statistics hold, in order, the download count, the stamp of the first download, and the
    // stamps of the last library question and the last usage question. Zero in a stamp stands for
    // "not yet".
    struct Case
    {
        const char* name;
        Statistics statistics;
        std::uint32_t today;
        bool check;
    };
    // A count and a first day are both needed, and today must lie after that day. The earlier
    // question blocks only on its own day: asked at first + 4, it may come again at first + 5. The
    // stamps are unsigned, so the case with the clock set back would catch a plain subtraction,
    // which would wrap to a huge number of days.
    const Case check_cases[] = {
        {"the day after the first download", {3, first, 0, 0}, first + 1, true},
        {"on the day of the first download", {3, first, 0, 0}, first, false},
        {"nothing downloaded", {0, 0, 0, 0}, first + 5, false},
        {"a first day but no count", {0, first, 0, 0}, first + 5, false},
        {"already asked today", {3, first, first + 5, 0}, first + 5, false},
        {"asked on another day", {3, first, first + 4, 0}, first + 5, true},
        {"the clock set back", {3, first, 0, 0}, first - 3, false},
    };
    for (const Case& c : check_cases)
        EXPECT_EQ(StartupQuestions::ask_library_check(c.statistics, c.today), c.check) << c.name;

    // Both limits are inclusive and must hold together: five downloads at first + 10 ask, while
    // four downloads, or five at first + 9, do not. The usage question reads the fourth field, not
    // the third.
    const Case usage_cases[] = {
        {"five downloads ten days on", {5, first, 0, 0}, first + 10, true},
        {"four downloads", {4, first, 0, 0}, first + 10, false},
        {"nine days on", {5, first, 0, 0}, first + 9, false},
        {"already asked today", {5, first, 0, first + 10}, first + 10, false},
    };
    // Each case runs twice, because a false last argument must suppress the question even where
    // the statistics alone would allow it.
    for (const Case& c : usage_cases)
    {
        EXPECT_EQ(StartupQuestions::ask_usage_statistics(c.statistics, c.today, true), c.check) << c.name;
        EXPECT_FALSE(StartupQuestions::ask_usage_statistics(c.statistics, c.today, false)) << c.name;
    }
}

TEST(BrowserLibraryRulesTest, NoticeLinksNameTheirActionAndTheOldIdsStillWork)
{
    using Action = NoticeLinks::Action;
    struct Case
    {
        const wchar_t* id;
        Action action;
        const wchar_t* filter_id;
    };
    // Two kinds of id are told apart. Fixed ids must match completely, and several share one
    // action. The ids for opening or selecting a filter are prefixes, and whatever follows is
    // returned unchanged as filter_id: "OpenFilterLinkLibrary_12-3" leaves "Library_12-3". With
    // nothing after the prefix, SelectFilterToProject still comes back, with an empty filter_id.
    const Case cases[] = {
        {L"OpenLink", Action::OpenImage, L""},
        {L"OptionsScriptsLink", Action::ScriptsOptions, L""},
        {L"UnsafeScriptsLink", Action::ScriptsOptions, L""},
        {L"OptionsGammaLink", Action::GammaOptions, L""},
        {L"OptionsRenderingLink", Action::GammaOptions, L""},
        {L"LoopErrorLink", Action::EditFilter, L""},
        {L"EditFilter", Action::EditReadyFilter, L""},
        {L"UpgradeProgramLink", Action::DownloadPage, L""},
        {L"OpenFilterLinkLibrary_12-3", Action::OpenFilter, L"Library_12-3"},
        {L"SelectFilterToProjectLink{ab-cd}", Action::SelectFilterToProject, L"{ab-cd}"},
        {L"SelectFilterToProjectLink", Action::SelectFilterToProject, L""},
        // Exact comparison: no case folding, no trailing text on the fixed ids.
        {L"openlink", Action::None, L""},
        {L"OpenLinkX", Action::None, L""},
        {L"", Action::None, L""},
    };
    for (const Case& c : cases)
    {
        const NoticeLinks::Link link = NoticeLinks::parse(c.id);
        EXPECT_EQ(link.action, c.action) << Zelk::Strings::to_utf8(c.id);
        EXPECT_EQ(link.filter_id, c.filter_id) << Zelk::Strings::to_utf8(c.id);
    }
}

TEST(BrowserLibraryRulesTest, OnlyWebAddressesReachTheBrowser)
{
    // The scheme is matched without regard to case, and a query string is accepted.
    for (const wchar_t* address :
         {L"http://www.example.com/library?c=3", L"https://example.com", L"HTTPS://Example.com/x"})
        EXPECT_TRUE(NoticeLinks::is_web_address(address)) << Zelk::Strings::to_utf8(address);
    for (const wchar_t* address :
         {L"file:///etc/passwd", L"mailto:a@example.com", L"javascript:alert(1)", L"example.com", L"http://",
          L"https:///path", L"http://example.com/a b", L"http://example.com/\n--help", L"-http://example.com",
          L"ftp://example.com", L"", L"smb://host/share"})
        EXPECT_FALSE(NoticeLinks::is_web_address(address)) << Zelk::Strings::to_utf8(address);
}

TEST(BrowserLibraryRulesTest, NoticeTextsCountInTheSingularAndThePlural)
{
    const auto plain = [](const NoticeTexts::Notice& notice) { return notice.text; };
    EXPECT_NE(plain(NoticeTexts::filter_updates_available(1)).find(L"1 filter update available."), std::wstring::npos);
    const std::wstring several = plain(NoticeTexts::filter_updates_available(4));
    // The plural sentence runs on after "available" where the singular ends with a full stop, so
    // the pair of checks tells the two wordings apart.
    EXPECT_NE(several.find(L"4 filter updates available"), std::wstring::npos);
    EXPECT_EQ(several.find(L"4 filter updates available."), std::wstring::npos);
    EXPECT_EQ(NoticeTexts::filter_updates_available(4).id, L"ToolsFilterUpdates");
    // Zero downloads give a notice with an empty text, not a sentence with a 0 in it.
    EXPECT_TRUE(NoticeTexts::filter_updates_downloaded(0).text.empty());
    EXPECT_NE(plain(NoticeTexts::filter_updates_downloaded(3)).find(L"3 filter updates have been downloaded."),
              std::wstring::npos);
    EXPECT_NE(plain(NoticeTexts::favorites_added(1)).find(L"The filter has been added"), std::wstring::npos);
    EXPECT_NE(plain(NoticeTexts::favorites_added(2)).find(L"The filters have been added"), std::wstring::npos);

    // The filter's id is appended directly to the link prefix inside the text. Changing the prefix
    // means changing NoticeLinks::parse with it.
    const NoticeTexts::Notice added = NoticeTexts::filter_added(L"Oak", L"Library_7");
    EXPECT_EQ(added.id, L"OpenFiltertMessageID");
    EXPECT_EQ(added.timeout, 10000);
    EXPECT_NE(added.text.find(L"OpenFilterLinkLibrary_7"), std::wstring::npos);
    // The link the notice writes is the one the window reads back.
    EXPECT_EQ(NoticeLinks::parse(L"OpenFilterLinkLibrary_7").filter_id, L"Library_7");

    struct Problem
    {
        std::int32_t problem;
        const wchar_t* id;
    };
    // Problem 2 has an id of its own, while 3, 6 and 8 share one. All carry a timeout of -1,
    // unlike the 10000 of the added-filter notice.
    for (const Problem& p : {Problem{2, L"UpdateProgramMessageID"}, Problem{3, L"UpgradeProgramMessageID"},
                             Problem{6, L"UpgradeProgramMessageID"}, Problem{8, L"UpgradeProgramMessageID"}})
    {
        const NoticeTexts::Notice notice = NoticeTexts::load_problem(p.problem);
        EXPECT_EQ(notice.id, p.id) << p.problem;
        EXPECT_EQ(notice.timeout, -1) << p.problem;
        EXPECT_FALSE(notice.text.empty()) << p.problem;
    }
    // Numbers without a notice yield an empty text rather than an exception; id and timeout are
    // not checked for them.
    for (std::int32_t problem : {0, 4, 5, 7})
        EXPECT_TRUE(NoticeTexts::load_problem(problem).text.empty()) << problem;
}

TEST(BrowserLibraryRulesTest, UnsafeScriptsAskRefuseOrOpenByTheOption)
{
    using UnsafeScripts::Behaviour;
    struct Case
    {
        std::uint32_t type;
        Behaviour behaviour;
        bool told;
    };
    // Asking and opening each need their exact value, 0 and 2. Other values refuse, up to the
    // largest the type can hold, but only 1 also tells the user: 3 refuses silently.
    for (const Case& c :
         {Case{0, Behaviour::Ask, false}, Case{1, Behaviour::Refuse, true}, Case{2, Behaviour::Open, false},
          Case{3, Behaviour::Refuse, false}, Case{0xFFFFFFFFu, Behaviour::Refuse, false}})
    {
        EXPECT_EQ(UnsafeScripts::behaviour(c.type), c.behaviour) << c.type;
        EXPECT_EQ(UnsafeScripts::tells_refusal(c.type), c.told) << c.type;
    }
}

} // namespace
