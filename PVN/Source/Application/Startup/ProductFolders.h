// Where the program finds its installation and keeps the user's files. The installation is the folder of the
// executable (PARVANE_PREFIX names another one, for tests): the application folder with "Help",
// "Environments" and "Previews", and "Resources" inside it. The user's data live in
// "$XDG_DATA_HOME/Parvane 10", the process log in "$XDG_CACHE_HOME/Parvane 10".
#pragma once

#include <string>

namespace PVN
{

class ProductFolders
{
public:
    // The folders of this process, each absolute; nothing is created.
    static ProductFolders from_environment();

    const std::wstring& get_application_folder() const { return m_application_folder; }
    const std::wstring& get_resources_folder() const { return m_resources_folder; }
    const std::wstring& get_user_data_folder() const { return m_user_data_folder; }
    const std::wstring& get_log_folder() const { return m_log_folder; }

    // The user data folder with "_new" (a restored copy waiting) and "_old" (the copy a restore replaced).
    std::wstring get_restored_data_folder() const { return m_user_data_folder + L"_new"; }
    std::wstring get_replaced_data_folder() const { return m_user_data_folder + L"_old"; }

    // The installation folder: PARVANE_PREFIX when set, else the executable's folder. StateError "Could not get
    // bundle identifier for Parvane." when neither can be found.
    static std::wstring find_installation_folder();
    // The running executable's path (UTF-8, from /proc/self/exe); empty when it cannot be read.
    static std::string get_executable_path();

private:
    std::wstring m_application_folder;
    std::wstring m_resources_folder;
    std::wstring m_user_data_folder;
    std::wstring m_log_folder;
};

} // namespace PVN
