// A folder's files and subfolders held in memory, for targets whose reader takes a whole folder: the fixture is
// built once, and after each input the folder is put back to it by removing what the run added and rewriting
// only the files (with their times), instead of removing and copying the whole fixture.
#pragma once

#include <string>
#include <vector>

#include <time.h>

namespace ParvaneFuzz
{

class FolderSnapshot
{
public:
    // Reads every folder and regular file below `folder`; aborts on anything else or on a failed read.
    explicit FolderSnapshot(const std::string& folder);

    // Makes `folder` hold exactly the snapshot again: entries the snapshot does not have are removed (links are
    // removed, never followed), folders it has are kept, and its files are written afresh as new files with the
    // snapshot's mode and time, so that a file changed in place or through a link, or replaced, is back as it was.
    // Aborts when that fails.
    void restore(const std::string& folder) const;

private:
    struct Entry
    {
        std::string path; // relative, with "/" between names
        bool folder = false;
        std::string bytes;
        unsigned mode = 0;
        timespec modified{}; // kept, so that what compares file times sees the same times in every run
    };

    void read_folder(const std::string& root, const std::string& relative);
    // Removes what the open folder `descriptor` (at `relative`) holds and the snapshot does not.
    void prune(int descriptor, const std::string& relative) const;
    bool has(const std::string& path, bool folder) const;

    std::vector<Entry> m_entries; // sorted by path: a folder comes before what it holds
};

} // namespace ParvaneFuzz
