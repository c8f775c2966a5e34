// Points TMPDIR at a scratch folder for the life of the object, for tests of files that the code writes
// into the temporary folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ParvaneTests
{

class ScratchTemporaryFolder
{
public:
    ScratchTemporaryFolder()
        : m_folder(std::filesystem::temp_directory_path() / ("pvn-client-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        const char* old = std::getenv("TMPDIR");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    ~ScratchTemporaryFolder()
    {
        if (m_had)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(m_folder);
    }
    const std::filesystem::path& path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    bool m_had = false;
    std::string m_old;
};

// The whole text of a file, empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace ParvaneTests
