// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ParvaneTests
{

// A small filter file with two presets, locks and a controls order.
inline const std::wstring MINIMAL_FILTER_PATH = PARVANE_TEST_DATA_DIR L"/PVNLib/filters/minimal_filter.pvxml";

class StorageTestFolder
{
public:
    StorageTestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvn-storage-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~StorageTestFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    StorageTestFolder(const StorageTestFolder&) = delete;
    StorageTestFolder& operator=(const StorageTestFolder&) = delete;

    std::wstring path() const { return m_path.wstring(); }
    // Joined as text: the test process may run under a locale that cannot convert every name.
    std::wstring file(const std::wstring& name) const { return path() + L"/" + name; }

    // Names of the entries of the folder (or of one below it), sorted.
    std::vector<std::wstring> list(const std::wstring& below = L"") const
    {
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(below.empty() ? m_path : m_path / below))
            names.push_back(entry.path().filename().wstring());
        std::sort(names.begin(), names.end());
        return names;
    }

    static void write(const std::wstring& path, const std::string& bytes)
    {
        std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
    }
    static std::string read(const std::wstring& path)
    {
        std::ifstream stream(std::filesystem::path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

} // namespace ParvaneTests
