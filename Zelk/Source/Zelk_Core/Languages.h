// Supported languages of the process, texts kept per language, and byte-size texts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zelk
{

namespace Languages
{

// Throws ArgumentError unless the code is non-empty and holds only ASCII letters, digits and "-".
void validate_language_identifier(const std::string& code);
// The program's default language code (asked from the program each time).
std::string get_default_language();
std::string get_current_language();
void set_current_language(const std::string& code);
bool is_language_supported(const std::string& code);
void add_language(const std::string& code);
void remove_language(const std::string& code);
// The supported languages in the order they were added, the default language first.
std::vector<std::string> get_languages();

} // namespace Languages

// One wide text per language code.
class LocalizedString
{
public:
    using Values = std::map<std::string, std::wstring>;

    LocalizedString() = default;
    // One entry for the default language.
    explicit LocalizedString(const std::wstring& text);
    // One entry for the code, which must be supported.
    LocalizedString(const std::wstring& text, const std::string& code);

    // Sets or replaces the entry of a supported code.
    void set_value(const std::wstring& text, const std::string& code);
    void set_value(const std::wstring& text);

    // The entry for the code, else for the default language, else the first one, else empty.
    std::wstring get_value(const std::string& code) const;
    std::wstring get_value() const;
    // The entry for the code or the empty text.
    std::wstring get_exact_value(const std::string& code) const;
    bool has_value(const std::string& code) const;
    // Fills an empty vector with the codes of the entries, in map order.
    void get_languages(std::vector<std::string>& codes) const;
    bool remove_value(const std::string& code);
    void remove_empty_values();

    const Values& get_values() const { return m_values; }
    bool is_empty() const { return m_values.empty(); }

    bool operator==(const LocalizedString& other) const { return m_values == other.m_values; }
    bool operator!=(const LocalizedString& other) const { return !(*this == other); }

private:
    Values m_values;
};

// Byte count for display: "B" and "kB" as integers, "MB", "GB", "TB" with one decimal.
std::wstring format_byte_size(std::uint64_t size);

} // namespace Zelk
