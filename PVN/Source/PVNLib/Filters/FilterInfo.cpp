// A filter as an item of the library.
#include "PVNLib/Filters/FilterInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterFileSchema.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

namespace PVNLib
{

using namespace Serialization;
using Zelk::IO::StreamCloser;

namespace
{

// build_item pairs these names with its modes by position, and load_from_item reads items of the
// same names, so a change here has to be made in both.
const wchar_t* const OVERRIDE_NAMES[] = {L"Size", L"Variation", L"Seamless", L"ResultBlending"};

// Cuts at the last point: "wood.old.png" becomes "wood.old", and a name without a point comes back
// whole.
std::wstring strip_extension(const std::wstring& name)
{
    const std::size_t point = name.rfind(L'.');
    return point == std::wstring::npos ? name : name.substr(0, point);
}

// The result points into the control's own item and is valid only as long as that item; null means
// that the control has no input image.
const DataItem* find_input_image(const DataItem& control)
{
    return control.has_item(L"InputImage") ? &control.get_item(L"InputImage") : nullptr;
}

} // namespace

FilterInfo::FilterInfo() = default;

FilterInfo::FilterInfo(const FilterInfo& other)
    : Zelk::Mixins::TypeConvertible(), Zelk::Mixins::Clonable<FilterInfo>(), Zelk::Features::NonAssignable(),
      FilterCategoryItem(), m_locks(other.get_locks()), m_path(other.m_path), m_name(other.m_name),
      m_description(other.m_description), m_update_notes(other.m_update_notes), m_keywords(other.m_keywords),
      m_author(other.m_author), m_url(other.m_url), m_time(other.m_time), m_controls_order(other.m_controls_order),
      m_controls_order_automatic(other.m_controls_order_automatic), m_not_bound(other.m_not_bound),
      m_settings_overrides(other.m_settings_overrides), m_last_used_time(other.m_last_used_time)
{
    // The source loads its data first when it has not read it yet.
    m_data_item = std::make_unique<DataItem>(const_cast<FilterInfo&>(other).get_data_item());
    // Each filter owns its schema, so the copy gets one of its own and does not depend on the life
    // of the source.
    if (other.m_schema)
        m_schema = std::make_unique<Schema>(*other.m_schema);
    // The data has just been copied. Without this mark the next get_data_item would read the file
    // again and replace the copied data and presets.
    m_loaded = true;
    // Has to follow the copying of the data, since loading the source is what fills its presets.
    copy_presets_from(other);
}

FilterInfo::~FilterInfo() = default;

// The new filter starts with one preset because build_item refuses to write a filter without any.
// It has no data yet, which set_new_data supplies, and no file until bind_to_file.
std::unique_ptr<FilterInfo> FilterInfo::create()
{
    auto filter = std::make_unique<FilterInfo>();
    filter->m_not_bound = true;
    filter->add_preset();
    return filter;
}

// The caller owns the result. It stays bound to the same file as the source, so saving the clone
// writes that file; clone_filter_info gives an unbound copy instead.
FilterInfo* FilterInfo::clone() const
{
    return new FilterInfo(*this);
}

std::wstring FilterInfo::get_name() const
{
    return m_name.get_value();
}

// The folder is ignored, as the file is written where the filter was read or last bound. An
// unbound filter returns without an error, so callers cannot take a normal return as proof that a
// file exists.
void FilterInfo::save(const std::wstring& /*folder*/)
{
    if (m_not_bound)
        return;
    save_filter_file(*this, get_path());
}

// Throws in two cases: the filter has no file, or it has one but set_offline_id was not called
// yet. The copy constructor does not carry the id over, so a copy needs its own call.
std::wstring FilterInfo::get_offline_id() const
{
    if (m_path.empty())
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected offline id getting for filter '%ls' (%p).",
                                                     get_name().c_str(), static_cast<const void*>(this)));
    if (!m_offline_id_set)
        throw Zelk::StateError(Zelk::Strings::format(L"Uninitilized offline id for filter '%ls' (%p).",
                                                     get_name().c_str(), static_cast<const void*>(this)));
    return m_offline_id;
}

void FilterInfo::set_offline_id(const std::wstring& id)
{
    m_offline_id = id;
    m_offline_id_set = true;
}

// ---- Presets ----

void FilterInfo::check_preset_number(uint32_t number, bool allow_count) const
{
    // With three presets, number 3 passes only when allow_count is set, which insert_preset uses
    // to append at the end.
    const uint32_t count = get_presets_count();
    if (allow_count ? number > count : number >= count)
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Preset number (%u) out of range for presets for filter '%ls'.", number, get_name().c_str()));
}

uint32_t FilterInfo::get_presets_count() const
{
    return static_cast<uint32_t>(m_factory_presets.size());
}

uint32_t FilterInfo::get_editable_presets_count() const
{
    return static_cast<uint32_t>(m_factory_presets.size());
}

// The list holds pointers, so the reference returned stays valid when the list later grows or is
// reordered.
Preset& FilterInfo::add_preset()
{
    m_factory_presets.push_back(std::make_unique<Preset>());
    return *m_factory_presets.back();
}

// The new preset takes this number and those from it on move up by one. Inserting at 0 therefore
// makes the new preset the default one.
Preset& FilterInfo::insert_preset(uint32_t number)
{
    check_preset_number(number, true);
    auto inserted = m_factory_presets.insert(m_factory_presets.begin() + number, std::make_unique<Preset>());
    return **inserted;
}

const Preset& FilterInfo::get_preset(uint32_t number) const
{
    if (number >= m_factory_presets.size())
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Preset number (%u) out of range for factory presets for filter '%ls'.", number, get_name().c_str()));
    return *m_factory_presets[number];
}

Preset& FilterInfo::get_preset(uint32_t number)
{
    return const_cast<Preset&>(static_cast<const FilterInfo&>(*this).get_preset(number));
}

bool FilterInfo::fill_unset_channels_settings(const RenderingSettings::ChannelsSettings& channels)
{
    return fill_unset_channels(m_factory_presets, channels);
}

// A preset that lacks even one channel takes the whole given set, including the channels it
// already had; complete presets stay untouched. The result tells whether any preset changed, so a
// caller can skip a needless save.
bool FilterInfo::fill_unset_channels(std::vector<std::unique_ptr<Preset>>& presets,
                                     const RenderingSettings::ChannelsSettings& channels)
{
    bool any = false;
    for (auto& preset : presets)
    {
        if (preset->get_settings().has_all_channels())
            continue;
        PresetSettings settings = preset->get_settings();
        settings.m_channels = channels;
        preset->set_settings(settings);
        any = true;
    }
    return any;
}

bool FilterInfo::is_preset_editable(uint32_t number) const
{
    check_preset_number(number, false);
    return true;
}

void FilterInfo::remove_preset(uint32_t number)
{
    check_preset_number(number, false);
    // The first preset is the default one that build_item and write_host_copy rely on, so a
    // request to remove it is passed over without an error.
    if (number == 0)
        return;
    m_factory_presets.erase(m_factory_presets.begin() + number);
}

// Each entry is the old number of the preset that moves to that place: {2, 0, 1} turns A, B, C
// into C, A, B. The preset that lands in front becomes the default.
void FilterInfo::reorder_presets(const std::vector<uint32_t>& order)
{
    const std::size_t count = m_factory_presets.size();
    // The equal size together with no repeated number proves that the order names each preset
    // once. All of it is checked before anything moves, because a repeated number would put an
    // emptied pointer in the list.
    std::vector<bool> seen(count, false);
    if (order.size() != count)
        throw Zelk::ArgumentError(L"Invalid presets order.");
    for (uint32_t number : order)
    {
        if (number >= count || seen[number])
            throw Zelk::ArgumentError(L"Invalid presets order.");
        seen[number] = true;
    }
    std::vector<std::unique_ptr<Preset>> reordered;
    reordered.reserve(count);
    for (uint32_t number : order)
        reordered.push_back(std::move(m_factory_presets[number]));
    m_factory_presets = std::move(reordered);
}

void FilterInfo::reset_map_types()
{
    for (auto& preset : m_factory_presets)
        preset->get_settings().m_map_type = 0;
}

bool FilterInfo::has_non_final_map_type() const
{
    // Map type 0 is the one reset_map_types sets, so this is false right after that call and also
    // for a filter without presets.
    return std::any_of(m_factory_presets.begin(), m_factory_presets.end(),
                       [](const auto& preset) { return preset->get_settings().m_map_type != 0; });
}

std::set<std::wstring> FilterInfo::get_missing_environments(EnvironmentStorage& environments) const
{
    // Being a set, it lists an environment once even when several presets use it. Presets with an
    // empty environment name are passed over.
    std::set<std::wstring> missing;
    for (uint32_t number = 0; number < get_presets_count(); ++number)
    {
        const std::wstring& name = get_preset(number).get_lighting().m_environment.m_name;
        if (!name.empty() && !environments.has_environment(name))
            missing.insert(name);
    }
    return missing;
}

// The source has to be loaded already, since its presets come with the full read and this method
// does not start one.
void FilterInfo::copy_presets_from(const FilterInfo& other)
{
    if (&other == this)
        return;
    // The copies are completed before the old list is replaced, so a failure while copying keeps
    // the present presets. Replacing the list destroys the old presets, and references to them end
    // here.
    std::vector<std::unique_ptr<Preset>> copies;
    const uint32_t count = other.get_presets_count();
    for (uint32_t number = 0; number < count; ++number)
        copies.push_back(std::make_unique<Preset>(other.get_preset(number)));
    m_factory_presets = std::move(copies);
}

// The presets move to another list instead of being destroyed, so references handed out before a
// reload still point to living objects.
void FilterInfo::drop_factory_presets()
{
    for (auto& preset : m_factory_presets)
        m_replaced_presets.push_back(std::move(preset));
    m_factory_presets.clear();
}

// Gives the filter the texts to list without opening its file. Unless full is set, the description
// and keywords keep their former values. The address and the update notes are not part of a cache
// entry and come with the full read.
void FilterInfo::init_from_cached_info(const std::wstring& path, const CachedFilterInfo& cached, bool full)
{
    m_not_bound = false;
    m_path = path;
    m_time = static_cast<int64_t>(cached.m_time);
    m_author = cached.m_author;
    m_name = cached.m_name;
    if (full)
    {
        m_description = cached.m_description;
        m_keywords = cached.m_keywords;
    }
    // Leaves the rest to the first get_data_item, which reads the file at m_path.
    m_loaded = false;
}

// ---- Data ----

DataItem& FilterInfo::get_data_item()
{
    // May read the file and can throw when that fails. Reading also replaces the presets and
    // texts, so callers that need them up to date should call this first.
    ensure_filter_loaded(*this);
    if (!m_data_item)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected empty data item for filter '%ls'.", get_name().c_str()));
    return *m_data_item;
}

// Information and presets live in members and build_item adds them to the tree, so data that
// already holds them would have them twice. The checks come before the assignment, and refused
// data leaves the present data in place.
void FilterInfo::set_new_data(std::unique_ptr<DataItem> item)
{
    if (!item)
        throw Zelk::ArgumentError(L"Serialization item is null pointer.");
    if (item->has_item(L"Information"))
        throw Zelk::ArgumentError(L"'Information' tag found in serialization item.");
    if (item->has_item(L"Presets"))
        throw Zelk::ArgumentError(L"'Presets' tag found in serialization item.");
    m_data_item = std::move(item);
    m_loaded = true;
}

void FilterInfo::set_schema(const Schema* schema)
{
    // Takes a copy, so the caller keeps its schema; null goes back to the common filter schema
    // when writing. adopt_schema takes over the object itself.
    m_schema = schema != nullptr ? std::make_unique<Schema>(*schema) : nullptr;
}

void FilterInfo::adopt_schema(std::unique_ptr<Schema> schema)
{
    m_schema = std::move(schema);
}

// Serves both the quick read and the full one. Author and name are read without a test, so the
// schema has to require them; an optional parameter that is missing leaves the member's former
// value.
void FilterInfo::read_information(const DataItem& information)
{
    m_author = information.get_parameter(L"author").get_id();
    m_name = information.get_parameter(L"name").get_string();
    if (information.has_parameter(L"url"))
        m_url = information.get_parameter(L"url").get_id();
    if (information.has_parameter(L"description"))
        m_description = information.get_parameter(L"description").get_string();
    if (information.has_parameter(L"keywords"))
        m_keywords = information.get_parameter(L"keywords").get_string();
    if (information.has_parameter(L"update_notes"))
        m_update_notes = information.get_parameter(L"update_notes").get_string();
}

// Takes the tree apart: the parts with members of their own are read and then removed, and
// m_data_item keeps the rest. build_item does the reverse, so a part handled here needs its
// counterpart there.
void FilterInfo::load_from_item(std::unique_ptr<DataItem> item)
{
    if (!item)
        throw Zelk::ArgumentError(L"Serialization item is null pointer.");
    if (!item->has_item(L"Information"))
        throw Zelk::ArgumentError(L"'Information' tag could not be found in serialization item.");
    if (!item->has_item(L"Presets"))
        throw Zelk::ArgumentError(L"'Presets' tag could not be found in serialization item.");
    m_data_item = std::move(item);
    m_loaded = true;
    DataItem& root = *m_data_item;

    read_information(root.get_item(L"Information"));
    root.remove_unique_item(L"Information");

    if (root.has_item(L"SettingsOverride"))
    {
        const DataItem& overrides = root.get_item(L"SettingsOverride");
        auto read_mode = [&](const wchar_t* name, uint32_t limit, const wchar_t* message) {
            // The cast makes a negative value huge, -1 becoming 4294967295, so the one comparison
            // refuses values on both sides of the range. With a limit of 3 the modes 0, 1 and 2
            // pass.
            const auto mode = static_cast<uint32_t>(overrides.get_item(name).get_parameter(L"value").get_integer());
            if (mode >= limit)
                throw Zelk::RuntimeError(message);
            return mode;
        };
        m_settings_overrides.m_size = read_mode(L"Size", 2, L"Invalid size override mode.");
        m_settings_overrides.m_variation = read_mode(L"Variation", 2, L"Invalid variation override mode.");
        m_settings_overrides.m_seamless = read_mode(L"Seamless", 3, L"Invalid seamless override mode.");
        m_settings_overrides.m_result_blending =
            read_mode(L"ResultBlending", 4, L"Invalid result blending override mode.");
        root.remove_unique_item(L"SettingsOverride");
    }

    drop_factory_presets();
    const DataItem& presets = root.get_item(L"Presets");
    // The default preset has an item name of its own and goes in first, which makes it number 0;
    // the others follow in the order of the file.
    m_factory_presets.push_back(std::make_unique<Preset>(presets.get_item(L"DefaultPreset")));
    for (const DataItem& preset : presets.get_items())
        m_factory_presets.push_back(std::make_unique<Preset>(preset));
    // Must come after the loop, because the presets variable refers to the item removed here.
    root.remove_unique_item(L"Presets");

    if (root.has_item(L"Locks"))
    {
        m_locks.read(root.get_item(L"Locks"));
        // Runs before the controls order is read, so an override cannot count on the order of this
        // file.
        on_locks_loaded();
        root.remove_unique_item(L"Locks");
    }

    // Without this a second load would append its names to those of the first.
    m_controls_order.clear();
    if (root.has_item(L"ControlsOrder"))
    {
        const DataItem& order = root.get_item(L"ControlsOrder");
        // A missing "Automatic" item counts as automatic.
        m_controls_order_automatic =
            !order.has_item(L"Automatic") || order.get_item(L"Automatic").get_parameter(L"value").get_boolean();
        if (!m_controls_order_automatic)
        {
            // An order marked as manual but without a list falls back to automatic.
            if (order.has_item(L"Items"))
            {
                std::vector<std::pair<uint32_t, std::wstring>> pairs;
                for (const DataItem& entry : order.get_item(L"Items").get_items())
                {
                    if (!entry.has_parameter(L"id"))
                        continue;
                    pairs.emplace_back(entry.get_parameter(L"order").get_unsigned(),
                                       entry.get_parameter(L"id").get_id());
                }
                // The file's order numbers need not be consecutive, and entries with equal numbers
                // keep their sequence in the file: a with 5, b with 1 and c with 1 give b, c, a.
                std::stable_sort(pairs.begin(), pairs.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (auto& pair : pairs)
                    m_controls_order.push_back(std::move(pair.second));
            }
            else
                m_controls_order_automatic = true;
        }
        root.remove_unique_item(L"ControlsOrder");
    }
}

// ---- Writing ----

void FilterInfo::add_information(DataItem& root, const Zelk::LocalizedString& name, const std::wstring& author,
                                 const std::wstring& url, const Zelk::LocalizedString& description,
                                 const Zelk::LocalizedString& keywords, const Zelk::LocalizedString& update_notes) const
{
    // The version written is that of the running application, not the one the file had. A filter
    // saved again is therefore refused as newer by a program with a lower version, as
    // compare_with_application decides.
    const Version& version = get_application_version();
    DataItem& information = root.add_unique_item(L"Information");
    information.add_parameter(TYPE_STRING, L"name").set_string(name);
    information.add_parameter(TYPE_ID, L"author").set_id(author);
    information.add_parameter(TYPE_ID, L"url").set_id(url);
    information.add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(static_cast<uint32_t>(version.get_major()));
    information.add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(static_cast<uint32_t>(version.get_minor()));
    information.add_parameter(TYPE_STRING, L"keywords").set_string(keywords);
    information.add_parameter(TYPE_STRING, L"description").set_string(description);
    information.add_parameter(TYPE_STRING, L"update_notes").set_string(update_notes);
}

std::unique_ptr<DataItem> FilterInfo::build_item()
{
    // Works on a copy, so the filter's own data stays without the parts added below. The call also
    // loads a filter known only by its header, and must come first because that load fills the
    // members written next.
    auto root = std::make_unique<DataItem>(get_data_item());

    DataItem& overrides = root->add_unique_item(L"SettingsOverride");
    // In the order of OVERRIDE_NAMES; a mode out of place would be saved under another's name.
    const uint32_t modes[] = {m_settings_overrides.m_size, m_settings_overrides.m_variation,
                              m_settings_overrides.m_seamless, m_settings_overrides.m_result_blending};
    for (std::size_t i = 0; i < 4; ++i)
        overrides.add_unique_item(OVERRIDE_NAMES[i])
            .add_parameter(TYPE_INTEGER, L"value")
            .set_integer(static_cast<int32_t>(modes[i]));

    add_information(*root, m_name, m_author, m_url, m_description, m_keywords, m_update_notes);

    if (m_factory_presets.empty())
        throw Zelk::StateError(L"Unexpected no factory presets found.");
    DataItem& presets = root->add_unique_item(L"Presets");
    // Stored under the name load_from_item looks for, so the first preset is number 0 again after
    // a load.
    m_factory_presets.front()->store(presets.add_unique_item(L"DefaultPreset"));
    for (std::size_t i = 1; i < m_factory_presets.size(); ++i)
        m_factory_presets[i]->store(presets.add_item(L"Preset"));

    m_locks.store(*root);

    DataItem& order = root->add_unique_item(L"ControlsOrder");
    order.add_unique_item(L"Automatic").add_parameter(TYPE_BOOLEAN, L"value").set_boolean(m_controls_order_automatic);
    // The names are written for a manual order alone, numbered from 0 by position, which is what
    // the sort in load_from_item restores.
    if (!m_controls_order_automatic)
    {
        DataItem& items = order.add_unique_item(L"Items");
        for (std::size_t i = 0; i < m_controls_order.size(); ++i)
        {
            DataItem& entry = items.add_item(L"Item");
            entry.add_parameter(TYPE_ID, L"id").set_id(m_controls_order[i]);
            entry.add_parameter(TYPE_UNSIGNED, L"order").set_unsigned(static_cast<uint32_t>(i));
        }
    }
    return root;
}

void FilterInfo::write(Zelk::IO::Stream& stream, bool strip_lock_preview)
{
    // The preview is taken out of the built tree, so a stripped file does not cost the filter in
    // memory its preview.
    std::unique_ptr<DataItem> root = build_item();
    // A filter that was never opened in the editor (written by hand or by another program) has no editor part.
    if (strip_lock_preview && root->has_item(L"FilterEditor"))
    {
        DataItem& editor = root->get_item(L"FilterEditor");
        if (editor.has_item(L"LockPreview"))
            editor.remove_unique_item(L"LockPreview");
    }
    // A schema that came with the file or was set for this filter goes before the common one,
    // since its data may hold items that the common one does not describe.
    XMLSerializer serializer(m_schema ? *m_schema : get_filter_schema());
    serializer.write(stream, *root);
}

// Writes a reduced filter: no editor part or controls order, empty texts and the default preset
// alone. Settings overrides and locks are absent too, because loading took them out of the data
// and they are not added back here.
void FilterInfo::write_host_copy(Zelk::IO::Stream& stream, ComponentManager& manager)
{
    DataItem root(get_data_item());
    if (root.has_item(L"FilterEditor"))
        root.remove_unique_item(L"FilterEditor");
    if (root.has_item(L"ControlsOrder"))
        root.remove_unique_item(L"ControlsOrder");
    const Zelk::LocalizedString empty{std::wstring()};
    // The element stays although its texts are empty, since reading a filter requires it and the
    // version numbers in it.
    add_information(root, empty, L"", L"", empty, empty, empty);
    if (m_factory_presets.empty())
        throw Zelk::StateError(L"Unexpected no factory presets found.");
    m_factory_presets.front()->store(root.add_unique_item(L"Presets").add_unique_item(L"DefaultPreset"));
    // The schema is made from the given manager and its dispatcher, not from m_schema.
    const std::unique_ptr<Schema> schema = create_filter_schema(manager.get_component_dispatcher(), manager);
    XMLSerializer serializer(*schema);
    serializer.write(stream, root);
}

// The bytes go to the file as they are and are not parsed, so the data and presets in memory stay
// unchanged. Binding afterwards picks up the time of the new file.
void FilterInfo::replace_file(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    Zelk::IO::replace_file_contents(path, bytes.data(), bytes.size());
    bind_to_file(path);
}

void FilterInfo::bind_to_file(const std::wstring& path)
{
    // Read before any member changes, so that a failure here leaves the filter bound as it was.
    const auto time = static_cast<int64_t>(Zelk::IO::get_file_time(path));
    m_path = path;
    m_not_bound = false;
    m_time = time;
}

// ---- Input images ----

void FilterInfo::rename_input_images(const std::map<std::wstring, std::wstring>& renames)
{
    for (uint32_t number = 0; number < get_presets_count(); ++number)
        get_preset(number).rename_input_images(renames);
    // Writes the renamed images to the filter's file at once; for an unbound filter the change
    // stays in memory.
    save(L"");
}

// Adds the name without its extension, so "wood.png" and "wood.jpg" count as one image. Names
// already in the list are not repeated, which lets a caller gather several controls into the same
// list.
void FilterInfo::collect_input_image_names(const DataItem& control, std::vector<std::wstring>& names)
{
    const DataItem* image = find_input_image(control);
    if (image == nullptr)
        return;
    const std::wstring name = strip_extension(image->get_parameter(L"value").get_id());
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// The caller fills the map beforehand with the image names it cares about, without extension as
// collect_input_image_names gives them. Other images are passed over and add no key.
void FilterInfo::register_input_image_user(const FilterInfo& filter, const DataItem& control,
                                           std::map<std::wstring, std::vector<std::wstring>>& users)
{
    const DataItem* image = find_input_image(control);
    if (image == nullptr)
        return;
    const auto found = users.find(strip_extension(image->get_parameter(L"value").get_id()));
    if (found == users.end())
        return;
    std::wstring folder;
    std::wstring file_name;
    Zelk::IO::split_path(filter.get_path(), folder, file_name);
    // A filter that uses the image in several controls is listed once, by its file name without
    // the folder.
    if (std::find(found->second.begin(), found->second.end(), file_name) == found->second.end())
        found->second.push_back(file_name);
}

bool FilterInfo::operator==(const FilterInfo& other) const
{
    if (this == &other)
        return true;
    if (m_path != other.m_path || m_name != other.m_name || m_description != other.m_description ||
        m_update_notes != other.m_update_notes || m_keywords != other.m_keywords || m_author != other.m_author ||
        m_url != other.m_url || m_time != other.m_time)
        return false;
    // After this test either both filters have data or neither has, so the comparison below can
    // dereference both pointers.
    if (static_cast<bool>(m_data_item) != static_cast<bool>(other.m_data_item))
        return false;
    if (m_data_item && *m_data_item != *other.m_data_item)
        return false;
    if (m_factory_presets.size() != other.m_factory_presets.size())
        return false;
    for (std::size_t i = 0; i < m_factory_presets.size(); ++i)
        if (m_factory_presets[i].get() != other.m_factory_presets[i].get())
            return false;
    return true;
}

} // namespace PVNLib
