/*
 * Loads the filter library, the client of its online counterpart and the pictures and fonts used
 * to draw them, then serves these to callers until release. Construction does the loading: first
 * the storage, then the client built on it, then the pictures, each checked for size before it
 * counts as loaded. Drawing picks a picture by zoom or scale and falls back to a frame when a
 * thumbnail is missing. Saves, removals and reloads go to the storage and are wrapped in the
 * changing and changed events. Storage messages and load problems travel outwards, the first as
 * environment events, the second through an installed host.
 */
#include "Application/Services/FilterStorageVisual.h"

#include "Application/Services/MessageBoxes.h"
#include "Application/Services/PictureSize.h"
#include "Application/Services/ShowMessageEvent.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/UIEvent.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

// Side lengths at scale 1. The loaders pass them with the scale (1 or 2) to the size check, and
// the drawing methods use the same values as lengths in the graphics context, so a change here
// affects both which resource files are accepted and how thumbnails are laid out.
constexpr double THUMBNAIL = 48;
constexpr double PRESET_THUMBNAIL = 84;
constexpr double BADGE = 11;
constexpr double EDITABLE_MARK = 12;
constexpr double SMALL_THUMBNAIL = 16;
constexpr double OVERLAY_WIDTH = 8;
constexpr double OVERLAY_HEIGHT = 9;
// The faded border of a drawn thumbnail: its outermost pixel, 30 % towards the text colour.
constexpr int BORDER_WIDTH = 1;
constexpr double BORDER_FADE = 0.3;

// The "@2x" rendition of a resource file name.
std::wstring scaled_name(const std::wstring& name)
{
    const std::size_t dot = name.rfind(L'.');
    return name.substr(0, dot) + L"@2x" + name.substr(dot);
}

// Gives a picture of whatever size the file has; load_picture compares the size afterwards. The
// caller owns the result, and an exception while reading frees the half-read picture through the
// unique_ptr.
std::unique_ptr<PVNLib::FilterBinaryCache::Picture> read_picture(const std::wstring& path)
{
    auto picture = std::make_unique<PVNLib::FilterBinaryCache::Picture>();
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::read_bmp(*picture, file, false);
    closer.close();
    return picture;
}

// The picture drawn opaque at its place with its outermost pixels 30 % towards the text colour: one pixel for one
// when unscaled, else the side x side square at its top-left corner scaled into the destination.
void draw_picture(Zelk::GraphicsContext& context, const PVNLib::FilterBinaryCache::Picture& source,
                  const Zelk::Graphics::Rect& destination, bool unscaled, double side)
{
    // The pixels are copied because the border is faded in place and the source is const: it
    // belongs to the library or to the error thumbnails and is drawn again later.
    Controls::BitmapWrapper::PixelBitmap pixels(source.get_width(), source.get_height());
    for (int y = 0; y < source.get_height(); ++y)
    {
        const auto* in = source.get_row(y);
        std::uint8_t* out = pixels.get_row_data(y);
        for (int x = 0; x < source.get_width(); ++x)
        {
            // The channels are written in reverse order, source channel 2 first and 0 third, and
            // the fourth byte is set to 255 so that the copy has no transparent pixels. Each pixel
            // takes four bytes, so x = 3 starts at byte 12.
            out[x * 4] = in[x].channels[2];
            out[x * 4 + 1] = in[x].channels[1];
            out[x * 4 + 2] = in[x].channels[0];
            out[x * 4 + 3] = 255;
        }
    }
    Controls::BitmapWrapper wrapper(pixels);
    Zelk::ReleaseGuard guard(wrapper);
    // The fade comes before the scaling and works on the copy's own pixels, so an enlarged
    // thumbnail gets an enlarged border: at zoom 2 a 48-pixel picture shows its one-pixel border
    // two units wide.
    Controls::Utils::fade_bitmap_border(wrapper.get_bitmap(), Controls::Utils::get_system_color(1000), BORDER_WIDTH,
                                        BORDER_FADE);
    if (unscaled)
        wrapper.draw(context, destination, {0, 0});
    else
        wrapper.stretch_draw(context, destination, {0, 0, side, side});
    guard.release();
}

} // namespace

// Answers with the resources folder itself, not with its "System" subfolder. The constructor hands
// the result to the storage, so an empty string is a normal answer there and not an error.
std::wstring FilterStorageVisual::get_factory_folder(const std::wstring& resources_folder)
{
    return Zelk::IO::directory_exists(Zelk::IO::combine_path(resources_folder, L"System")) ? resources_folder
                                                                                           : std::wstring();
}

// The four events are made in the initialiser list, before the try block, because release uses
// m_changing and m_changed without a null check and may run as soon as the body throws.
FilterStorageVisual::FilterStorageVisual(Zelk::OS::Environment& environment, const std::wstring& library_folder,
                                         const std::wstring& resources_folder, PVNLib::CacheStorage* cache_storage,
                                         PVNLib::CurvePresetsCache& curve_presets, std::int64_t voter_id,
                                         const std::wstring& library_url)
    : m_environment(environment), m_resources_folder(resources_folder),
      m_library_changing(std::make_unique<PVNLib::UIEvent>()), m_library_updated(std::make_unique<PVNLib::UIEvent>()),
      m_changing(std::make_unique<PVNLib::UIEvent>()), m_changed(std::make_unique<PVNLib::UIEvent>())
{
    // C++ runs no destructor for an object whose constructor throws, so the handler calls release
    // itself and then passes the exception on. Whatever was created up to that point is covered,
    // since release tests both storages for null.
    try
    {
        m_storage = std::make_unique<PVNLib::FilterStorage>(environment, library_folder,
                                                            get_factory_folder(resources_folder), cache_storage, true);
        // The client keeps working on the storage passed here, so the storage must exist first and
        // must outlive it; release takes them down in the opposite order.
        m_download_storage =
            std::make_unique<PVNLib::DownloadStorage>(environment, curve_presets, *m_storage, voter_id);
        // Bound before the roots are created and the library is loaded, so that messages raised by
        // those two steps already reach on_storage_message.
        m_storage->get_show_message_event().bind(
            Zelk::Events::make_invoke_adapter(this, &FilterStorageVisual::on_storage_message));
        m_storage->create_roots();
        m_storage->load(true);
        // Both colours are read once and kept for the frames, whereas draw_picture asks for its
        // fade colour at each draw.
        m_placeholder_color = Controls::Utils::get_system_color(1000);
        m_frame_color = Controls::Utils::get_system_color(0);
        if (!library_url.empty())
            m_download_storage->set_library_url(library_url);
        load_badge(L"FavoritesIcon.bmp", L"Invalid favorites icon bitmap dimensions.", m_badges[0]);
        load_badge(L"SearchIcon.bmp", L"Invalid search icon bitmap dimensions.", m_badges[1]);
        load_badge(L"RecentIcon.bmp", L"Invalid recent icon bitmap dimensions.", m_badges[2]);
        load_picture(L"ErrorFilterThumbnail.bmp", THUMBNAIL, THUMBNAIL,
                     L"Invalid dimensions for error filter thumbnail bitmap.", m_error_filter);
        load_picture(L"ErrorPresetThumbnail.bmp", PRESET_THUMBNAIL, PRESET_THUMBNAIL,
                     L"Invalid dimensions for error preset thumbnail bitmap.", m_error_preset);
        // The position in this table is the picture's slot, and get_thumbnail's type is that
        // position plus one. Reordering the names changes which picture callers get, and the
        // number of names must match THUMBNAIL_TYPES, since a shorter list would leave null
        // pointers for the loop.
        static const wchar_t* const thumbnails[THUMBNAIL_TYPES] = {L"FolderThumbnail.png",
                                                                   L"ProjectFolderThumbnail.png",
                                                                   L"LibraryFolderThumbnail.png",
                                                                   L"FavoritesFolderThumbnail.png",
                                                                   L"SearchFolderThumbnail.png",
                                                                   L"RecentFolderThumbnail.png",
                                                                   L"DefaultFolderThumbnail.png",
                                                                   L"ProjectDefaultFolderThumbnail.png",
                                                                   L"FavoritesDefaultFolderThumbnail.png",
                                                                   L"FolderThumbnailSmall.png",
                                                                   L"ProjectFolderThumbnailSmall.png",
                                                                   L"LibraryFolderThumbnailSmall.png",
                                                                   L"FavoritesFolderThumbnailSmall.png",
                                                                   L"SearchFolderThumbnailSmall.png",
                                                                   L"RecentFolderThumbnailSmall.png",
                                                                   L"DefaultFolderThumbnailSmall.png",
                                                                   L"ProjectDefaultFolderThumbnailSmall.png",
                                                                   L"FavoritesDefaultFolderThumbnailSmall.png",
                                                                   L"CustomThumbnailRoot.png",
                                                                   L"ProjectFolderThumbnailRoot.png",
                                                                   L"LibraryThumbnailRoot.png",
                                                                   L"FavoritesFolderThumbnailRoot.png",
                                                                   L"SearchFolderThumbnailRoot.png",
                                                                   L"RecentFolderThumbnailRoot.png"};
        for (std::int32_t type = 0; type < THUMBNAIL_TYPES; ++type)
        {
            // The type counts from 0 here: 0 to 8 are the large pictures with side 48, and 9 to
            // 23, the small ones and the roots together, have side 16.
            const double size = type < 9 ? THUMBNAIL : SMALL_THUMBNAIL;
            load_image(thumbnails[type], size, size, type);
        }
        load_image(L"lock.png", OVERLAY_WIDTH, OVERLAY_HEIGHT, LOCK);
        load_image(L"lock-over.png", OVERLAY_WIDTH, OVERLAY_HEIGHT, LOCK_OVER);
        load_image(L"unlock-over.png", OVERLAY_WIDTH, OVERLAY_HEIGHT, UNLOCK_OVER);
        load_image(L"dice-over.png", OVERLAY_WIDTH, OVERLAY_HEIGHT, DICE_OVER);
    }
    catch (...)
    {
        release();
        throw;
    }
}

FilterStorageVisual::~FilterStorageVisual()
{
    prepare_destruction();
}

// Cuts off the listeners only; the storages, pictures and fonts stay usable. release makes the
// same two calls again, so it does not depend on dispose having run.
void FilterStorageVisual::dispose()
{
    m_changing->subscribe(nullptr);
    m_changed->subscribe(nullptr);
}

// Each clean-up step runs through the deferred exception, so that one failing step does not keep
// the later ones from running; the failure is raised at the very end, after the base class has
// been released. The masked bitmaps and error pictures are not touched here: their unique_ptr
// members free them with the object.
void FilterStorageVisual::release()
{
    Zelk::DeferredException deferred;
    m_changing->subscribe(nullptr);
    m_changed->subscribe(nullptr);
    for (FontCache& cache : m_fonts)
    {
        for (auto& [scale, font] : cache)
            deferred.run([&] { Controls::free_font(font); });
        // The cache holds raw pointers, so it is emptied once its fonts are freed; a second pass
        // then finds nothing to free again.
        cache.clear();
    }
    // The online client stops its thread before the library it works on goes.
    deferred.run([&] {
        // Null when construction failed before the client was made. The release count keeps an
        // already released client from being released twice; the badges and the storage are tested
        // the same way.
        if (m_download_storage && m_download_storage->get_release_count() == 0)
            m_download_storage->release();
    });
    for (auto& badge : m_badges)
        for (Controls::BitmapWrapper& wrapper : badge)
            deferred.run([&] {
                if (wrapper.get_release_count() == 0)
                    wrapper.release();
            });
    deferred.run([&] {
        if (m_storage && m_storage->get_release_count() == 0)
            m_storage->release();
    });
    Zelk::Object::release();
    deferred.raise_if_any();
}

// Reads straight into the slot and checks the size afterwards, so a badge of the wrong size is
// already in place when the check throws; the constructor's handler then releases it with the
// others.
void FilterStorageVisual::load_badge(const std::wstring& name, const std::wstring& message,
                                     Controls::BitmapWrapper (&slot)[2])
{
    for (unsigned scale : {1u, 2u})
    {
        const std::wstring path = Zelk::IO::combine_path(m_resources_folder, scale == 1 ? name : scaled_name(name));
        // Only the double-size file may be absent. Its slot then stays uninitialised, which
        // draw_filter_thumbnail tests before choosing it. The file of scale 1 is opened without
        // such a test.
        if (scale == 2 && !Zelk::IO::file_exists(path))
            return;
        Controls::BitmapWrapper& badge = slot[scale - 1];
        {
            Zelk::IO::File file(path, Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(file);
            badge.read(file, scale);
            closer.close();
        }
        const auto& pixels = badge.get_bitmap();
        PictureSize::check(static_cast<std::uint32_t>(pixels.get_width()),
                           static_cast<std::uint32_t>(pixels.get_height()), scale, BADGE, BADGE, message);
    }
}

// A picture is moved into its slot only after its size has passed, so a filled slot holds a
// checked picture. An absent double-size file leaves slot[1] null, and the getters then fall back
// to slot[0].
void FilterStorageVisual::load_picture(const std::wstring& name, double width, double height,
                                       const std::wstring& message, std::unique_ptr<Picture> (&slot)[2])
{
    const std::wstring path = Zelk::IO::combine_path(m_resources_folder, name);
    std::unique_ptr<Picture> picture = read_picture(path);
    PictureSize::check(static_cast<std::uint32_t>(picture->get_width()),
                       static_cast<std::uint32_t>(picture->get_height()), 1, width, height, message);
    slot[0] = std::move(picture);
    const std::wstring scaled = Zelk::IO::combine_path(m_resources_folder, scaled_name(name));
    if (!Zelk::IO::file_exists(scaled))
        return;
    picture = read_picture(scaled);
    PictureSize::check(static_cast<std::uint32_t>(picture->get_width()),
                       static_cast<std::uint32_t>(picture->get_height()), 2, width, height, message);
    slot[1] = std::move(picture);
}

// Fills m_images[slot][0] and, if the "@2x" file exists, m_images[slot][1]. The same method serves
// the category pictures (slots 0 to 23) and the overlay icons from LOCK on, with an error message
// built from the file name.
void FilterStorageVisual::load_image(const std::wstring& name, double width, double height, std::int32_t slot)
{
    const std::wstring message = PictureSize::thumbnail_message(name);
    for (unsigned scale : {1u, 2u})
    {
        const std::wstring path = Zelk::IO::combine_path(m_resources_folder, scale == 1 ? name : scaled_name(name));
        if (scale == 2 && !Zelk::IO::file_exists(path))
            return;
        // Declared outside the block so that the masked copy survives while the file and the
        // wrapper it was read from are finished with first. The slot is assigned last, so a failed
        // read or size check leaves it null.
        std::unique_ptr<Controls::MaskedBitmap> image;
        {
            Zelk::IO::File file(path, Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(file);
            Controls::BitmapWrapper read(file, scale, true);
            Zelk::ReleaseGuard guard(read);
            closer.close();
            const auto& pixels = read.get_bitmap();
            PictureSize::check(static_cast<std::uint32_t>(pixels.get_width()),
                               static_cast<std::uint32_t>(pixels.get_height()), scale, width, height, message);
            // Drawn often onto the controls' bitmaps: held with the masks that sort its pixels into runs.
            image = Controls::MaskedBitmap::copy_of(pixels);
            guard.release();
        }
        m_images[slot][scale - 1] = std::move(image);
    }
}

const Controls::MaskedBitmap& FilterStorageVisual::overlay(std::int32_t slot, double scale) const
{
    // Any scale other than 1 prefers the double-size picture: 1.5 and 2 both take index 1 when it
    // is loaded, else index 0. Index 0 is dereferenced without a test, because construction fails
    // unless load_image has filled it for each slot.
    return scale != 1 && m_images[slot][1] ? *m_images[slot][1] : *m_images[slot][0];
}

const Controls::MaskedBitmap& FilterStorageVisual::get_thumbnail(std::int32_t type, double scale) const
{
    // The upper bound also guards the overlay icons, which follow in the same array: type 24 is
    // slot 23, the last root picture, while 25 would reach the lock icon.
    if (type < 1 || type > THUMBNAIL_TYPES)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unknown thumbnail type %d.", static_cast<int>(type)));
    return overlay(type - 1, scale);
}

const PVNLib::FilterBinaryCache::Picture& FilterStorageVisual::get_error_filter_thumbnail(double scale) const
{
    if (!m_error_filter[0])
        throw Zelk::RuntimeError(L"Missing error filter thumbnail in the filter storage.");
    return scale != 1 && m_error_filter[1] ? *m_error_filter[1] : *m_error_filter[0];
}

const PVNLib::FilterBinaryCache::Picture& FilterStorageVisual::get_error_preset_thumbnail(double scale) const
{
    if (!m_error_preset[0])
        throw Zelk::RuntimeError(L"Missing error preset thumbnail in the filter storage.");
    return scale != 1 && m_error_preset[1] ? *m_error_preset[1] : *m_error_preset[0];
}

// The cache owns the font, and the reference stays valid until release, as adding to a std::map
// does not move its other entries. A hit ignores size and style, so a cache must always be asked
// with the same pair; that is why each kind of font has its own slot. The key is a double compared
// exactly, so 1.5 and 1.5000001 make two fonts.
Zelk::NativeFont& FilterStorageVisual::font_of(FontCache& cache, double size, std::int32_t style, double scale)
{
    const auto found = cache.find(scale);
    if (found != cache.end())
        return *found->second;
    Controls::FontInfo info;
    info.size = size;
    info.style = style;
    Zelk::NativeFont* font = info.create_font();
    cache.emplace(scale, font);
    return *font;
}

Zelk::NativeFont& FilterStorageVisual::get_font(bool bold, double scale)
{
    return bold ? font_of(m_fonts[FONT_BOLD], 14, 1, scale) : font_of(m_fonts[FONT_REGULAR], 14, 0, scale);
}

Zelk::NativeFont& FilterStorageVisual::get_small_font(double scale)
{
    return font_of(m_fonts[FONT_SMALL], 12, 0, scale);
}

Zelk::NativeFont& FilterStorageVisual::get_italic_font(double scale)
{
    return font_of(m_fonts[FONT_ITALIC], 14, 2, scale);
}

Zelk::NativeFont& FilterStorageVisual::get_tree_font(double scale)
{
    return font_of(m_fonts[FONT_TREE], 14, 0, scale);
}

Zelk::NativeFont& FilterStorageVisual::get_tree_bold_font(double scale)
{
    return font_of(m_fonts[FONT_TREE_BOLD], 14, 1, scale);
}

void FilterStorageVisual::draw_filter_thumbnail(std::int32_t badge, const Picture* picture,
                                                Zelk::GraphicsContext& context, double left, double top, double zoom)
{
    // At zoom 2 the side is 96, and the badge below is 22 wide and starts at top + 74, flush with
    // the left and bottom edges.
    const double side = THUMBNAIL * zoom;
    const Zelk::Graphics::Rect rect{left, top, left + side, top + side};
    // Filter lists draw at zoom 1: the picture one pixel for one.
    if (picture != nullptr)
        draw_picture(context, *picture, rect, zoom == 1, THUMBNAIL);
    else
        Controls::Utils::frame_rect(context, rect,
                                    Controls::Utils::blend_colors(m_frame_color, m_placeholder_color, 30));
    // Maps the badge constants to rows of m_badges: 7 to 0, 9 to 1, 11 to 2. Any other value gives
    // -1, which simply means a thumbnail without a badge and is not an error.
    const int index = badge == BADGE_FAVORITES ? 0 : badge == BADGE_SEARCH ? 1 : badge == BADGE_RECENT ? 2 : -1;
    if (index < 0 || !m_badges[index][0].is_initialized())
        return;
    // Enlarged, the badge takes its double-resolution picture when there is one.
    const Controls::BitmapWrapper& icon =
        zoom != 1 && m_badges[index][1].is_initialized() ? m_badges[index][1] : m_badges[index][0];
    const double badge_side = BADGE * zoom;
    icon.stretch_draw(context, {left, top + side - badge_side, left + badge_side, top + side}, {0, 0, BADGE, BADGE});
}

void FilterStorageVisual::draw_preset_thumbnail(std::int32_t selection, PVNLib::FilterInfo& filter,
                                                PVNLib::Preset& preset, bool editable, Zelk::GraphicsContext& context,
                                                double left, double top)
{
    const Zelk::Graphics::Rect rect{left, top, left + PRESET_THUMBNAIL, top + PRESET_THUMBNAIL};
    const bool selected = selection == SELECTION_FOCUSED || selection == SELECTION_UNFOCUSED;
    // The picture belongs to the storage and is only borrowed for this draw. The selection kind is
    // examined differently in the two cases: with a picture only the selected kinds matter,
    // without one the kind decides between the blended frame, the full frame and the exception.
    if (const Picture* picture = m_storage->get_preset_thumbnail(filter, preset))
    {
        draw_picture(context, *picture, rect, true, PRESET_THUMBNAIL);
        if (selected)
            Controls::Utils::frame_rect(context, rect, m_frame_color);
    }
    else if (selection == SELECTION_NONE)
        Controls::Utils::frame_rect(context, rect,
                                    Controls::Utils::blend_colors(m_frame_color, m_placeholder_color, 30));
    else if (selected)
        Controls::Utils::frame_rect(context, rect, m_frame_color);
    else
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid selection type (%i) for virtual storage %ls.",
                                                        static_cast<int>(selection),
                                                        Zelk::describe_object(this).c_str()));
    // Drawn last so that it lies over both picture and frame. With left = 10 the thumbnail ends at
    // 94, and the mark spans 82 to 94 across and the top 12 units down.
    if (editable)
        Controls::Utils::draw_corner_mark(context,
                                          {rect.right - EDITABLE_MARK, rect.top, rect.right, rect.top + EDITABLE_MARK});
}

// Ownership of the source passes to the storage, so the caller must go on with the returned
// pointer. The changed event follows only when the save has returned normally.
PVNLib::FilterInfo* FilterStorageVisual::save_filter(std::unique_ptr<PVNLib::FilterInfo> source,
                                                     PVNLib::FilterInfo* previous, PVNLib::FilterCategory* category)
{
    const Zelk::Events::BaseEventArgs arguments;
    m_changing->raise(arguments);
    PVNLib::FilterInfo* saved = m_storage->save_filter(std::move(source), previous, category);
    m_changed->raise(arguments);
    return saved;
}

bool FilterStorageVisual::add_to_favorites(PVNLib::FilterCategory& favorites, PVNLib::FilterInfo* filter)
{
    return m_storage->add_to_shortcuts(favorites, filter);
}

void FilterStorageVisual::remove_item(PVNLib::FilterCategoryItem& item, PVNLib::FilterCategory* parent,
                                      bool from_shortcuts, bool delete_files)
{
    // The handlers run after the removal, and their arguments carry neither the item nor its
    // parent, so they have to look at the library's new state.
    m_storage->remove_item(&item, parent, from_shortcuts, delete_files);
    const Zelk::Events::BaseEventArgs arguments;
    m_changed->raise(arguments);
}

void FilterStorageVisual::reload()
{
    const Zelk::Events::BaseEventArgs arguments;
    m_changing->raise(arguments);
    m_storage->reload(false);
    m_changed->raise(arguments);
}

// The host is tested before the storage is asked for anything, since the report dereferences it. A
// window must therefore have called set_load_problem_host first.
bool FilterStorageVisual::report_load_problem(Controls::Control* parent)
{
    if (m_load_problem_host == nullptr)
        throw Zelk::StateError(L"No window tells the library's load problems.");
    LoadProblemMessages::Problem problem;
    problem.code = m_storage->get_problem(problem.required);
    problem.path = m_storage->get_problem_file_name();
    return LoadProblemMessages::report(problem, parent, *m_load_problem_host);
}

void FilterStorageVisual::notify_form(Controls::Form&)
{
}

// May run while the constructor is still loading the library, so it can rely only on members set
// by then; m_environment is, as the initialiser list binds it. The message gets a single OK
// button, hence no answer is read back.
void FilterStorageVisual::on_storage_message(const PVNLib::ShowMessageEventArgs& arguments)
{
    ShowMessageEvent event(arguments.get_message(), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_DEFAULT_FIRST);
    m_environment.send_event(event);
}

} // namespace PVN
