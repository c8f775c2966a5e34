/*
 * Lets a control stand for a map by handing out one of two service maps owned by the subclass: an
 * image source, or a sample source when the proxy connection point has something to sample. The
 * choice is made afresh from the proxy point whenever it is needed, so no stored flag can fall
 * behind a changed connection. Image options travel as one settings value: methods copy it, edit
 * the copy and hand it back through set_image_settings, which the subclass implements. Files carry
 * the two modes, the image and the placement; presets leave the modes out.
 */
#include "PVNLib/Graph/Controls/MapControlComponent.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ValueControlHelpers.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// Reads without a has_item test, so callers rely on the schema marking these items as required.
uint32_t read_unsigned(const DataItem& item, const wchar_t* name)
{
    return item.get_item(name).get_parameter(L"value").get_unsigned();
}

void write_unsigned(DataItem& item, const wchar_t* name, uint32_t value)
{
    item.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
}

// The input image only when present and images are allowed; else none.
void read_input_image(const DataItem& item, MapControlImageSettings& settings)
{
    if (item.has_item(L"InputImage") && settings.is_external_images_enabled())
        settings.set_input_image(item.get_item(L"InputImage").get_parameter(L"value").get_id());
    else
        settings.clear_input_image();
}

// The four placement items. Anchors and modes are stored unchecked; the image source gives them their meaning.
void read_placement(const DataItem& item, MapControlImageSettings& settings)
{
    // Placement is signed here but unsigned in files. The casts in this function and in
    // write_placement undo each other: an anchor of -1 is saved as 4294967295 and comes back as
    // -1.
    settings.set_placement(ImagePlacement(static_cast<int32_t>(read_unsigned(item, L"HorizontalAnchor")),
                                          static_cast<int32_t>(read_unsigned(item, L"VerticalAnchor")),
                                          static_cast<int32_t>(read_unsigned(item, L"PlacementMode")),
                                          static_cast<int32_t>(read_unsigned(item, L"TilingMode"))));
}

// Saves the image id only; callers add the placement through write_placement. With no image loaded
// no item is written, and read_input_image takes that absence as the order to clear the image.
void write_image_and_placement(DataItem& item, const MapControlImageSettings& settings)
{
    if (settings.is_image_loaded())
        item.add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(settings.get_input_image());
}

void write_placement(DataItem& item, const MapControlImageSettings& settings)
{
    const ImagePlacement& placement = settings.get_placement();
    write_unsigned(item, L"HorizontalAnchor", static_cast<uint32_t>(placement.get_horizontal_anchor()));
    write_unsigned(item, L"VerticalAnchor", static_cast<uint32_t>(placement.get_vertical_anchor()));
    write_unsigned(item, L"PlacementMode", static_cast<uint32_t>(placement.get_placement_mode()));
    write_unsigned(item, L"TilingMode", static_cast<uint32_t>(placement.get_tiling_mode()));
}

} // namespace

MapControlComponent::MapControlComponent(ComponentManager* manager, const ComponentInterfaceDescription& description,
                                         const ComponentCreateParams& params)
    : ControlComponent(manager, description, params, false)
{
}

MapControlComponent::~MapControlComponent()
{
    // Runs here because the object is still a MapControlComponent at this point: a virtual call
    // made now reaches this class's overrides, which it would no longer do from the base
    // destructor.
    prepare_destruction();
}

void MapControlComponent::release()
{
    ControlComponent::release();
}

void MapControlComponent::dispose()
{
    ControlComponent::dispose();
}

// ---- Remapped getters ----

PVNLIB_DEFINE_REFUSED_REMAPPED_GETTERS(MapControlComponent)

void MapControlComponent::remove_service_component(RenderableComponent* component)
{
    // Null is accepted so that a control whose construction stopped half way can still be
    // released. Removal goes by name, not by pointer.
    if (component != nullptr)
        get_component_manager()->remove_component(component->get_name());
}

// Returns the component under its general type; the create_service_component template casts it to
// the wanted source and removes one of the wrong class.
RenderableComponent* MapControlComponent::create_service_map(const wchar_t* class_name)
{
    return get_component_manager()->create_service_component(class_name);
}

bool MapControlComponent::uses_sample_source() const
{
    const ConnectionPoint* proxy = get_proxy_connection_point();
    return proxy != nullptr && proxy->has_samplable_source();
}

// The result is the address of a reference, so a source not yet created shows up as the getter's
// StateError and not as a null pointer. Code that may run early has to test has_sample_source or
// has_image_source first, as propagate_change does.
Map* MapControlComponent::get_map() const
{
    if (uses_sample_source())
        return &get_sample_source();
    return &get_image_source();
}

RenderableComponent* MapControlComponent::get_samplable_source()
{
    return get_map();
}

const RenderableComponent* MapControlComponent::get_samplable_source() const
{
    return get_map();
}

void MapControlComponent::update_sample_source()
{
    // Asking for the sample source before the subclass has created it would raise, so an early
    // call does nothing.
    if (!has_sample_source())
        return;
    // A null input detaches the sample source from an earlier map when the proxy point is gone or
    // has nothing to sample. The value change is announced only when set_input returns true.
    Map* input = uses_sample_source() ? get_proxy_connection_point()->get_map() : nullptr;
    if (get_sample_source().set_input(input))
        notify_value_changed(false);
}

void MapControlComponent::propagate_change(ConnectionPoint* point)
{
    // Before the subclass created its service components there is no map to mark changed.
    if (uses_sample_source() ? has_sample_source() : has_image_source())
        get_map()->propagate_change(nullptr);
    // The map goes first, so that anything reacting to the base call meets a map already told of
    // the change.
    ControlComponent::propagate_change(point);
}

Perks MapControlComponent::collect_perks(PerksMemo& memo) const
{
    Perks perks = ControlComponent::collect_perks(memo);
    // Unlike get_map, this does not raise when a source is missing: a sampled proxy without a
    // sample source falls back to the image source, and with neither the RenderableComponent
    // result is used.
    Perks other{};
    if (uses_sample_source() && has_sample_source())
        other = get_sample_source().get_perks(memo);
    else if (has_image_source())
        other = get_image_source().get_perks(memo);
    else
        other = RenderableComponent::collect_perks(memo);
    // The control's own perks win and the source fills only the zeros: own values 0, 2 with source
    // values 5, 7 give 5, 2.
    for (size_t i = 0; i < PERKS_COUNT; ++i)
        if (perks[i] == 0)
            perks[i] = other[i];
    return perks;
}

void MapControlComponent::on_group_changed()
{
    // Joining a named group switches external images off; an empty group name does not switch them
    // on again. The sample source is refreshed in both cases.
    if (!get_group_name().empty())
    {
        MapControlImageSettings settings = get_image_settings();
        settings.set_external_images_enabled(false);
        set_image_settings(settings);
    }
    update_sample_source();
}

void MapControlComponent::on_proxy_changed()
{
    // HDR follows the proxy point while there is one; without a proxy the last setting stays.
    if (const ConnectionPoint* proxy = get_proxy_connection_point())
    {
        MapControlImageSettings settings = get_image_settings();
        settings.set_hdr_enabled(proxy->has_extended_values());
        set_image_settings(settings);
    }
    update_sample_source();
    // Comes last, so that settings and input are both current when others are notified. With no
    // service component yet, nothing is announced.
    if (has_image_source() || has_sample_source())
        notify_changed(nullptr);
}

// ---- Properties ----

Property MapControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    // Builds the boolean properties below under the requested name and interface. Property takes a
    // non-const owner, hence the const_cast in this const getter.
    auto flag = [&](const wchar_t* display_name, bool value, bool read_only, uint32_t attributes) {
        Property property(const_cast<MapControlComponent&>(*this), name, display_name, PROPERTY_BOOL, 1, interface_id,
                          read_only);
        property.set_attributes(attributes);
        property.set_bool(value);
        return property;
    };
    const MapControlImageSettings& settings = get_image_settings();
    if (name == L"AllowImages")
        return flag(L"Allow Images", settings.is_external_images_enabled(), false, 0x50);
    if (name == L"ImageLoaded")
        return flag(L"ImageLoaded", settings.is_image_loaded(), true, 0);
    if (name == L"EnableHDR")
        return flag(L"Enable HDR", settings.is_hdr_enabled(), false, 0x1);
    return ControlComponent::get_property(name, interface_id);
}

void MapControlComponent::set_property(const Property& property)
{
    if (property.get_name() == L"AllowImages")
    {
        MapControlImageSettings settings = get_image_settings();
        // Inner controls of groups never use images.
        settings.set_external_images_enabled(get_proxy_connection_point() == nullptr && property.get_bool());
        set_image_settings(settings);
        return;
    }
    if (property.get_name() == L"EnableHDR")
    {
        // With a proxy point present this value lasts only until the next on_proxy_changed, which
        // takes the proxy's HDR state again.
        MapControlImageSettings settings = get_image_settings();
        settings.set_hdr_enabled(property.get_bool());
        set_image_settings(settings);
        return;
    }
    ControlComponent::set_property(property);
}

// ---- Files and presets ----

void MapControlComponent::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    const DataItem& item = holder.get_item();
    // Changes gather in a copy that is adopted once at the end. An invalid mode therefore throws
    // with the image settings untouched, although the base part has already been loaded.
    MapControlImageSettings settings = get_image_settings();
    // Modes 0 to 2 are accepted, but only zero or non-zero is kept: a file holding 2 enables
    // images, and store writes it back as 1.
    const uint32_t external_mode = read_unsigned(item, L"ExternalImagesMode");
    if (external_mode > 2)
        throw Zelk::RuntimeError(format(L"Invalid external images mode = %d", static_cast<int>(external_mode)));
    // Must precede read_input_image, which drops the image unless these settings already allow
    // images.
    settings.set_external_images_enabled(external_mode != 0);
    const uint32_t hdr_mode = read_unsigned(item, L"HDRMode");
    // Modes 1 to 3 all turn HDR on, and store saves each of them as 1.
    if (hdr_mode > 3)
        throw Zelk::RuntimeError(format(L"Invalid HDR mode = %d", static_cast<int>(hdr_mode)));
    settings.set_hdr_enabled(hdr_mode != 0);
    read_input_image(item, settings);
    read_placement(item, settings);
    set_image_settings(settings);
}

void MapControlComponent::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    DataItem& item = holder.get_item();
    const MapControlImageSettings& settings = get_image_settings();
    write_image_and_placement(item, settings);
    write_unsigned(item, L"ExternalImagesMode", settings.is_external_images_enabled() ? 1 : 0);
    write_unsigned(item, L"HDRMode", settings.is_hdr_enabled() ? 1 : 0);
    write_placement(item, settings);
}

void MapControlComponent::fetch_preset(FetchItemHolder& holder)
{
    ControlComponent::fetch_preset(holder);
    // Starts from the current settings because a preset holds neither mode. HDR stays as it is,
    // and while images are disabled a preset's image is dropped but its placement is still taken.
    MapControlImageSettings settings = get_image_settings();
    read_input_image(holder.get_item(), settings);
    read_placement(holder.get_item(), settings);
    set_image_settings(settings);
}

void MapControlComponent::store_preset(StoreItemHolder& holder) const
{
    ControlComponent::store_preset(holder);
    write_image_and_placement(holder.get_item(), get_image_settings());
    write_placement(holder.get_item(), get_image_settings());
}

void MapControlComponent::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    // Optional, since store omits it when no image is loaded. The two modes are required, since
    // fetch reads them without checking.
    Utils::create_id_value_schema(item.add_item(L"InputImage", ITEM_UNIQUE));
    Utils::create_unsigned_value_schema(item.add_item(L"ExternalImagesMode", ITEM_REQUIRED_UNIQUE));
    Utils::create_unsigned_value_schema(item.add_item(L"HDRMode", ITEM_REQUIRED_UNIQUE));
    // Accepted so that files holding it load; no map control reads or writes it.
    item.add_item(L"DefaultSource", ITEM_UNIQUE, 8);
    create_placement_schema(item);
}

void MapControlComponent::create_placement_schema(Schema& item)
{
    // These names must match the ones in read_placement and write_placement.
    for (const wchar_t* name : {L"HorizontalAnchor", L"VerticalAnchor", L"PlacementMode", L"TilingMode"})
        Utils::create_unsigned_value_schema(item.add_item(name, ITEM_REQUIRED_UNIQUE));
}

void MapControlComponent::create_preset_schema(Schema& item)
{
    // Builds on the RenderableComponent schema, not on the ControlComponent one used for whole
    // components.
    RenderableComponent::create_component_schema(item);
    Utils::create_id_value_schema(item.add_item(L"InputImage", ITEM_UNIQUE));
    create_placement_schema(item);
}

} // namespace PVNLib
