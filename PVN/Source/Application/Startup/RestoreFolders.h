// The hand-over of a restored data folder between two runs: a restore unpacks the backup into the data folder
// with "_new" appended (D_new); at the end of the run the data folder D becomes D_old, D_new becomes D, the
// user's list of custom storages is carried over from D_old and D_old is deleted; the next start removes
// what an interrupted swap left. Links in these places are never followed.
#pragma once

#include <string>

namespace PVN
{

class RestoreFolders
{
public:
    enum class Outcome
    {
        // No restored folder was waiting.
        nothing_waiting,
        // The restored folder is the data folder now.
        restored,
        // The swap failed; the data folder is as it was ("Failed to restore a backup.").
        failed,
        // Both moves succeeded but the list of custom storages could not be carried over; the replaced folder
        // is kept beside the data folder ("Failed to restore a backup.").
        storages_not_kept,
    };

    explicit RestoreFolders(const std::wstring& data_folder);

    // At start: deletes D_new, and D_old when D exists too; without D, a real folder D_old is renamed back to D.
    // Failures are ignored.
    void clean_up() const;
    // Whether a restored folder waits (a real folder named D_new).
    bool is_waiting() const;
    // At the end of the run: the swap. A D_new that is not a real folder is removed and counts as none.
    Outcome complete() const;

    const std::wstring& get_data_folder() const { return m_data_folder; }
    std::wstring get_restored_folder() const { return m_data_folder + L"_new"; }
    std::wstring get_replaced_folder() const { return m_data_folder + L"_old"; }

private:
    std::wstring m_data_folder;
};

} // namespace PVN
