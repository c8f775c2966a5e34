#include "Application/Startup/RestoreFolders.h"

#include "Application/Services/FolderTree.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace PVN
{

using Zelk::Strings::format;

namespace
{

const wchar_t* const STORAGES_FILE = L"System/UserStorages.xml";

void log_line(const std::wstring& text)
{
    Zelk::Kernel::log_message(text + L"\n");
}

// Copies the list of custom storages of the replaced folder into the restored one. Without a list in the
// replaced folder the restored folder keeps none either: the list belongs to this machine, never to a backup.
bool carry_over_storages(const std::wstring& replaced, const std::wstring& restored)
{
    const std::wstring source = Zelk::IO::combine_path(replaced, STORAGES_FILE);
    const std::wstring target = Zelk::IO::combine_path(restored, STORAGES_FILE);
    if (FolderTree::get_kind(source) == FolderTree::Kind::missing)
    {
        std::wstring error;
        if (FolderTree::remove(target, error))
            return true;
        log_line(format(L"Restore: the backup's list of custom storages was not removed: %ls", error.c_str()));
        return false;
    }
    if (FolderTree::get_kind(source) != FolderTree::Kind::other)
        return false;
    try
    {
        Zelk::IO::create_directories(Zelk::IO::combine_path(restored, L"System"));
        if (FolderTree::get_kind(target) == FolderTree::Kind::link)
            FolderTree::remove(target);
        Zelk::IO::copy_file(source, target);
        return true;
    }
    catch (const Zelk::Exception& error)
    {
        log_line(
            format(L"Restore: the list of custom storages was not carried over: %ls", error.get_message().c_str()));
        return false;
    }
}

// The mark a restored folder carries until its swap has completed.
std::wstring mark_of(const std::wstring& folder)
{
    return Zelk::IO::combine_path(folder, L".unfinished_restore");
}

bool create_mark(const std::wstring& folder)
{
    const int descriptor =
        ::open(Zelk::IO::to_native_path(mark_of(folder)).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    return ::close(descriptor) == 0;
}

bool remove_mark(const std::wstring& folder)
{
    return ::unlink(Zelk::IO::to_native_path(mark_of(folder)).c_str()) == 0 || errno == ENOENT;
}

} // namespace

RestoreFolders::RestoreFolders(const std::wstring& data_folder) : m_data_folder(data_folder)
{
    while (m_data_folder.size() > 1 && m_data_folder.back() == L'/')
        m_data_folder.pop_back();
}

void RestoreFolders::clean_up() const
{
    const std::wstring replaced = get_replaced_folder();
    if (FolderTree::get_kind(mark_of(m_data_folder)) != FolderTree::Kind::missing)
    {
        // A swap that stopped before it completed: the user's data are in D_old.
        if (FolderTree::is_real_folder(replaced))
        {
            log_line(L"Restore: an unfinished restore is undone.");
            FolderTree::remove(get_restored_folder());
            undo();
        }
        else if (!remove_mark(m_data_folder))
            log_line(L"Restore: the mark of an unfinished restore cannot be removed.");
    }
    FolderTree::remove(get_restored_folder());
    if (FolderTree::get_kind(m_data_folder) != FolderTree::Kind::missing)
    {
        // D_old stays while D is a restored folder whose swap could not be undone yet.
        if (FolderTree::get_kind(mark_of(m_data_folder)) == FolderTree::Kind::missing)
            FolderTree::remove(replaced);
        return;
    }
    // A swap that stopped between its two moves left the user's data only in D_old: it becomes D again.
    if (FolderTree::is_real_folder(replaced))
    {
        std::wstring error;
        if (!FolderTree::rename(replaced, m_data_folder, error))
            log_line(format(L"Restore: '%ls' cannot be moved back: %ls", replaced.c_str(), error.c_str()));
    }
}

bool RestoreFolders::is_waiting() const
{
    return FolderTree::is_real_folder(get_restored_folder());
}

bool RestoreFolders::undo() const
{
    const std::wstring restored = get_restored_folder();
    const std::wstring replaced = get_replaced_folder();
    std::wstring error;
    // The data folder goes back only when it is the restored one, which carries the mark.
    if (FolderTree::get_kind(mark_of(m_data_folder)) != FolderTree::Kind::missing &&
        !FolderTree::rename(m_data_folder, restored, error))
    {
        log_line(format(L"Restore: '%ls' cannot be moved back: %ls", m_data_folder.c_str(), error.c_str()));
        return false;
    }
    if (FolderTree::get_kind(m_data_folder) == FolderTree::Kind::missing && FolderTree::is_real_folder(replaced) &&
        !FolderTree::rename(replaced, m_data_folder, error))
    {
        log_line(format(L"Restore: '%ls' cannot be moved back: %ls", replaced.c_str(), error.c_str()));
        return false;
    }
    return true;
}

RestoreFolders::Outcome RestoreFolders::complete() const
{
    return complete(StepHook());
}

RestoreFolders::Outcome RestoreFolders::complete(const StepHook& hook) const
{
    const std::wstring restored = get_restored_folder();
    const std::wstring replaced = get_replaced_folder();
    const FolderTree::Kind kind = FolderTree::get_kind(restored);
    if (kind == FolderTree::Kind::missing)
        return Outcome::nothing_waiting;
    if (kind != FolderTree::Kind::folder)
    {
        log_line(format(L"Restore: '%ls' is not a folder and is removed.", restored.c_str()));
        FolderTree::remove(restored);
        return Outcome::nothing_waiting;
    }
    if (FolderTree::get_kind(mark_of(m_data_folder)) != FolderTree::Kind::missing)
    {
        log_line(L"Restore: an earlier unfinished restore is still to be undone.");
        return Outcome::failed;
    }

    // Each step: true to go on; false when it failed or the process ended before it.
    bool stopped = false;
    const auto step = [&](Step which, const std::function<bool()>& work) {
        const StepControl control = hook ? hook(which) : StepControl::run;
        stopped = control == StepControl::stop;
        return control == StepControl::run && work();
    };
    const auto undone = [&] {
        if (!stopped)
            undo();
        return Outcome::failed;
    };

    std::wstring error;
    if (!step(Step::mark, [&] { return create_mark(restored); }))
    {
        log_line(format(L"Restore: '%ls' cannot be marked.", restored.c_str()));
        return Outcome::failed;
    }
    if (!step(Step::move_aside, [&] { return FolderTree::rename(m_data_folder, replaced, error); }))
    {
        // Nothing has moved yet.
        log_line(format(L"Restore: '%ls' cannot be moved aside: %ls", m_data_folder.c_str(), error.c_str()));
        return Outcome::failed;
    }
    if (!step(Step::move_in, [&] { return FolderTree::rename(restored, m_data_folder, error); }))
    {
        log_line(format(L"Restore: '%ls' cannot take the data folder's place: %ls", restored.c_str(), error.c_str()));
        return undone();
    }
    // The custom storages name folders outside the data folder: the user's list of them stays.
    if (!step(Step::carry_over, [&] { return carry_over_storages(replaced, m_data_folder); }))
        return undone();
    if (!step(Step::unmark, [&] { return remove_mark(m_data_folder); }))
    {
        log_line(format(L"Restore: the mark in '%ls' cannot be removed.", m_data_folder.c_str()));
        return undone();
    }
    // The swap has completed: D_old is no longer needed, and the next start deletes what stays of it.
    if (!step(Step::delete_replaced, [&] { return FolderTree::remove(replaced, error); }))
        log_line(format(L"Restore: '%ls' could not be deleted: %ls", replaced.c_str(), error.c_str()));
    return Outcome::restored;
}

} // namespace PVN
