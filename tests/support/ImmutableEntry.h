// A file or folder that nobody may change, rename or remove, not even its owner or the superuser, while the object
// lives: the immutable attribute, set only where the file system and the process's capabilities allow it.
#pragma once

#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ParvaneTest
{

class ImmutableEntry
{
public:
    explicit ImmutableEntry(const std::filesystem::path& entry) : m_entry(entry) { m_set = change(true); }
    ~ImmutableEntry()
    {
        if (m_set)
            change(false);
    }
    ImmutableEntry(const ImmutableEntry&) = delete;
    ImmutableEntry& operator=(const ImmutableEntry&) = delete;
    bool is_set() const { return m_set; }

private:
    bool change(bool on) const
    {
        const int descriptor = ::open(m_entry.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(descriptor);
        return done;
    }

    std::filesystem::path m_entry;
    bool m_set = false;
};

} // namespace ParvaneTest
