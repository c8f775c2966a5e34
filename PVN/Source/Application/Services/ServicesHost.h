// What the services, the notification strips and the dialogs need of the running application: its environment,
// options and preferences, its folders, help and web addresses, the filter library, the open documents and the
// shared control pictures and cursors. The application object implements it and installs it while it exists; a
// service that can do without it (a message box in a test without the application object) asks is_installed
// first. UI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Zelk
{
class NSCursor_Wrapper;
}

namespace Zelk::OS
{
class Environment;
}

namespace Controls
{
class BitmapWrapper;
class Control;
class MaskedBitmap;
}

namespace PVNCommon
{
class Options;
class Preferences;
}

namespace PVNLib
{
class CacheStorage;
class FilterStorage;
class Version;
}

namespace PVN
{

class Document;
class FilterStorageVisual;
class HelpManager;
class UrlManager;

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

    virtual PVNCommon::Options& get_options() = 0;
    // The cache storage shared by the application's bitmap caches (its scratch folder among them).
    virtual PVNLib::CacheStorage& get_cache_storage() = 0;
    // A path inside the resource folder (empty: the folder).
    virtual std::wstring get_resource_path(const std::wstring& relative) = 0;
    virtual UrlManager& get_url_manager() = 0;
    virtual HelpManager& get_help_manager() = 0;
    // The library on disk, or null while there is no filter library.
    virtual PVNLib::FilterStorage* get_filter_storage() = 0;
    // The filter library with its pictures, made when there is none yet.
    virtual FilterStorageVisual& open_filter_library() = 0;
    // Downloads the program update of the version behind a progress window over the parent.
    virtual void download_update_installer(Controls::Control* parent, const PVNLib::Version& version) = 0;
    // The open documents (the main window's tabs), in the order they were added.
    virtual const std::vector<std::unique_ptr<Document>>& get_documents() = 0;
    // The markers of the colour swatches.
    virtual std::array<const Controls::MaskedBitmap*, 12> get_control_bitmaps() = 0;
    // The cursors of drags; StateError while the main window has not made them.
    virtual const Zelk::NSCursor_Wrapper* get_drag_cursor() = 0;
    virtual const Zelk::NSCursor_Wrapper* get_drag_copy_cursor() = 0;
    virtual const Zelk::NSCursor_Wrapper* get_declined_drag_cursor() = 0;
};

} // namespace PVN
