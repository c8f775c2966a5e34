// The filter library as the windows see it: the library on disk with the client of the online library, the
// pictures with which the windows draw it
// (the error thumbnails of filters and presets, the favourites, search and recent badges, the category pictures
// and the lock and dice overlay icons) and its fonts. The
// library's messages reach the user through the application's environment; its load problem through
// LoadProblemMessages.
#pragma once

#include "Application/Services/LoadProblemMessages.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Control.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/SystemColors.h"

#include "PVNLib/Library/FilterBinaryCache.h"

#include "Zelk_Core/Object.h"

#include <map>
#include <memory>
#include <string>

namespace Zelk
{
class GraphicsContext;
}

namespace Controls
{
class Form;
}

namespace Zelk::OS
{
class Environment;
}

namespace PVNLib
{
class CacheStorage;
class CurvePresetsCache;
class DownloadStorage;
class FilterCategory;
class FilterCategoryItem;
class FilterInfo;
class FilterStorage;
class Preset;
class ShowMessageEventArgs;
class UIEvent;
} // namespace PVNLib

namespace PVN
{

class FilterStorageVisual : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Badges of filter thumbnails.
    enum : std::int32_t
    {
        BADGE_FAVORITES = 7,
        BADGE_SEARCH = 9,
        BADGE_RECENT = 11,
    };
    // How a preset's thumbnail is selected.
    enum : std::int32_t
    {
        SELECTION_NONE = 1,
        SELECTION_FOCUSED = 2,
        SELECTION_UNFOCUSED = 3,
    };

    // Loads the library of the folder; the resources folder holds the pictures and, when the program ships one,
    // the factory library's "System" folder that a new or older library folder takes. A missing picture or one
    // of the wrong size stops the construction. The online library's client answers in the environment and
    // sends the voter id with its download notices; it connects on its first request only, to the library
    // address when one is given, else to its default.
    FilterStorageVisual(Zelk::OS::Environment& environment, const std::wstring& library_folder,
                        const std::wstring& resources_folder, PVNLib::CacheStorage* cache_storage,
                        PVNLib::CurvePresetsCache& curve_presets, std::int64_t voter_id,
                        const std::wstring& library_url);
    ~FilterStorageVisual() override;
    void release() override;
    // Deletes the handlers of the changing and changed events.
    void dispose() override;

    // The folder whose "System" folder the library starts from, or empty when the resources have none.
    static std::wstring get_factory_folder(const std::wstring& resources_folder);

    PVNLib::FilterStorage& get_filter_storage() { return *m_storage; }
    PVNLib::DownloadStorage& get_download_storage() { return *m_download_storage; }
    // The error thumbnail of filters (48 points) and presets (84 points) at the scale (2 when loaded, else 1).
    // RuntimeError "Missing error filter thumbnail in the filter storage." (or preset) when none was loaded.
    const PVNLib::FilterBinaryCache::Picture& get_error_filter_thumbnail(double scale) const;
    const PVNLib::FilterBinaryCache::Picture& get_error_preset_thumbnail(double scale) const;
    // The category picture of a type 1 to 24 (1-9 large, 10-18 small, 19-24 roots) at the scale (2 when loaded,
    // else 1); ArgumentError "Unknown thumbnail type %d." for another type.
    const Controls::MaskedBitmap& get_thumbnail(std::int32_t type, double scale) const;
    // The 8 x 9 overlay icons of the filter controls, same scale rule.
    const Controls::MaskedBitmap& get_lock_icon(double scale) const { return overlay(LOCK, scale); }
    const Controls::MaskedBitmap& get_lock_over_icon(double scale) const { return overlay(LOCK_OVER, scale); }
    const Controls::MaskedBitmap& get_unlock_over_icon(double scale) const { return overlay(UNLOCK_OVER, scale); }
    const Controls::MaskedBitmap& get_dice_over_icon(double scale) const { return overlay(DICE_OVER, scale); }
    // The fonts of the lists and trees, one per scale asked for, kept until release.
    Zelk::NativeFont& get_font(bool bold, double scale);
    Zelk::NativeFont& get_small_font(double scale);
    Zelk::NativeFont& get_italic_font(double scale);
    Zelk::NativeFont& get_tree_font(double scale);
    Zelk::NativeFont& get_tree_bold_font(double scale);
    // The colour of the placeholder frame of a filter without thumbnail.
    Controls::RGBColor get_placeholder_color() const { return m_placeholder_color; }

    // Draws a filter's thumbnail (or its placeholder frame) at the origin, 48 points times the zoom on each
    // side, with the badge (favourites 7, search 9, recent 11; 11 points times the zoom) in its bottom-left
    // corner. Filter lists draw at zoom 1.
    void draw_filter_thumbnail(std::int32_t badge, const PVNLib::FilterBinaryCache::Picture* picture,
                               Zelk::GraphicsContext& context, double left, double top, double zoom = 1);

    // Draws a preset's 84-point thumbnail from the library's cache at the origin: the picture with its border
    // faded, or a placeholder frame; selection kind 1 (not selected), 2 (selected in the focused list) or 3
    // (selected) sets the frame, and an editable preset gets the corner mark. Without a picture another kind is
    // ArgumentError "Invalid selection type (%i) for virtual storage %ls."; with one it is drawn without a frame.
    void draw_preset_thumbnail(std::int32_t selection, PVNLib::FilterInfo& filter, PVNLib::Preset& preset,
                               bool editable, Zelk::GraphicsContext& context, double left, double top);

    // The library's operations that tell the windows: the changing event before and the changed event after a
    // save into the library (no category: the user root's default category) or a reload; a removal raises only
    // the changed event. A muted event is not raised.
    PVNLib::FilterInfo* save_filter(std::unique_ptr<PVNLib::FilterInfo> source, PVNLib::FilterInfo* previous,
                                    PVNLib::FilterCategory* category);
    void remove_item(PVNLib::FilterCategoryItem& item, PVNLib::FilterCategory* parent, bool from_shortcuts,
                     bool delete_files);
    void reload();
    // Adds the filter to a favourites category through the library (a project's filter is refused); true when
    // it was added. No event is raised.
    bool add_to_favorites(PVNLib::FilterCategory& favorites, PVNLib::FilterInfo* filter);
    PVNLib::UIEvent& on_changing() { return *m_changing; }
    PVNLib::UIEvent& on_changed() { return *m_changed; }

    // Shows the library's recorded load problem over the parent control; true when the user agreed to update the
    // library structure. The alerts and their follow-ups go through the host that the window owning the online
    // library installed (null removes it); without one it is a StateError.
    bool report_load_problem(Controls::Control* parent);
    void set_load_problem_host(LoadProblemMessages::Host* host) { m_load_problem_host = host; }
    LoadProblemMessages::Host* get_load_problem_host() const { return m_load_problem_host; }

    // Told by a window whose bounds changed, with its form; the library keeps nothing per window.
    void notify_form(Controls::Form& form);

    // Raised on the UI thread before an online library update or download changes the library, and when one has
    // ended, whatever its outcome; nothing is raised while the event is muted.
    PVNLib::UIEvent& on_library_changing() { return *m_library_changing; }
    PVNLib::UIEvent& on_library_updated() { return *m_library_updated; }

private:
    enum : std::int32_t
    {
        THUMBNAIL_TYPES = 24,
        LOCK = THUMBNAIL_TYPES,
        LOCK_OVER,
        UNLOCK_OVER,
        DICE_OVER,
        IMAGE_SLOTS,
    };
    enum FontSlot : std::int32_t
    {
        FONT_REGULAR,
        FONT_BOLD,
        FONT_SMALL,
        FONT_ITALIC,
        FONT_TREE,
        FONT_TREE_BOLD,
        FONT_SLOTS,
    };
    using Picture = PVNLib::FilterBinaryCache::Picture;
    using FontCache = std::map<double, Zelk::NativeFont*>;

    void load_picture(const std::wstring& name, double width, double height, const std::wstring& message,
                      std::unique_ptr<Picture> (&slot)[2]);
    void load_badge(const std::wstring& name, const std::wstring& message, Controls::BitmapWrapper (&slot)[2]);
    void load_image(const std::wstring& name, double width, double height, std::int32_t slot);
    const Controls::MaskedBitmap& overlay(std::int32_t slot, double scale) const;
    Zelk::NativeFont& font_of(FontCache& cache, double size, std::int32_t style, double scale);
    void on_storage_message(const PVNLib::ShowMessageEventArgs& arguments);

    Zelk::OS::Environment& m_environment;
    std::wstring m_resources_folder;
    std::unique_ptr<PVNLib::FilterStorage> m_storage;
    // Declared after the library it works on: it goes first.
    std::unique_ptr<PVNLib::DownloadStorage> m_download_storage;
    // The favourites, search and recent badges at scale 1 and 2 (empty when the resources lack the scale).
    Controls::BitmapWrapper m_badges[3][2];
    // Category pictures, then the overlay icons, as masked bitmaps; at scale 1 and, when the resources have it,
    // scale 2.
    std::unique_ptr<Controls::MaskedBitmap> m_images[IMAGE_SLOTS][2];
    FontCache m_fonts[FONT_SLOTS];
    // Declared after the pictures, caches and badges: destruction frees them first, then the font caches, the
    // pictures, the badges, the online client and the library.
    std::unique_ptr<Picture> m_error_filter[2];
    std::unique_ptr<Picture> m_error_preset[2];
    Controls::RGBColor m_placeholder_color;
    Controls::RGBColor m_frame_color;
    std::unique_ptr<PVNLib::UIEvent> m_library_changing;
    std::unique_ptr<PVNLib::UIEvent> m_library_updated;
    std::unique_ptr<PVNLib::UIEvent> m_changing;
    std::unique_ptr<PVNLib::UIEvent> m_changed;
    LoadProblemMessages::Host* m_load_problem_host = nullptr;
};

} // namespace PVN
