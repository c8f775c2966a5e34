// GCC 12 warns falsely of an uninitialised std::function inside std::regex's compiler when it optimises with the
// sanitizers on; the warning is off for this file only.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "PVNCommon/UserWords.h"

#include "PVNLib/Graph/RegisteredClassNames.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"

#include <cwctype>
#include <regex>

namespace PVNCommon
{

namespace
{

// "<PVNLib::Blend6>", also as notices escape it ("&lt;PVNLib::Blend6&gt;"), with its address.
const wchar_t* const DEBUG_FORM = L"(?:<|&lt;)([A-Za-z_][A-Za-z0-9_:]*)(?:\\*)?(?:>|&gt;)@(?:0x[0-9a-fA-F]+|\\(nil\\))";

std::wstring replace_all(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The class's own name: "PVNLib::Blend6" is "Blend6"; a component class by the name it is registered under,
// which filter files store ("PVNLib::RootComponent" is "Result").
std::wstring short_class_name(const std::wstring& name)
{
    const std::wstring registered = PVNLib::find_registered_class_name(name);
    if (!registered.empty())
        return registered;
    const std::size_t colon = name.rfind(L':');
    return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

// Calls that write or make files; every other failed call was reading.
bool is_writing_call(const std::wstring& name)
{
    static const wchar_t* const writing[] = {L"write",    L"pwrite",    L"ftruncate", L"fsync",    L"fdatasync",
                                             L"mkostemp", L"mkstemp",   L"rename",    L"renameat", L"unlink",
                                             L"mkdir",    L"fallocate", L"link",      L"linkat",   L"fchmod"};
    for (const wchar_t* call : writing)
        if (name == call)
            return true;
    return false;
}

// A failed system call as the framework words it, "::open(file '/a/b.bmp') failed with error code 13: Permission
// denied.", becomes the file and the reason: "'b.bmp' could not be read: permission is denied." (without a file in
// the call, "A file could not be read: …").
std::wstring failed_calls_in_words(std::wstring text)
{
    static const std::wstring failed = L") failed with error code ";
    for (std::size_t start = text.find(L"::"); start != std::wstring::npos; start = text.find(L"::", start + 1))
    {
        std::size_t name_end = start + 2;
        while (name_end < text.size() && (std::iswalnum(static_cast<wint_t>(text[name_end])) || text[name_end] == L'_'))
            ++name_end;
        if (name_end == start + 2 || name_end >= text.size() || text[name_end] != L'(')
            continue;
        const std::size_t close = text.find(failed, name_end);
        if (close == std::wstring::npos)
            continue;
        std::size_t digits = close + failed.size();
        int code = 0;
        while (digits < text.size() && std::iswdigit(static_cast<wint_t>(text[digits])) && code < 100000)
            code = code * 10 + (text[digits++] - L'0');
        const std::size_t period = text.find(L'.', digits);
        if (digits == close + failed.size() || period == std::wstring::npos)
            continue;
        const std::wstring name = text.substr(start + 2, name_end - start - 2);
        const std::wstring arguments = text.substr(name_end + 1, close - name_end - 1);
        const bool writing = is_writing_call(name);
        std::wstring reason = writing ? Zelk::describe_write_failure(code) : Zelk::describe_read_failure(code);
        // The system's own text begins a sentence ("Invalid argument"); here it follows a colon.
        if (reason.size() > 1 && std::iswupper(static_cast<wint_t>(reason[0])) &&
            std::iswlower(static_cast<wint_t>(reason[1])))
            reason[0] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(reason[0])));
        std::wstring file;
        if (const std::size_t quote = arguments.find(L"file '"); quote != std::wstring::npos)
        {
            const std::size_t end = arguments.find(L'\'', quote + 6);
            file = arguments.substr(quote + 6, end == std::wstring::npos ? std::wstring::npos : end - quote - 6);
            if (const std::size_t slash = file.rfind(L'/'); slash != std::wstring::npos && slash + 1 < file.size())
                file = file.substr(slash + 1);
        }
        const wchar_t* verb = writing ? L"written" : L"read";
        const std::wstring words =
            file.empty() ? Zelk::Strings::format(L"A file could not be %ls: %ls.", verb, reason.c_str())
                         : Zelk::Strings::format(L"'%ls' could not be %ls: %ls.", file.c_str(), verb, reason.c_str());
        text.replace(start, period + 1 - start, words);
        start += words.size() - 1;
    }
    return text;
}

} // namespace

std::wstring in_users_words(const std::wstring& message, const UserWordsContext& context)
{
    std::wstring text = failed_calls_in_words(message);
    const std::wstring pasted = L"the pasted picture";
    if (!context.pasted_file.empty())
    {
        text = replace_all(text, L"'" + context.pasted_file + L"'", pasted);
        text = replace_all(text, context.pasted_file, pasted);
    }
    // A memory stream by its two addresses.
    {
        static const std::wregex stream(
            L"'?memory stream (?:0x[0-9a-fA-F]+|\\(nil\\))(?:/(?:0x[0-9a-fA-F]+|\\(nil\\)))?'?");
        text = std::regex_replace(text, stream, context.pasted ? pasted : std::wstring(L"the picture in memory"));
    }
    // A name with the debug form of its object after it: the name alone.
    {
        static const std::wregex named(std::wstring(L"('[^']*')\\(") + DEBUG_FORM + L"\\)");
        text = std::regex_replace(text, named, L"$1");
    }
    // An object without a name: its class's own name.
    {
        static const std::wregex bare(DEBUG_FORM);
        std::wstring out;
        auto last = text.cbegin();
        for (std::wsregex_iterator it(text.begin(), text.end(), bare), end; it != end; ++it)
        {
            out.append(last, text.cbegin() + it->position());
            out += short_class_name((*it)[1].str());
            last = text.cbegin() + it->position() + it->length();
        }
        out.append(last, text.cend());
        text = std::move(out);
    }
    // A bare address after an object's kind ("renderer 0x55d0c0a1b2c0", "container @0x55d0c0a1b2c0"; a program
    // linked at a fixed address, as the command-line renderer is, has its heap at six or seven digits: "0xfaaa20", "0x13c1cf0").
    {
        static const std::wregex address(L" @?(?:0x[0-9a-fA-F]{6,}|\\(nil\\))");
        text = std::regex_replace(text, address, L"");
    }
    return text;
}

std::wstring in_users_words_logged(const std::wstring& message, const UserWordsContext& context)
{
    std::wstring text = in_users_words(message, context);
    if (text != message)
        Zelk::Kernel::log_message(L"Shown in the user's words: " + message + L"\n");
    return text;
}

} // namespace PVNCommon
