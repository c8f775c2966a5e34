// The hand-over of a restored data folder between two runs: a restore unpacks the backup into the data folder
// with "_new" appended (D_new); at the end of the run the data folder D becomes D_old, D_new becomes D, the
// user's list of custom storages is carried over from D_old and D_old is deleted. A mark inside the restored
// folder stays there until the swap has completed: a swap that fails at any step, or stops with the process,
// is undone (D back to D_new, D_old back to D) then or at the next start, and D_old is deleted only after a
// completed swap. Links in these places are never followed.
#pragma once

#include <functional>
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
        // The swap failed at one of its steps; the data folder is as it was ("Failed to restore a backup.").
        failed,
    };

    // The steps of the swap, in their order.
    enum class Step
    {
        mark,
        move_aside,
        move_in,
        carry_over,
        unmark,
        delete_replaced,
    };
    // What a step does under a test's control: its work, a failure, or the end of the process before it.
    enum class StepControl
    {
        run,
        fail,
        stop,
    };
    using StepHook = std::function<StepControl(Step)>;

    explicit RestoreFolders(const std::wstring& data_folder);

    // At start: undoes a swap that did not complete, deletes D_new, and D_old once D is the data folder of a
    // completed swap; without D, a real folder D_old is renamed back to D. Failures are logged.
    void clean_up() const;
    // Whether a restored folder waits (a real folder named D_new).
    bool is_waiting() const;
    // At the end of the run: the swap. A D_new that is not a real folder is removed and counts as none.
    Outcome complete() const;
    // The same, each step first passed to `hook`.
    Outcome complete(const StepHook& hook) const;

    const std::wstring& get_data_folder() const { return m_data_folder; }
    std::wstring get_restored_folder() const { return m_data_folder + L"_new"; }
    std::wstring get_replaced_folder() const { return m_data_folder + L"_old"; }

private:
    // Puts D back to D_new and D_old back to D; false when something stayed.
    bool undo() const;

    std::wstring m_data_folder;
};

} // namespace PVN
