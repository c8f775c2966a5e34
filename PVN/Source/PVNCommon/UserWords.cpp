// GCC 12 warns falsely of an uninitialised std::function inside std::regex's compiler when it optimises with the
// sanitizers on; the warning is off for this file only.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "PVNCommon/UserWords.h"

#include "Zelk_Core/Log.h"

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

// The class's own name: "PVNLib::Blend6" is "Blend6".
std::wstring short_class_name(const std::wstring& name)
{
    const std::size_t colon = name.rfind(L':');
    return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

} // namespace

std::wstring in_users_words(const std::wstring& message, const UserWordsContext& context)
{
    std::wstring text = message;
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
