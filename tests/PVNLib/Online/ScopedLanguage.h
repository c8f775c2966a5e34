// Makes a language supported for the life of the object and removes it afterwards only when it was not
// supported before, so that a test neither depends on nor leaves behind another test's languages.
#pragma once

#include "Zelk_Core/Languages.h"

#include <string>

namespace ParvaneTests
{

class ScopedLanguage
{
public:
    explicit ScopedLanguage(std::string code)
        : m_code(std::move(code)), m_added(!Zelk::Languages::is_language_supported(m_code))
    {
        if (m_added)
            Zelk::Languages::add_language(m_code);
    }
    ~ScopedLanguage()
    {
        if (m_added)
            Zelk::Languages::remove_language(m_code);
    }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::string m_code;
    bool m_added;
};

} // namespace ParvaneTests
