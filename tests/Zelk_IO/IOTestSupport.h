// Shared helpers of the IO tests: a private scratch folder and object clean-up.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace IOTest
{

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelk_io_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& native() const { return m_path; }
    std::wstring path() const { return Zelk::Strings::from_utf8(m_path); }
    std::wstring path(const std::wstring& name) const { return path() + L"/" + name; }
    std::string native(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void write_text(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Releases a framework object and deletes it.
template <class T>
void release(std::unique_ptr<T>& object)
{
    object->release();
    object.reset();
}

// Runs `call` and answers the message of the Zelk exception of type E it throws.
template <class E, class Call>
std::wstring message_of(Call&& call)
{
    try
    {
        call();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    ADD_FAILURE() << "expected exception not thrown";
    return std::wstring();
}

inline std::string narrow(const std::wstring& text)
{
    return Zelk::Strings::to_utf8(text);
}

} // namespace IOTest
