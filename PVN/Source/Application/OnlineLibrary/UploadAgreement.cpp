#include "Application/OnlineLibrary/UploadAgreement.h"

#include "Application/Services/ServicesHost.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace PVN
{

namespace
{

constexpr std::size_t MAX_AGREEMENT_BYTES = 1 << 20;

// The text shown literally: the mark-up's tag character cannot appear in it.
std::wstring literal(const std::wstring& text)
{
    std::wstring result;
    for (const wchar_t c : text)
        if (c != L'\r')
            result += c;
    return result;
}

std::wstring link(const std::wstring& target, const std::wstring& shown)
{
    return L"[\rlink=" + literal(target) + L"]\r" + literal(shown) + L"[\r/link]\r";
}

// One paragraph: its lines joined, stars toggling bold, the named links replaced.
std::wstring compose_paragraph(const std::wstring& paragraph, const AgreementLinks& links)
{
    const std::pair<const wchar_t*, std::wstring> names[] = {{L"{site}", link(links.site, links.site_text)},
                                                             {L"{contact}", link(links.contact, links.contact_text)},
                                                             {L"{privacy}", link(links.privacy, links.privacy_text)}};
    std::wstring result;
    std::wstring plain;
    bool bold = false;
    const auto flush = [&] {
        result += literal(plain);
        plain.clear();
    };
    for (std::size_t i = 0; i < paragraph.size();)
    {
        const wchar_t c = paragraph[i];
        if (c == L'*')
        {
            flush();
            result += bold ? L"[\r/b]\r" : L"[\rb]\r";
            bold = !bold;
            ++i;
            continue;
        }
        bool replaced = false;
        if (c == L'{')
            for (const auto& [name, markup] : names)
                if (paragraph.compare(i, std::wcslen(name), name) == 0)
                {
                    flush();
                    result += markup;
                    i += std::wcslen(name);
                    replaced = true;
                    break;
                }
        if (replaced)
            continue;
        plain += c == L'\n' ? L' ' : c;
        ++i;
    }
    flush();
    if (bold)
        result += L"[\r/b]\r";
    return result;
}

} // namespace

std::wstring get_upload_agreement_path(ServicesHost& services)
{
    return services.get_resource_path(L"UploadAgreement.txt");
}

std::wstring read_upload_agreement(const std::wstring& path)
{
    std::ifstream file(Zelk::Strings::to_utf8(path), std::ios::binary);
    std::string bytes;
    if (file)
    {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (bytes.size() > MAX_AGREEMENT_BYTES)
            bytes.clear();
    }
    if (!file.good() && !file.eof())
        bytes.clear();
    if (bytes.empty())
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"The upload agreement could not be read from '%ls'.", path.c_str()));
    return Zelk::Strings::from_utf8(bytes);
}

std::wstring compose_upload_agreement(const std::wstring& text, const AgreementLinks& links)
{
    std::wstring normalized = literal(text);
    std::wstring result;
    std::wstring paragraph;
    std::wistringstream lines(normalized);
    std::wstring line;
    const auto end_paragraph = [&] {
        if (paragraph.empty())
            return;
        if (!result.empty())
            result += L"[\rbr]\r[\rbr]\r";
        result += compose_paragraph(paragraph, links);
        paragraph.clear();
    };
    while (std::getline(lines, line))
    {
        if (line.find_first_not_of(L" \t") == std::wstring::npos)
        {
            end_paragraph();
            continue;
        }
        if (!paragraph.empty())
            paragraph += L'\n';
        paragraph += line;
    }
    end_paragraph();
    return result;
}

} // namespace PVN
