#include "Application/Startup/RestoreFolders.h"

#include "Application/Startup/FolderTree.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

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

// Copies the list of custom storages of the replaced folder into the restored one; true when there is none.
bool carry_over_storages(const std::wstring& replaced, const std::wstring& restored)
{
    const std::wstring source = Zelk::IO::combine_path(replaced, STORAGES_FILE);
    if (FolderTree::get_kind(source) != FolderTree::Kind::other)
        return FolderTree::get_kind(source) == FolderTree::Kind::missing;
    try
    {
        const std::wstring target = Zelk::IO::combine_path(restored, STORAGES_FILE);
        Zelk::IO::create_directories(Zelk::IO::combine_path(restored, L"System"));
        if (FolderTree::get_kind(target) == FolderTree::Kind::link)
            FolderTree::remove(target);
        Zelk::IO::copy_file(source, target);
        return true;
    }
    catch (const Zelk::Exception& error)
    {
        log_line(format(L"Restore: the list of custom storages was not carried over: %ls",
                        error.get_message().c_str()));
        return false;
    }
}

} // namespace

RestoreFolders::RestoreFolders(const std::wstring& data_folder) : m_data_folder(data_folder)
{
    while (m_data_folder.size() > 1 && m_data_folder.back() == L'/')
        m_data_folder.pop_back();
}

void RestoreFolders::clean_up() const
{
    FolderTree::remove(get_restored_folder());
    const std::wstring replaced = get_replaced_folder();
    if (FolderTree::get_kind(m_data_folder) != FolderTree::Kind::missing)
    {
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

RestoreFolders::Outcome RestoreFolders::complete() const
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

    std::wstring error;
    // What an earlier swap left in the way of the first move.
    FolderTree::remove(replaced);
    const bool had_data = FolderTree::get_kind(m_data_folder) != FolderTree::Kind::missing;
    if (had_data && !FolderTree::rename(m_data_folder, replaced, error))
    {
        log_line(format(L"Restore: '%ls' cannot be moved aside: %ls", m_data_folder.c_str(), error.c_str()));
        return Outcome::failed;
    }
    if (!FolderTree::rename(restored, m_data_folder, error))
    {
        log_line(format(L"Restore: '%ls' cannot take the data folder's place: %ls", restored.c_str(), error.c_str()));
        std::wstring back_error;
        if (had_data && !FolderTree::rename(replaced, m_data_folder, back_error))
            log_line(format(L"Restore: '%ls' cannot be moved back: %ls", replaced.c_str(), back_error.c_str()));
        return Outcome::failed;
    }
    if (!had_data)
        return Outcome::restored;
    // The custom storages name folders outside the data folder: the user's list of them stays.
    if (!carry_over_storages(replaced, m_data_folder))
        return Outcome::storages_not_kept;
    if (!FolderTree::remove(replaced, error))
        log_line(format(L"Restore: '%ls' could not be deleted: %ls", replaced.c_str(), error.c_str()));
    return Outcome::restored;
}

} // namespace PVN
