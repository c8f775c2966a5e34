// The About mark-up as a pure function: the parts in their order, the library figures, the prompts, and
// hostile titles, authors and links that must stay literal text.
#include "Application/Dialogs/AboutText.h"

#include "Controls/Widgets/ScriptMarkup.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The mark-up with each tag written as {tag}, as the texts are described.
std::wstring readable(const std::wstring& script)
{
    std::wstring text;
    for (std::size_t i = 0; i < script.size(); ++i)
    {
        if (script.compare(i, 2, L"[\r") == 0)
        {
            text += L'{';
            i += 1;
        }
        else if (script.compare(i, 2, L"]\r") == 0)
        {
            text += L'}';
            i += 1;
        }
        else
            text += script[i];
    }
    return text;
}

// The parsed items' texts and links, to see what the rich-text control would show.
struct Parsed
{
    std::wstring text;
    std::vector<std::wstring> links;
};

Parsed parse(const std::wstring& script)
{
    std::vector<Controls::ScriptItem> items;
    std::wstring first;
    Controls::ScriptMarkup::parse(script, L"DejaVu Sans", items, first);
    Parsed parsed;
    for (const auto& item : items)
    {
        parsed.text += item.m_is_break ? std::wstring(L"|") : item.m_text;
        if (item.m_is_link)
            parsed.links.push_back(item.m_link);
    }
    return parsed;
}

PVN::AboutLibraryRecord record(std::uint32_t downloads, std::uint32_t author_filters, std::uint32_t rank = 3)
{
    PVN::AboutLibraryRecord r;
    r.library_id = 42;
    r.rank = rank;
    r.downloads = downloads;
    r.author_filters = author_filters;
    return r;
}

TEST(AboutText, PartsInOrderWithTheirHeadings)
{
    PVN::AboutTextInput input;
    input.title = L"Rust";
    input.author = L"Ana";
    input.description = L"Old\r\nmetal[br]plates";
    input.keywords = L"rust, metal";
    EXPECT_EQ(readable(PVN::make_about_text(input)),
              L"{size=Medium}Rust{br}{size=Small}By Ana{br}{br}{u}Description{/u}: Old{br}metal{br}plates"
              L"{br}{br}{u}Keywords{/u}: rust, metal");

    PVN::AboutTextInput empty;
    EXPECT_EQ(readable(PVN::make_about_text(empty)), L"{size=Medium}Untitled Filter{br}{size=Small}By Unknown Author");
    empty.prompts = true;
    empty.update_mode = true;
    empty.warn_about_presets = true;
    EXPECT_EQ(readable(PVN::make_about_text(empty)),
              L"{size=Medium}Untitled Filter{br}{size=Small}By Unknown Author"
              L"{br}{br}{b}{u}Warning{/u}: Downloading this update may invalidate your presets for this filter, "
              L"because it may change the filter structure or controls.{/b}"
              L"{br}{br}{wr}No update notes \u2013 please add!{/wr}"
              L"{br}{br}{wr}No description \u2013 please add!{/wr}"
              L"{br}{br}{wr}No keywords \u2013 please add!{/wr}");
}

TEST(AboutText, LibraryFigures)
{
    struct Case
    {
        const char* name;
        PVN::AboutLibraryRecord record;
        bool update_mode;
        std::wstring expected;
    };
    PVN::AboutLibraryRecord rewarded = record(2, 5, 2);
    rewarded.rewarded = true;
    rewarded.editors_pick = true;
    rewarded.prizewinner = true;
    const std::wstring head = L"{size=Medium}T{br}{size=Small}By A";
    const std::wstring permalink =
        L"{br}Permalink: {link=https://r/?l=site/filters/42.html}site/filters/42.html{/link}";
    const std::vector<Case> cases = {
        {"one download, one filter", record(1, 1), false,
         head + L" - author of 1 filter{br}{br}{u}Details{/u}: 1 download. Usage Rank: High." + permalink},
        {"two downloads, five filters", record(2, 5, 1), false,
         head + L" - author of 5 filters{br}{br}{u}Details{/u}: 2 downloads. Usage Rank: Low." + permalink},
        {"no downloads, no filters, no rank", record(0, 0, 0), false,
         head + L"{br}{br}{u}Details{/u}:  Usage Rank: ." + permalink},
        {"rewarded pick", rewarded, false,
         head +
             L" - author of 5 filters, prizewinner{br}{b}Editor's Pick{/b}{br}{br}{u}Rewards{/u}: This filter has "
             L"earned its author one of our rewards. The rewards are given to the authors of popular filters and "
             L"include {link=https://r/rewards}a free copy of Parvane{/link}.{br}{br}{u}Details{/u}: 2 downloads. "
             L"Usage Rank: Average." +
             permalink},
        {"update mode leaves out rewards, pick and details", rewarded, true,
         head + L" - author of 5 filters, prizewinner"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        PVN::AboutTextInput input;
        input.title = L"T";
        input.author = L"A";
        input.library = test.record;
        input.update_mode = test.update_mode;
        input.rewards_link = L"https://r/rewards";
        input.permalink_address = L"site/filters/42.html";
        input.permalink_link = L"https://r/?l=site/filters/42.html";
        EXPECT_EQ(readable(PVN::make_about_text(input)), test.expected);
    }
}

TEST(AboutText, HostileTextsStayLiteralAndOnlyWebLinksOpen)
{
    // Carriage returns alone open and close tags: a title, author or link from a file can never form one.
    const std::wstring injected = L"[\rlink=file:///etc/passwd]\rClick[\r/link]\r[\rsize=Large]\r";
    struct Case
    {
        const char* name;
        std::wstring title;
        std::wstring author;
        std::wstring author_link;
        std::vector<std::wstring> links;
    };
    const std::vector<Case> cases = {
        {"tag in title", injected, L"Ana", L"", {}},
        {"tag in author", L"T", injected, L"https://ana.example", {L"https://ana.example"}},
        {"file link", L"T", L"Ana", L"file:///etc/passwd", {}},
        {"script link", L"T", L"Ana", L"javascript:alert(1)", {}},
        {"command link", L"T", L"Ana", L"$(rm -rf ~)", {}},
        {"link breaking out of its tag", L"T", L"Ana", L"https://a.example]\r[\rb]\rX", {}},
        {"upper-case scheme", L"T", L"Ana", L"HTTPS://a.example/x?y=[1]", {L"HTTPS://a.example/x?y=[1]"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        PVN::AboutTextInput input;
        input.title = test.title;
        input.author = test.author;
        input.author_link = test.author_link;
        input.description = L"[br]fine";
        const Parsed parsed = parse(PVN::make_about_text(input));
        EXPECT_EQ(parsed.links, test.links);
        // The hostile text shows as its characters, without the carriage returns.
        if (test.title == injected || test.author == injected)
        {
            EXPECT_NE(parsed.text.find(L"[link=file:///etc/passwd]Click[/link][size=Large]"), std::wstring::npos)
                << Zelk::Strings::to_utf8(parsed.text);
        }
    }

    for (const auto& [link, web] : std::vector<std::pair<std::wstring, bool>>{{L"https://www.parvane.app/", true},
                                                                              {L"http://x", true},
                                                                              {L"HtTp://x", true},
                                                                              {L"https://", false},
                                                                              {L"ftp://x", false},
                                                                              {L"file:///tmp/a", false},
                                                                              {L"", false},
                                                                              {L" https://x", false},
                                                                              {L"https://x\nfile:///y", false},
                                                                              {L"mailto:a@b", false}})
        EXPECT_EQ(PVN::is_web_link(link), web) << Zelk::Strings::to_utf8(link);
}

TEST(AboutText, NewerProgramText)
{
    EXPECT_EQ(readable(PVN::make_newer_program_text(L"Rust\r", L"Ana", L"https://r/download")),
              L"{size=Medium}Rust{br}{size=Small}By Ana{br}{br}{b}This update requires a newer version of Parvane. "
              L"{link=https://r/download}Download the latest version.{/link}{/b}");
}

} // namespace
