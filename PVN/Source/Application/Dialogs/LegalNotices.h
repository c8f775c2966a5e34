// The legal notices of the About box: the program's own licence first, then one entry per package the
// program links, as the build wrote them from the packages' copyright records (Resources/LegalNotices.txt:
// one "key<TAB>value" record a line). The texts become the control library's mark-up, inserted texts
// cleaned of what could open a tag.
#pragma once

#include <string>
#include <vector>

namespace PVN
{

struct LegalNotice
{
    struct LicenceText
    {
        std::wstring name;
        std::vector<std::wstring> lines;
    };

    std::wstring package;
    std::wstring version;
    std::vector<std::wstring> copyrights;
    std::vector<std::wstring> licences;
    std::vector<LicenceText> texts;
    std::wstring source;
};

// The entries of the records' text; records of an unknown key and records before the first package are
// skipped.
std::vector<LegalNotice> parse_legal_notices(const std::string& records);
// The entries of the file; none when it cannot be read.
std::vector<LegalNotice> read_legal_notices(const std::wstring& path);

// The page's mark-up: the program's licence and where its text and source are, then each entry.
std::wstring make_legal_notices_script(const std::vector<LegalNotice>& notices);

// The text as it can stand in the mark-up: carriage returns, which open and close its tags, go.
std::wstring to_script_text(const std::wstring& text);

} // namespace PVN
