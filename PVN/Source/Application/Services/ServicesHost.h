// What the services and the notification strips need of the running application: its environment, the
// preferences, the user's data folder and the notices' close pictures. The application object implements it and
// installs it while it exists; a service that can do without it (a message box in a test without the application
// object) asks is_installed first. UI thread only.
#pragma once

#include <string>

namespace Zelk::OS
{
class Environment;
}

namespace Controls
{
class BitmapWrapper;
}

namespace PVNCommon
{
class Preferences;
}

namespace PVN
{

class ServicesHost
{
public:
    virtual ~ServicesHost() = default;

    // The installed host; StateError "No LocalApplication instance is available." when none is.
    static ServicesHost& get();
    static bool is_installed();
    // Installs the host (null removes it); answers the previous one.
    static ServicesHost* install(ServicesHost* host);

    // The user-interface thread's environment.
    virtual Zelk::OS::Environment& get_environment() = 0;
    virtual PVNCommon::Preferences& get_preferences() = 0;
    // A path inside the user's data folder (empty: the folder).
    virtual std::wstring get_user_data_path(const std::wstring& relative) = 0;
    // The close cross of a notice at the scale, its pressed look, and both made again (the system colours
    // changed).
    virtual Controls::BitmapWrapper& get_cross_bitmap(double scale) = 0;
    virtual Controls::BitmapWrapper& get_cross_bitmap_second(double scale) = 0;
    virtual void reload_cross_bitmaps() = 0;
};

} // namespace PVN
