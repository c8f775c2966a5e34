#include "Zelk_Core/Languages.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

namespace Zelk
{

namespace
{

struct LanguageState
{
    std::vector<std::string> languages;
    std::string current;
};

Threading::Mutex& language_lock()
{
    static Threading::Mutex* lock = new Threading::Mutex;
    return *lock;
}

// Created by this unit's static initialiser.
[[maybe_unused]] Threading::Mutex& g_language_lock = language_lock();

// The state when the default language cannot be used: English alone. It is in place before the failure is
// reported, so that the report may ask for languages while the first-use creation has not returned.
std::atomic<LanguageState*> g_fallback_state{nullptr};

LanguageState* create_language_state()
{
    auto* created = new LanguageState; // lives until the process exits
    const auto fall_back = [created] {
        created->languages.assign(1, "en");
        created->current = "en";
        g_fallback_state.store(created, std::memory_order_release);
    };
    try
    {
        const std::string code = Languages::get_default_language();
        Languages::validate_language_identifier(code);
        created->languages.push_back(code);
        created->current = code;
    }
    catch (const Exception& error)
    {
        fall_back();
        Kernel::handle_critical_exception(error);
    }
    catch (...)
    {
        fall_back();
        Kernel::raise_critical_error(L"Default language cannot be determined.");
    }
    return created;
}

// The state is created on first use by exactly one thread; an invalid default language is
// a critical error.
LanguageState& language_state()
{
    if (LanguageState* fallback = g_fallback_state.load(std::memory_order_acquire))
        return *fallback;
    static LanguageState* state = create_language_state();
    return *state;
}

bool is_listed(const LanguageState& state, const std::string& code)
{
    return std::find(state.languages.begin(), state.languages.end(), code) != state.languages.end();
}

} // namespace

namespace Languages
{

void validate_language_identifier(const std::string& code)
{
    if (code.empty())
        throw ArgumentError(L"Empty language identifier.");
    for (const char c : code)
    {
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!valid)
            throw ArgumentError(Strings::format(L"Invalid language identifier '%hs'.", code.c_str()));
    }
}

std::string get_default_language()
{
    const char* code = Core::get_default_language();
    return code != nullptr ? std::string(code) : std::string();
}

std::string get_current_language()
{
    LanguageState& state = language_state();
    Threading::Mutex::Guard guard(language_lock());
    return state.current;
}

void set_current_language(const std::string& code)
{
    LanguageState& state = language_state();
    Threading::Mutex::Guard guard(language_lock());
    if (!is_listed(state, code))
        throw ArgumentError(Strings::format(L"Unsupported language '%hs'.", code.c_str()));
    state.current = code;
}

bool is_language_supported(const std::string& code)
{
    LanguageState& state = language_state();
    Threading::Mutex::Guard guard(language_lock());
    return is_listed(state, code);
}

void add_language(const std::string& code)
{
    validate_language_identifier(code);
    LanguageState& state = language_state();
    Threading::Mutex::Guard guard(language_lock());
    if (code == get_default_language())
        throw ArgumentError(Strings::format(L"Cannot remove default language '%hs'.", code.c_str()));
    if (is_listed(state, code))
        throw StateError(Strings::format(L"Language '%hs' already present.", code.c_str()));
    state.languages.push_back(code);
}

void remove_language(const std::string& code)
{
    LanguageState& state = language_state();
    Threading::Mutex::Guard guard(language_lock());
    const auto position = std::find(state.languages.begin(), state.languages.end(), code);
    if (position == state.languages.end())
        throw StateError(Strings::format(L"Language '%hs' not found.", code.c_str()));
    if (code == state.current)
        throw ArgumentError(Strings::format(L"Cannot remove current language '%hs'.", code.c_str()));
    state.languages.erase(position);
}

std::vector<std::string> get_languages()
{
    LanguageState& state = language_state();
    Threading::Mutex::Guard guard(language_lock());
    return state.languages;
}

} // namespace Languages

LocalizedString::LocalizedString(const std::wstring& text)
{
    m_values[Languages::get_default_language()] = text;
}

LocalizedString::LocalizedString(const std::wstring& text, const std::string& code)
{
    set_value(text, code);
}

void LocalizedString::set_value(const std::wstring& text, const std::string& code)
{
    if (!Languages::is_language_supported(code))
        throw ArgumentError(
            Strings::format(L"Unexpected language '%hs' specified for value '%ls'.", code.c_str(), text.c_str()));
    m_values[code] = text;
}

void LocalizedString::set_value(const std::wstring& text)
{
    set_value(text, Languages::get_current_language());
}

std::wstring LocalizedString::get_value(const std::string& code) const
{
    auto found = m_values.find(code);
    if (found != m_values.end())
        return found->second;
    found = m_values.find(Languages::get_default_language());
    if (found != m_values.end())
        return found->second;
    if (!m_values.empty())
        return m_values.begin()->second;
    return std::wstring();
}

std::wstring LocalizedString::get_value() const
{
    return get_value(Languages::get_current_language());
}

std::wstring LocalizedString::get_exact_value(const std::string& code) const
{
    const auto found = m_values.find(code);
    return found != m_values.end() ? found->second : std::wstring();
}

bool LocalizedString::has_value(const std::string& code) const
{
    return m_values.count(code) != 0;
}

void LocalizedString::get_languages(std::vector<std::string>& codes) const
{
    if (!codes.empty())
        throw ArgumentError(L"Language list is not empty.");
    codes.reserve(m_values.size());
    for (const auto& entry : m_values)
        codes.push_back(entry.first);
}

bool LocalizedString::remove_value(const std::string& code)
{
    return m_values.erase(code) != 0;
}

void LocalizedString::remove_empty_values()
{
    for (auto entry = m_values.begin(); entry != m_values.end();)
    {
        if (entry->second.empty())
            entry = m_values.erase(entry);
        else
            ++entry;
    }
}

std::wstring format_byte_size(std::uint64_t size)
{
    if (size <= 999)
        return Strings::format(L"%u B", static_cast<unsigned>(size));
    if (size <= 999999)
        return Strings::format(L"%u kB", static_cast<unsigned>(size / 1024));
    const double value = static_cast<double>(size);
    if (size <= 999999999)
        return Strings::format(L"%.1f MB", value / 1048576.0);
    if (size <= 999999999999ULL)
        return Strings::format(L"%.1f GB", value / 1073741824.0);
    return Strings::format(L"%.1f TB", value / 1099511627776.0);
}

} // namespace Zelk
