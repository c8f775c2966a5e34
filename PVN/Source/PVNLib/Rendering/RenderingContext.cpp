/*
 * Carries a filter from its item tree to the renderer. Loading builds a component registry and a
 * component manager over it, swaps both in, then applies the default preset. Applying a preset
 * fills the controls, records which images they need, and ends in set_settings. set_settings keeps
 * the caller's wishes in m_settings and gives the renderer a copy corrected for the loaded filter.
 * The manager refers to the registry, so the manager is freed first. The export channel functions
 * answer in full for the root map and give other components a single channel with mask 1.
 */
#include "PVNLib/Rendering/RenderingContext.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/MapControlComponent.h"
#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <algorithm>

namespace PVNLib
{

namespace
{

// Releases and deletes a component manager; failures of the release go on after the delete.
void free_manager(std::unique_ptr<ComponentManager>& manager)
{
    if (!manager)
        return;
    // Ownership moves to a local first, so the caller's pointer is already null while release()
    // runs and stays null if it throws.
    std::unique_ptr<ComponentManager> doomed = std::move(manager);
    Zelk::DeferredException deferred;
    deferred.run([&] { doomed->release(); });
    doomed.reset();
    deferred.raise_if_any();
}

// Same scheme as free_manager, for the registry. Call it only once the manager built over this
// registry is gone.
void free_dispatcher(std::unique_ptr<TheComponentDispatcher>& dispatcher)
{
    if (!dispatcher)
        return;
    std::unique_ptr<TheComponentDispatcher> doomed = std::move(dispatcher);
    Zelk::DeferredException deferred;
    deferred.run([&] { doomed->release(); });
    doomed.reset();
    deferred.raise_if_any();
}

// The filter type in force of the root map: 0 simple filter, 1 legacy surface, 2 PBR surface.
int32_t get_root_channels_type(const Map& root)
{
    // A root map that is not a RootComponent gives a null cast and counts as type 0, a simple
    // filter.
    const auto* component = dynamic_cast<const RootComponent*>(&root);
    return component != nullptr ? component->get_filter_type() : 0;
}

// A null component is accepted and logged with an empty name, because callers treat null as "not
// the root" and may end up here with it.
[[noreturn]] void raise_invalid_channel(ExportChannelsMask mask, const FilterComponent* component)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(
        L"Invalid channel %i for root component '%ls'(%p).", static_cast<int32_t>(mask),
        component != nullptr ? component->get_name().c_str() : L"", static_cast<const void*>(component)));
}

// Sizes are measured against the shorter side, so for an output of 1920 x 1080 the base is 1080
// before the sampling rate is applied.
int32_t get_shorter_side(const RenderingSettings& settings)
{
    return std::min(settings.output_width, settings.output_height);
}

// The filter's offline id for the log; a filter that has none yet is named by its file or its name, so
// that the report never hides the failure it reports.
std::wstring describe_filter(const FilterInfo& info)
{
    try
    {
        return info.get_offline_id();
    }
    catch (const Zelk::Exception&)
    {
        return info.get_path().empty() ? info.get_name() : info.get_path();
    }
}

// Logs a filter that could not be loaded, with a dump of the whole filter file tree when its data was
// read (the data item alone lacks the items the schema requires). A dump that cannot be written is
// dropped: the failure of the load is what the caller goes on with.
void report_failed_load(FilterInfo& info)
{
    Zelk::Kernel::log_message(Zelk::Strings::format(L"\n[PVNLib::RenderingContext] Failed to load filter %ls.\n",
                                                    describe_filter(info).c_str()));
    // Without loaded data there is no tree to dump, so the log line above is the whole report.
    if (!info.is_loaded())
        return;
    try
    {
        const std::unique_ptr<Serialization::DataItem> filter_item = info.build_item();
        const Serialization::Schema* schema = info.get_schema();
        std::string text;
        Zelk::IO::MemoryStream stream;
        try
        {
            // The filter's own schema is preferred; the general filter schema stands in when the
            // information has none.
            Serialization::XMLSerializer serializer(schema != nullptr ? *schema : get_filter_schema());
            serializer.write(stream, *filter_item);
            // The bytes are copied into text before the stream is released below, as the log
            // message is built only after that.
            text.assign(reinterpret_cast<const char*>(stream.get_data()), static_cast<std::size_t>(stream.get_size()));
        }
        catch (...)
        {
            // The stream is released on the failure path too; the rethrow then ends in the outer
            // handler, which drops it.
            stream.release();
            throw;
        }
        stream.release();
        Zelk::Kernel::log_message(Zelk::Strings::format(L"[PVNLib::RenderingContext] Failed filter dump:\n%ls\n\n",
                                                        Zelk::Strings::from_utf8(text).c_str()));
    }
    catch (...)
    {
    }
}

} // namespace

// Starts with an empty registry and no component manager, so has_filter() is false until a filter
// is created or loaded. m_data_exchange_map stays null here, which makes set_preview_image record
// the id without touching the renderer's source.
RenderingContext::RenderingContext(CacheStorage* cache_storage, EnvironmentStorage* environment_storage,
                                   DataExchange* data_exchange, DataExchangeStorageBase* input_data_storage,
                                   const Serialization::DataItem* curve_presets, bool reloadable)
    : m_dispatcher(std::make_unique<TheComponentDispatcher>()),
      m_renderer(cache_storage, environment_storage, data_exchange, input_data_storage), m_curve_presets(curve_presets),
      m_reloadable(reloadable)
{
}

// The renderer starts with no source image; set_preview_image picks one from the map, at the
// latest when the first preset is applied.
RenderingContext::RenderingContext(CacheStorage* cache_storage, EnvironmentStorage* environment_storage,
                                   DataExchangeMap* data_exchange_map, DataExchangeStorageBase* input_data_storage,
                                   const Serialization::DataItem* curve_presets, bool reloadable)
    : m_dispatcher(std::make_unique<TheComponentDispatcher>()),
      m_renderer(cache_storage, environment_storage, nullptr, input_data_storage), m_curve_presets(curve_presets),
      m_reloadable(reloadable), m_data_exchange_map(data_exchange_map)
{
}

RenderingContext::~RenderingContext()
{
    prepare_destruction();
}

// Each step runs even if an earlier one fails, and the failure is raised at the end. The manager
// goes before the registry it was built over. Afterwards m_dispatcher is null, so
// create_blank_filter, which dereferences it, must not be called.
void RenderingContext::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { free_manager(m_component_manager); });
    deferred.run([&] { free_dispatcher(m_dispatcher); });
    m_filter_info = nullptr;
    deferred.run([&] { m_renderer.release(); });
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void RenderingContext::dispose()
{
}

void RenderingContext::require_loaded_filter() const
{
    if (!m_component_manager)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing component manager in rendering context %p.",
                                                     static_cast<const void*>(this)));
}

ComponentManager& RenderingContext::get_component_manager() const
{
    require_loaded_filter();
    return *m_component_manager;
}

// ---- Filter operations ----

void RenderingContext::create_blank_filter()
{
    // A context that is not reloadable accepts a filter only while it has none.
    if (!m_reloadable && has_filter())
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot create blank filter in rendering context %p.",
                                                     static_cast<const void*>(this)));
    // The new manager is built before the old one is freed, so a constructor that throws leaves
    // the current filter in place. Both use the same registry, which is kept.
    auto manager = std::make_unique<ComponentManager>(*m_dispatcher, m_curve_presets);
    free_manager(m_component_manager);
    m_filter_info = nullptr;
    m_component_manager = std::move(manager);

    // The channels must match the new root's type before the settings go out; those of the
    // previous filter may belong to another type.
    m_settings.channels =
        RenderingSettings::ChannelsSettings(get_root_channels_type(m_component_manager->get_root_map()));
    RenderingSettings settings = m_settings;
    // A blank filter starts at the largest size: an output of 512 x 256 with sampling rate 2 gives
    // 256 * 2 = 512.
    settings.size = get_shorter_side(settings) * settings.sampling_rate;
    set_settings(settings);
}

void RenderingContext::load_filter_item(const Serialization::DataItem& filter_item)
{
    // Everything is built in locals, and the members are not touched until nothing in the item can
    // fail any more.
    auto dispatcher = std::make_unique<TheComponentDispatcher>();
    std::unique_ptr<ComponentManager> manager;
    try
    {
        // Custom classes are registered before the manager is built, since the item's components
        // may be of those classes. "Groups" is looked at only when there are custom classes.
        if (filter_item.has_item(L"CustomClasses"))
            dispatcher->load_custom_classes(filter_item.get_item(L"CustomClasses"),
                                            filter_item.has_item(L"Groups") ? &filter_item.get_item(L"Groups")
                                                                            : nullptr);
        manager = std::make_unique<ComponentManager>(*dispatcher, m_curve_presets, filter_item);
    }
    catch (...)
    {
        // Zelk exceptions raised during the clean-up are logged instead of thrown, so that the
        // rethrow below passes on the error that stopped the load. The manager is again freed
        // before its registry.
        try
        {
            free_manager(manager);
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::report_exception(error);
        }
        try
        {
            free_dispatcher(dispatcher);
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::report_exception(error);
        }
        throw;
    }
    // The old manager goes while its registry still exists. After the swap the local holds the old
    // registry, which is freed last.
    free_manager(m_component_manager);
    m_filter_info = nullptr;
    m_component_manager = std::move(manager);
    std::swap(m_dispatcher, dispatcher);
    free_dispatcher(dispatcher);
}

bool RenderingContext::reload_filter(FilterInfo* info)
{
    if (!m_reloadable && has_filter())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Cannot reload filter for rendering context %p.", static_cast<const void*>(this)));
    if (info == nullptr)
        throw Zelk::ArgumentError(L"Filter information is null pointer.");
    // The comparison is by pointer, not by content. To load the same information again after it
    // has changed, call unload_filter first, which clears m_filter_info.
    if (info == m_filter_info)
        return false;

    // The item is read from the file on first use; a filter that cannot be read is reported like one that
    // cannot be built, and the context keeps its filter, its registry and its settings.
    try
    {
        load_filter_item(info->get_data_item());
    }
    catch (...)
    {
        report_failed_load(*info);
        throw;
    }

    // The filter's overrides are stored before any call to set_settings, because set_settings
    // reads them from the settings it is given.
    const SettingsOverrides& overrides = info->get_settings_overrides();
    m_settings.size_override = static_cast<int32_t>(overrides.m_size);
    m_settings.variation_override = static_cast<int32_t>(overrides.m_variation);
    m_settings.seamless_override = static_cast<int32_t>(overrides.m_seamless);
    m_settings.result_blending_override = static_cast<ResultBlendingMode>(overrides.m_result_blending);

    const RenderingSettings::ChannelsSettings channels(get_root_channels_type(m_component_manager->get_root_map()));
    // Unset channels are filled in before the default preset's channels are read below.
    info->fill_unset_channels_settings(channels);
    // The default preset's channels win when they fit the root's type. Otherwise the plain
    // settings of that type are used, and apply_preset falls back on them as well.
    if (info->get_default_preset().get_settings().m_channels.type == channels.type)
        m_settings.channels = info->get_default_preset().get_settings().m_channels;
    else
        m_settings.channels = channels;

    apply_preset(&info->get_default_preset());
    set_settings(m_settings);
    // Remembered last: if a step above throws, m_filter_info is still null and a second call with
    // the same information loads again instead of returning false.
    if (m_reloadable)
        m_filter_info = info;
    return true;
}

void RenderingContext::unload_filter()
{
    if (!m_reloadable)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Cannot unload filter for rendering context %p.", static_cast<const void*>(this)));
    // The counter moves on unload and on each applied preset, so a caller can compare
    // get_generation() values to notice the change. Settings, image sets and registry stay as they
    // are, and unloading with no filter present is harmless.
    ++m_generation;
    m_filter_info = nullptr;
    free_manager(m_component_manager);
}

void RenderingContext::apply_preset(Preset* preset)
{
    // Fetched first, so a missing filter raises StateError before the preset is checked, and the
    // generation moves only after both checks pass.
    ComponentManager& manager = get_component_manager();
    if (preset == nullptr)
        throw Zelk::ArgumentError(L"Preset is null pointer.");
    ++m_generation;
    manager.apply_preset(preset->get_controls(), preset->get_lighting());
    // Has to follow the manager's apply_preset, because it reads the image settings the controls
    // have just received.
    collect_preset_images();
    // The preset writes over a copy of the current settings, so whatever it does not set carries
    // over.
    RenderingSettings settings = m_settings;
    preset->get_settings().apply_to(settings);
    // Channels serve only a filter of their own type: a preset that holds another type's (earlier saves wrote
    // the editor's channels whatever the filter's type) would make a simple filter render channels it has not.
    const int32_t type = get_root_channels_type(manager.get_root_map());
    // With a root of type 2 and a preset of type 0, the current channels are kept if they are of
    // type 2; if they are of type 1, default channels of type 2 are made.
    if (settings.channels.type != type)
        settings.channels =
            m_settings.channels.type == type ? m_settings.channels : RenderingSettings::ChannelsSettings(type);
    set_settings(settings);
    set_preview_image(preset->get_preview_image());
}

void RenderingContext::store_to_preset(Preset& preset) const
{
    const ComponentManager& manager = get_component_manager();
    auto controls = std::make_unique<Serialization::DataItem>(L"Controls");
    LightingSettings lighting;
    manager.store_preset(*controls, lighting);
    preset.set_controls(std::move(controls));
    preset.set_lighting(lighting);
    // Starts from the preset's own settings, so fields that the rendering settings do not supply
    // survive. m_settings is the requested record, so a size or variation forced only for the
    // renderer is not saved.
    PresetSettings settings = preset.get_settings();
    settings.from_rendering_settings(m_settings);
    settings.m_map_type = 0;
    preset.set_settings(settings);
    preset.set_preview_image(m_preview_image);
}

void RenderingContext::store_to_preset(Preset& preset, ExportChannelsMask mask) const
{
    // Must come first, since it resets the map type to 0; the type of the mask is written over
    // that.
    store_to_preset(preset);
    PresetSettings settings = preset.get_settings();
    settings.m_map_type = static_cast<uint32_t>(ExportRenderingInfo::ExportChannelInfo::get_map_type(mask));
    preset.set_settings(settings);
}

void RenderingContext::refresh_presets_controls(FilterInfo& info)
{
    // The information has to belong to the filter now loaded: each preset is updated against this
    // manager's controls, and nothing here checks the match.
    ComponentManager& manager = get_component_manager();
    for (uint32_t number = 0; number < info.get_presets_count(); ++number)
        manager.update_preset(info.get_preset(number));
}

void RenderingContext::validate_presets_export_channels_settings(FilterInfo& info,
                                                                 const RenderingSettings::ChannelsSettings& channels)
{
    using ChannelInfo = ExportRenderingInfo::ExportChannelInfo;
    for (uint32_t number = 0; number < info.get_presets_count(); ++number)
    {
        Preset& preset = info.get_preset(number);
        PresetSettings settings = preset.get_settings();
        bool changed = false;
        // The type is corrected before the map type is checked, because the allowed channels are
        // worked out from the corrected channels.
        if (settings.m_channels.type != channels.type)
        {
            settings.m_channels = channels;
            changed = true;
        }
        const ExportChannelsMask mask = ChannelInfo::get_channel_mask(static_cast<int32_t>(settings.m_map_type));
        const ExportChannelsMask allowed =
            ExportRenderingInfo::get_allowed_export_channels(settings.m_channels, settings.m_channels.set);
        // Passes when no bit of the mask lies outside the allowed ones. Mask 0b101 against allowed
        // 0b011 leaves 0b100 and fails.
        if ((mask & ~allowed) == 0)
        {
            if (changed)
                preset.set_settings(settings);
            continue;
        }
        // The expression keeps the lowest set bit, so the preset falls back to the first allowed
        // channel: allowed 0b0110 gives 0b0010.
        settings.m_map_type = static_cast<uint32_t>(ChannelInfo::get_map_type(allowed & (~allowed + 1)));
        preset.set_settings(settings);
    }
}

void RenderingContext::collect_preset_images()
{
    // Both sets are rebuilt from the controls each time. Being sets, they hold an image shared by
    // several controls once.
    m_images_to_load.clear();
    m_root_images.clear();
    const ComponentManager& manager = get_component_manager();
    const Map& root = manager.get_root_map();
    for (const auto& [name, component] : manager.get_components())
    {
        const auto* control = dynamic_cast<const MapControlComponent*>(component);
        if (control == nullptr)
            continue;
        const MapControlImageSettings& image = control->get_image_settings();
        if (!image.is_image_loaded())
            continue;
        m_images_to_load.insert(image.get_input_image());
        // The root images are those whose control is connected to the root map. They are a subset
        // of the images to load until reset_images_to_load empties the larger set.
        if (control->is_connected_to(&root, false))
            m_root_images.insert(image.get_input_image());
    }
}

void RenderingContext::drop_preset_image(const std::wstring& image_id)
{
    if (m_images_to_load.find(image_id) == m_images_to_load.end())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Image id '%ls' is not in current to-load list", image_id.c_str()));
    for (const auto& [name, component] : get_component_manager().get_components())
    {
        auto* control = dynamic_cast<MapControlComponent*>(component);
        if (control == nullptr || control->get_image_settings().get_input_image() != image_id)
            continue;
        // The settings are changed in a copy and handed back through the setter. The id itself
        // stays in both image sets until they are next rebuilt or reset.
        MapControlImageSettings image = control->get_image_settings();
        image.set_input_image(L"");
        control->set_image_settings(image);
    }
}

void RenderingContext::set_preview_image(const std::wstring& image_id)
{
    // The id is recorded even with a fixed source, so store_to_preset can write it to a preset.
    m_preview_image = image_id;
    if (m_data_exchange_map != nullptr)
        m_renderer.set_data_exchange(&m_data_exchange_map->get_data_exchange(image_id));
}

// ---- Settings ----

RenderingSettings RenderingContext::get_settings(bool applied) const
{
    return applied ? m_renderer.get_settings() : m_settings;
}

// Two records come out of one request: m_settings keeps what was asked for, with variation and
// size brought into range, and the renderer gets the copy with the overrides and the filter's
// limits applied. Without a filter only the variation is corrected.
bool RenderingContext::set_settings(const RenderingSettings& requested)
{
    RenderingSettings applied = requested;
    if (applied.variation == 0)
        applied.variation = 1;
    else if (static_cast<uint32_t>(applied.variation) >= 30000u)
        applied.variation = 30000;
    // Kept as requested (with the variation in range) also when the renderer refuses the settings below.
    m_settings = applied;

    if (m_component_manager)
    {
        ComponentManager& manager = *m_component_manager;
        // An override of 1 switches seamless off, 0 leaves the decision to the filter, and 2 keeps
        // the requested value even when the filter suppresses seamless. m_settings keeps the
        // caller's choice.
        if (requested.seamless_override == 1 || (requested.seamless_override == 0 && manager.is_seamless_suppressed()))
            applied.seamless = false;

        double size = 0.0;
        double maximum = 0.0;
        if (applied.seamless && manager.has_discrete_components())
        {
            // Seamless output with discrete components allows only listed sizes, so the requested
            // one is snapped to an entry; the list ascends, and its last entry is the maximum.
            const std::vector<double> sizes = get_discrete_sizes();
            size = sizes[Utils::snap_to_list_value(sizes, m_settings.size)];
            maximum = sizes.back();
        }
        else
        {
            maximum = Zelk::Math::round_to_int(get_shorter_side(m_settings) * m_settings.sampling_rate);
            size = std::min(m_settings.size, maximum);
            // Written as a negated test so that NaN, which fails every comparison, also ends up as
            // 1, as does a size capped by a maximum of 0.
            if (!(size > 1.0))
                size = 1.0;
        }
        // The corrected size is stored before the override below replaces it in the copy, so the
        // user's size returns once the full size is no longer forced.
        m_settings.size = size;
        applied.size = size;
        if (requested.size_override == 1 || !manager.has_sizable_components())
            applied.size = maximum;
        if (requested.variation_override == 1 || !manager.has_randomizable_components())
            applied.variation = 1;
    }
    return m_renderer.set_settings(applied);
}

bool RenderingContext::reapply_settings()
{
    return set_settings(m_settings);
}

void RenderingContext::set_output_type(uint32_t output_type)
{
    if (output_type > 2)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid or unexpected output type %i.", static_cast<int32_t>(output_type)));
    m_output_type = output_type;
}

bool RenderingContext::has_size() const
{
    // The override is tested first, so with one in force the answer is false even without a
    // filter; otherwise a missing filter raises StateError. has_variation works the same way.
    if (m_settings.size_override != 0)
        return false;
    return get_component_manager().has_sizable_components();
}

bool RenderingContext::has_variation() const
{
    if (m_settings.variation_override != 0)
        return false;
    return get_component_manager().has_randomizable_components();
}

bool RenderingContext::can_be_seamless() const
{
    if (m_settings.seamless_override == 1)
        return false;
    // An override of 2 allows seamless even where the filter suppresses it, in step with
    // set_settings.
    return !get_component_manager().is_seamless_suppressed() || m_settings.seamless_override == 2;
}

std::vector<double> RenderingContext::get_discrete_sizes() const
{
    if (!get_component_manager().has_discrete_components())
        throw Zelk::StateError(L"Cannot get discrete value sizes because of improper settings.");
    const int32_t n = Zelk::Math::round_to_int(get_shorter_side(m_settings) * m_settings.sampling_rate);
    std::vector<double> sizes;
    if (n <= 0)
        return sizes;
    // Counting the divisor down makes the sizes ascend from 1 to n, the order that the snapping
    // and back() in set_settings rely on.
    for (int32_t i = n; i >= 1; --i)
    {
        const double v = static_cast<double>(n) / i;
        if (v < 1.0)
            break;
        // A size is kept when it is whole or at least 1 above the last one kept. For n = 10 the
        // list is 1, 2, 3.333, 5, 10; 2.5 is dropped as too close to 2.
        if (sizes.empty() || v - sizes.back() >= 1.0 || v == std::floor(v))
            sizes.push_back(v);
    }
    if (sizes.back() != n)
        sizes.push_back(n);
    return sizes;
}

RenderingContext::SizeRange RenderingContext::get_size_range() const
{
    const ComponentManager& manager = get_component_manager();
    // The range follows the settings the renderer holds, not the requested ones, so seamless
    // switched off by an override or by the filter still gives a range. When it is on with
    // discrete components, get_discrete_sizes applies instead.
    const RenderingSettings& applied = m_renderer.get_settings();
    if (applied.seamless && manager.has_discrete_components())
        throw Zelk::StateError(L"Cannot get size range because of improper settings.");
    return SizeRange{1.0, Zelk::Math::round_to_int(applied.sampling_rate * get_shorter_side(applied))};
}

// ---- Export channels ----

bool RenderingContext::is_root(const FilterComponent* component) const
{
    // Identity is decided by address. Without a filter the answer is false rather than an
    // exception, so the channel functions then treat any component as not the root.
    return component != nullptr && m_component_manager &&
           component == static_cast<const FilterComponent*>(&m_component_manager->get_root_map());
}

ExportChannelsMask RenderingContext::get_export_channels(ExportRenderingInfo::ChannelList& list) const
{
    return ExportRenderingInfo::list_export_channels(m_settings.channels, list);
}

ExportChannelsMask RenderingContext::get_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                                         ExportRenderingInfo::ChannelList& list) const
{
    return ExportRenderingInfo::list_export_channels(settings, list);
}

ExportChannelsMask RenderingContext::get_export_channels(ExportRenderingInfo::ChannelList& list,
                                                         const FilterComponent* component) const
{
    if (is_root(component))
        return get_export_channels(list);
    // A component other than the root offers one channel, "Final", with index 0 and mask 1;
    // whatever the caller's list held is dropped.
    list.clear();
    ExportRenderingInfo::ExportChannelInfo final_info;
    final_info.channel = 0;
    final_info.DisplayName = L"Final";
    final_info.ShortName = L"Final";
    list.emplace_back(1, final_info);
    return 1;
}

std::wstring RenderingContext::get_channel_label(const RenderingSettings::ChannelsSettings& settings,
                                                 ExportChannelsMask mask, const FilterComponent* component) const
{
    if (!is_root(component) && mask != 1)
        raise_invalid_channel(mask, component);
    ExportRenderingInfo::ChannelList list;
    ExportRenderingInfo::list_export_channels(settings, list);
    // The first listed channel gets no label, and neither does any mask when the list is empty. A
    // mask that is in the list nowhere raises the error at the end.
    if (list.empty() || list.front().first == mask)
        return L"";
    for (const auto& [pair_mask, info] : list)
        if (pair_mask == mask)
            return info.AdditionalInfo.empty() ? info.DisplayName : info.DisplayName + L" " + info.AdditionalInfo;
    raise_invalid_channel(mask, component);
}

bool RenderingContext::is_constant_channel(const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask,
                                           const FilterComponent* component) const
{
    if (!is_root(component))
    {
        if (mask != 1)
            raise_invalid_channel(mask, component);
        return false;
    }
    const ExportRenderingInfo::ChannelsLayout layout = ExportRenderingInfo::build_channels_layout(settings, mask);
    // The cast is to a reference, so a root that is not a RootComponent raises std::bad_cast here.
    const auto& root = dynamic_cast<const RootComponent&>(*component);
    return root.is_constant_export_channel(ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask), layout);
}

std::wstring RenderingContext::get_solid_color_text(const RenderingSettings::ChannelsSettings& settings,
                                                    ExportChannelsMask mask, const FilterComponent* component) const
{
    // Getting past this test proves that the component is the root and a RootComponent, so the
    // cast below cannot fail.
    if (!is_constant_channel(settings, mask, component))
        return L"";
    double color[4] = {0.0, 0.0, 0.0, 0.0};
    dynamic_cast<const RootComponent&>(*component)
        .get_constant_export_color(ExportRenderingInfo::ExportChannelInfo::get_channel_index(mask), color);
    return Zelk::Strings::format(L"Solid-color channel:\nR = %.3f G = %.3f B = %.3f A = %.3f", color[0], color[1],
                                 color[2], color[3]);
}

bool RenderingContext::are_channels_allowed(ExportChannelsMask mask,
                                            const RenderingSettings::ChannelsSettings& settings) const
{
    // Depends on the given settings alone, so it works without a filter. An empty mask asks for
    // nothing and is allowed.
    const ExportChannelsMask allowed = ExportRenderingInfo::get_allowed_export_channels(settings, settings.set);
    return (mask & ~allowed) == 0;
}

} // namespace PVNLib
