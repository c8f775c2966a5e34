// A small tmpfs of the test's own, so that a read-only or full disk can be shown without touching any real one.
// Mounting needs the privilege to mount (root in the test containers); where it is missing, `mounted()` is false
// and `reason()` says why, for the test to skip.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace ParvaneTest
{

class ScratchMount
{
public:
    explicit ScratchMount(std::size_t bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvn-mount-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            m_reason = std::strerror(errno);
            return;
        }
        m_path = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            m_reason = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
        else
            m_mounted = true;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    const std::filesystem::path& path() const { return m_path; }

    // Everything written so far stays readable; every later write fails with EROFS.
    bool make_read_only()
    {
        return ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    // Fills the free room with one file, so that every later write fails with ENOSPC.
    void fill()
    {
        std::ofstream filler(m_path / ".filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }

private:
    std::filesystem::path m_path;
    std::string m_reason;
    bool m_mounted = false;
};

} // namespace ParvaneTest
