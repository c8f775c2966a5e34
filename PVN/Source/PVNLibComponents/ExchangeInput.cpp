/*
 * Sets up and answers for a component that samples the render job's source picture. A pass enters
 * through initialize, which either keeps the held caches or works out scale, margins and bound and
 * has the derived class take the exchange's caches; the header's sample_picture then reads those
 * numbers for each point. The scaling mode steers the set-up, the perks and the bound alike, so a
 * change of mode has to reach all of them through notify_changed. Around the sampling itself, bind
 * and unbind lend the working cache an execution context and take it back.
 */
#include "PVNLibComponents/ExchangeInput.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

const wchar_t* const SCALING_MODE_NAME = L"ScalingMode";

} // namespace

void reinitialize_after_unnoticed_change(Map& map, Renderer& renderer,
                                         const SamplableComponent::SampleFlowValues& flow_values,
                                         const wchar_t* message, const char* source_file, unsigned line)
{
    map.notify_changed(nullptr);
    map.prepare(renderer);
    // The qualified call skips virtual dispatch: a plain initialize would re-enter
    // ExchangeInputMap::initialize, which is the caller.
    map.Map::initialize(renderer, flow_values);
    if (!map.is_changed())
        Zelk::Helpers::raise_check_failed("is_changed()", message, "initialize", source_file, line);
}

ExchangeInputMap::ExchangeInputMap(ComponentManager* manager, const ComponentCreateParams& params, bool scalable,
                                   const wchar_t* class_name, const wchar_t* unnoticed_message, const char* source_file)
    : Map(manager, params, ComponentInterfaceDescription()), m_scalable(scalable), m_class_name(class_name),
      m_unnoticed_message(unnoticed_message), m_source_file(source_file)
{
    // The order must match ScalingMode, because the list index of a caption is stored directly as
    // the mode.
    if (scalable)
        m_captions = {L"Background", L"Particle"};
    if (params.is_service())
    {
        // The message is built before the release below, while the component can still be
        // described.
        Zelk::ArgumentError error(
            format(L"Cannot create service instance for component %ls.", Zelk::describe_object(this).c_str()));
        // A failure during the release is swallowed, so the caller gets the ArgumentError and not
        // a secondary one.
        try
        {
            // Nothing is held yet; the derived parts do not exist, so the map's own release serves.
            Map::release();
        }
        catch (...)
        {
        }
        throw error;
    }
}

ExchangeInputMap::~ExchangeInputMap()
{
    prepare_destruction();
}

void ExchangeInputMap::release()
{
    // m_exchange keeps its value here, so a matching pointer alone does not prove that the caches
    // are still held; initialize also asks holds_working_data.
    forget_working_data();
    Map::release();
}

// ---- Scaling mode ----

void ExchangeInputMap::check_scaling_mode() const
{
    // The mode is unsigned, so this one comparison covers every bad value. Components that are not
    // scalable stay at 0 and always pass.
    if (m_scaling_mode > SCALING_PARTICLE)
        throw Zelk::ArgumentError(format(L"Invalid scaling mode value = %d in %ls component '%ls'",
                                         static_cast<int>(m_scaling_mode), m_class_name.c_str(),
                                         Zelk::describe_object(this).c_str()));
}

void ExchangeInputMap::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    Map::get_properties(properties, interface_id);
    if (!m_scalable || !has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        return;
    properties.push_back(
        get_property(SCALING_MODE_NAME, get_property_interface_id(interface_id, PROPERTY_INTERFACE_ORDINARY)));
}

Property ExchangeInputMap::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (!m_scalable || name != SCALING_MODE_NAME)
        return Map::get_property(name, interface_id);
    Property property(const_cast<ExchangeInputMap&>(*this), name, L"Mode", PROPERTY_STRING_LIST, 1, interface_id,
                      false);
    std::vector<ListItem> items;
    for (const std::wstring& caption : m_captions)
        items.emplace_back(caption, caption);
    property.set_list_items(items);
    property.set_list_index(m_scaling_mode);
    // The mode decides between the sizable and the image-dependent perk in get_own_perks.
    property.set_attributes(PROPERTY_ATTRIBUTE_AFFECTS_PERKS);
    return property;
}

void ExchangeInputMap::set_property(const Property& property)
{
    if (!m_scalable || property.get_name() != SCALING_MODE_NAME)
    {
        Map::set_property(property);
        return;
    }
    const uint32_t index = property.get_list_index();
    // Checked before the assignment, so a rejected index leaves the current mode untouched.
    if (index > SCALING_PARTICLE)
        throw Zelk::ArgumentError(format(L"Invalid %ls property value = %d in %ls component '%ls'",
                                         property.get_name().c_str(), static_cast<int>(index), m_class_name.c_str(),
                                         Zelk::describe_object(this).c_str()));
    // Setting the same mode again sends no change notice and so forces no new set-up.
    if (index == m_scaling_mode)
        return;
    m_scaling_mode = index;
    notify_changed(nullptr);
}

void ExchangeInputMap::fetch(FetchItemHolder& holder)
{
    // The stored mode is taken as it is: one the component does not know fails where the mode is used (the
    // set-up of a pass, the perks, the property).
    if (m_scalable)
        m_scaling_mode = holder.get_item().get_item(SCALING_MODE_NAME).get_parameter(L"value").get_unsigned();
    Map::fetch(holder);
}

void ExchangeInputMap::store(StoreItemHolder& holder) const
{
    Map::store(holder);
    if (m_scalable)
        holder.get_item()
            .add_unique_item(SCALING_MODE_NAME)
            .add_parameter(TYPE_UNSIGNED, L"value")
            .set_unsigned(m_scaling_mode);
}

void ExchangeInputMap::create_scalable_component_schema(Schema& item)
{
    FilterComponent::create_component_schema(item);
    // Required, since fetch reads the item without testing for its presence; store writes it for
    // every scalable component.
    Utils::create_unsigned_value_schema(item.add_item(SCALING_MODE_NAME, ITEM_REQUIRED_UNIQUE));
}

// ---- Answers about the output ----

bool ExchangeInputMap::is_size_independent() const
{
    // is_particle treats anything but 1 as background, so without this check a stored 7 would
    // silently answer as background.
    check_scaling_mode();
    return !is_particle();
}

Perks ExchangeInputMap::get_own_perks() const
{
    check_scaling_mode();
    Perks perks{};
    if (is_particle())
        perks[PERK_SIZABLE] = 1;
    else
        perks[PERK_IMAGE_DEPENDENT] = 1;
    perks[PERK_INPUT_IMAGE_LOADED] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

bool ExchangeInputMap::is_bitmap_based() const
{
    check_scaling_mode();
    return !is_particle();
}

bool ExchangeInputMap::generate_bound() const
{
    return !is_particle();
}

// ---- Pass ----

void ExchangeInputMap::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    Renderer& own_renderer = get_renderer();
    DataExchange& exchange = own_renderer.get_data_exchange();
    // The shortcut needs the same exchange, caches still held and no reported change. If only the
    // image revision differs, the change is announced first and control then falls through to the
    // full set-up.
    if (&exchange == m_exchange && holds_working_data(exchange) && !is_changed())
    {
        if (m_image_revision == exchange.get_image_revision())
            return;
        reinitialize_after_unnoticed_change(*this, renderer, flow_values, m_unnoticed_message, m_source_file, __LINE__);
    }

    int32_t width = 0;
    int32_t height = 0;
    exchange.get_working_image_size(width, height);
    const double scale = get_sampling_scale();
    if (!is_particle())
    {
        check_scaling_mode();
        const RenderingSettings& settings = get_last_settings();
        const int32_t output_width = get_output_width();
        const int32_t output_height = get_output_height();
        // Maps the output's extent onto the picture's pixels. With a width of 200, an output of
        // 400 and a scale of 2, x runs to 400 / 2 = 200 and the factor is 200 * (2 / 400) = 1, so
        // the right edge lands on 200.
        m_scale_x = width * (scale / output_width);
        m_scale_y = height * (scale / output_height);
        m_margin_x = 0.0;
        m_margin_y = 0.0;
        MapBound bound;
        bound.left = 0.0;
        bound.top = 0.0;
        bound.right = output_width / scale;
        bound.bottom = output_height / scale;
        bound.width = output_width / scale;
        bound.height = output_height / scale;
        bound.first[0] = 1;
        bound.first[1] = 1;
        bound.second[0] = 1;
        bound.second[1] = settings.seamless ? 1 : 2;
        set_bound(bound);
    }
    else
    {
        // Centres the shorter side in the unit square. A 100 by 200 picture gets m_margin_x = 100
        // / 400 = 0.25, so it covers x from 0.25 to 0.75.
        if (width < height)
        {
            m_margin_x = static_cast<double>(height - width) / (2.0 * height);
            m_margin_y = 0.0;
        }
        else
        {
            m_margin_x = 0.0;
            m_margin_y = static_cast<double>(width - height) / (2.0 * width);
        }
        // One factor for both axes keeps the proportions: in that example the 0.5 wide strip times
        // 200 gives the 100 pixels.
        m_scale_x = m_scale_y = static_cast<double>(std::max(width, height));
        clear_bound();
    }

    // Points this close to a whole pixel position on both axes read that single pixel instead of
    // interpolating.
    m_snap_tolerance = 1e-10 * scale;
    m_mirror = !get_last_settings().seamless;
    m_exchange = &exchange;
    take_working_data(exchange, width, height);
    // Noted only after the caches are taken, so if taking them throws, the old revision stays on
    // record.
    m_image_revision = exchange.get_image_revision();
}

void ExchangeInputMap::bind_sampling_context(SamplingContext& context)
{
    Map::bind_sampling_context(context);
    // The cache may be null, in which case only the map's own binding takes place.
    if (BitmapCache* cache = get_working_cache())
        cache->set_execution_context(&get_renderer().get_execution_context());
}

void ExchangeInputMap::unbind_sampling_context(SamplingContext& context)
{
    Map::unbind_sampling_context(context);
    if (BitmapCache* cache = get_working_cache())
    {
        cache->reset_execution_context();
        cache->release_current_cell();
    }
}

} // namespace PVNLib
