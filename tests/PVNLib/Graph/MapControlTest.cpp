/*
 * Checks the colour and greyscale map controls as a user or a file changes them: defaults,
 * clamping, loading and storing, presets, and life behind a group's connection point. Tests feed
 * hand-built data items or properties into a control, then read back its value, its image settings
 * or a freshly stored item. The fixture supplies the controls and an owner map whose interface
 * receives the group points. A recurring theme is the pair of sources in each control: the map it
 * hands out is the image source until a proxy point feeds it, and the sample source from then on.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Returns the message of the expected error, or a marker text that matches no expected message
// when the call succeeds. Other exception types pass through to the test framework.
template <class Error, class Call>
std::wstring message_of(Call&& call)
{
    try
    {
        call();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    return L"<no exception>";
}

struct MapControlFixture : ModelFixture
{
    // The base class and the member initialiser of owner run before this body, so owner is created
    // before the control classes are registered and must not depend on them.
    MapControlFixture() { register_builtin_control_components(); }

    ColorMapControlComponent& color(const std::wstring& name = L"color")
    {
        return dynamic_cast<ColorMapControlComponent&>(*manager->create_component(L"ColorMapControl", name));
    }
    GrayscaleMapControlComponent& grey(const std::wstring& name = L"grey")
    {
        return dynamic_cast<GrayscaleMapControlComponent&>(*manager->create_component(L"GrayscaleMapControl", name));
    }
    // The name doubles as the display name. The point belongs to the interface of owner; callers
    // get a reference that is cast to the concrete type.
    ConnectionPoint& add_point(const std::wstring& name, uint32_t type, uint32_t flags, uint32_t group_interface)
    {
        owner.get_interface().add_connection_point(
            ConnectionPointDescriptor(name, name, type, flags, group_interface, 0));
        return *owner.get_interface().get_connection_point(name);
    }
    // Stores the component into a new item named after its class. The component's id is not part
    // of the result, so two controls with equal settings give equal items.
    DataItem store(const FilterComponent& component)
    {
        DataItem item(component.get_class_info().get_class_name());
        StoreItemHolder holder(item);
        component.store(holder);
        return item;
    }

    TestMap& owner = create_map(L"owner");
};

// The items of a map control as a filter file holds them.
DataItem make_item(const wchar_t* class_name, uint32_t external_mode, uint32_t hdr_mode)
{
    // Holds the settings common to both kinds of control. The Color or Value item is left to the
    // caller, because it differs between them.
    DataItem item(class_name);
    item.add_parameter(TYPE_ID, L"id").set_id(L"loaded");
    auto add_unsigned = [&](const wchar_t* name, uint32_t value) {
        item.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
    };
    item.add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(L"photo");
    add_unsigned(L"ExternalImagesMode", external_mode);
    add_unsigned(L"HDRMode", hdr_mode);
    // 7 is unlike the other placement numbers, so a test can recognise it after loading.
    add_unsigned(L"HorizontalAnchor", 7);
    add_unsigned(L"VerticalAnchor", 0);
    add_unsigned(L"PlacementMode", 2);
    add_unsigned(L"TilingMode", 2);
    return item;
}

} // namespace

TEST(MapControlTest, NewControlsHoldTheirDefaultsAndHandOutTheImageSource)
{
    MapControlFixture fixture;
    ColorMapControlComponent& color = fixture.color();
    const RGBAColor& value = color.get_color();
    EXPECT_EQ(value.r, 175.0 / 255.0);
    EXPECT_EQ(value.b, 170.0 / 255.0);
    EXPECT_EQ(value.a, 1.0);
    EXPECT_FALSE(color.is_alpha_enabled());
    // An unconnected control hands out its image source even without an image, since that source
    // also delivers the constant.
    EXPECT_EQ(color.get_map(), &color.get_image_source());
    EXPECT_EQ(color.get_samplable_source(), color.get_map());
    // The source holds its own value, which must match that of the control from the start.
    EXPECT_EQ(dynamic_cast<ColorMapControlImageSource&>(color.get_image_source()).get_value(), color.get_map_value());
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { color.get_remapped_real(fixture.owner.point(L"Amount")); }),
              L"Getting of the remapped real is not implemented for " + Zelk::describe_object(&color));
    EXPECT_THROW(color.get_property(L"UseRemapping", 1), Zelk::StateError);

    GrayscaleMapControlComponent& grey = fixture.grey();
    EXPECT_EQ(grey.get_real(), 0.33);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { grey.get_value(); }),
              L"Unable to get big value for " + Zelk::describe_object(&grey) + L" beause the control is in LDR mode");

    // Deleting a control deletes its two service components.
    const uint64_t count = fixture.manager->get_components().size();
    fixture.manager->remove_component(L"grey");
    EXPECT_EQ(fixture.manager->get_components().size(), count - 3);
}

TEST(MapControlTest, ValuesClampByHdrExceptThroughTheValueProperty)
{
    MapControlFixture fixture;
    ColorMapControlComponent& color = fixture.color();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DataItem preset(L"ColorMapControl");
    for (const wchar_t* name : {L"HorizontalAnchor", L"VerticalAnchor", L"PlacementMode", L"TilingMode"})
        preset.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(1);
    // A new control has HDR and alpha off, so 1.5 is clamped to 1, the NaN in blue becomes 0 and
    // the stored alpha of 0.5 is replaced by 1.
    Utils::write_color(preset.add_unique_item(L"Color"), 1.5, -0.2, nan, 0.5);
    FetchItemHolder holder(preset);
    color.fetch_preset(holder);
    EXPECT_EQ(color.get_color().r, 1.0);
    EXPECT_EQ(color.get_color().b, 0.0);
    EXPECT_EQ(color.get_color().a, 1.0);

    Property property = color.get_property(L"Color", 1);
    // These are copies; the control changes only when the property is set. HDR is switched on in
    // the same value that carries the colour, so red 3.0 arrives whole.
    ColorMapControlValue stored = color.get_map_value();
    MapControlImageSettings settings = stored.get_settings();
    settings.set_hdr_enabled(true);
    stored.assign(settings);
    stored.set_color(3.0, 0.0, 0.0, 1.0);
    property.set_color_map_value(stored);
    color.set_property(property);
    EXPECT_EQ(color.get_color().r, 3.0);
    Property hdr = color.get_property(L"EnableHDR", 1);
    hdr.set_bool(false);
    color.set_property(hdr);
    EXPECT_EQ(color.get_color().r, 1.0); // switching HDR off clamps at once

    GrayscaleMapControlComponent& grey = fixture.grey();
    // Outside a group the switch takes effect; behind a proxy point the same steps leave it off,
    // as the last test shows.
    Property allow = grey.get_property(L"AllowImages", 1);
    allow.set_bool(true);
    grey.set_property(allow);
    EXPECT_TRUE(grey.get_image_settings().is_external_images_enabled());
}

TEST(MapControlTest, FileItemsNormaliseModesAndKeepTheAlpha)
{
    MapControlFixture fixture;
    ColorMapControlComponent& color = fixture.color();
    // Modes above 1 are accepted on loading but reduced to plain on: 2 and 3 here, and 3 for
    // alpha, are all written back as 1 below.
    DataItem item = make_item(L"ColorMapControl", 2, 3);
    Utils::write_color(item.add_unique_item(L"Color"), 2.0, 0.5, 0.25, 0.5);
    item.add_unique_item(L"AlphaMode").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(3);
    FetchItemHolder holder(item);
    color.fetch(holder);
    EXPECT_TRUE(color.is_alpha_enabled());
    EXPECT_TRUE(color.get_image_settings().is_image_loaded());
    EXPECT_EQ(color.get_image_settings().get_placement().get_horizontal_anchor(), 7);
    EXPECT_EQ(color.get_color().a, 0.5); // the stored alpha survives the load
    // HDR mode 3 counts as on, so red is not clamped.
    EXPECT_EQ(color.get_color().r, 2.0);

    DataItem stored = fixture.store(color);
    EXPECT_EQ(stored.get_item(L"ExternalImagesMode").get_parameter(L"value").get_unsigned(), 1u);
    EXPECT_EQ(stored.get_item(L"HDRMode").get_parameter(L"value").get_unsigned(), 1u);
    EXPECT_EQ(stored.get_item(L"AlphaMode").get_parameter(L"value").get_unsigned(), 1u);
    EXPECT_EQ(stored.get_item(L"InputImage").get_parameter(L"value").get_id(), L"photo");
    EXPECT_FALSE(stored.has_item(L"UseRemapping"));

    ColorMapControlComponent& second = fixture.color(L"second");
    // The stored item has no id, so one is added before it is loaded again.
    stored.add_parameter(TYPE_ID, L"id").set_id(L"second");
    FetchItemHolder again(stored);
    second.fetch(again);
    // Load, store, load and store again must end in the same item, which shows that the reduced
    // modes are stable.
    EXPECT_EQ(fixture.store(second), fixture.store(color));

    // Images disallowed: the input image is dropped and not written; bad modes are refused.
    GrayscaleMapControlComponent& grey = fixture.grey();
    DataItem grey_item = make_item(L"GrayscaleMapControl", 0, 0);
    grey_item.add_unique_item(L"Value").add_parameter(TYPE_REAL, L"value").set_real(0.75);
    FetchItemHolder grey_holder(grey_item);
    grey.fetch(grey_holder);
    EXPECT_EQ(grey.get_real(), 0.75);
    // External mode 0 drops the "photo" named in the item, so there is nothing to write.
    EXPECT_FALSE(fixture.store(grey).has_item(L"InputImage"));
    // External mode 2 was accepted above; 3 is the first value refused here. The earlier 0.75 must
    // survive the failed load.
    DataItem bad = make_item(L"GrayscaleMapControl", 3, 0);
    FetchItemHolder bad_holder(bad);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { grey.fetch(bad_holder); }), L"Invalid external images mode = 3");
    EXPECT_EQ(grey.get_real(), 0.75);
}

TEST(MapControlTest, PresetsTakeTheImageOnlyWhereImagesAreAllowedAndBadModesChangeNothing)
{
    MapControlFixture fixture;
    // Builds a new item on each call, so one control's preset can be changed without touching the
    // other's.
    auto preset_with_image = [] {
        DataItem preset(L"GrayscaleMapControl");
        preset.add_unique_item(L"Value").add_parameter(TYPE_REAL, L"value").set_real(0.25);
        preset.add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(L"photo");
        // 5 lies outside the tiling modes 0 to 2 used elsewhere in these tests, which makes the
        // missing range check visible.
        for (const wchar_t* name : {L"HorizontalAnchor", L"VerticalAnchor", L"PlacementMode", L"TilingMode"})
            preset.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(5);
        return preset;
    };
    // Images disallowed: the preset's image is dropped, its placement is taken unchecked.
    GrayscaleMapControlComponent& closed = fixture.grey(L"closed");
    DataItem first = preset_with_image();
    FetchItemHolder first_holder(first);
    closed.fetch_preset(first_holder);
    EXPECT_TRUE(closed.get_image_settings().get_input_image().empty());
    EXPECT_EQ(closed.get_image_settings().get_placement().get_tiling_mode(), 5);

    // Images allowed: the preset names the image, and a preset keeps the external images and HDR flags.
    GrayscaleMapControlComponent& open = fixture.grey(L"open");
    // Modes 1 and 1 switch on images and HDR. The preset has no items for them, so both must still
    // be on after it is applied.
    DataItem file = make_item(L"GrayscaleMapControl", 1, 1);
    file.add_unique_item(L"Value").add_parameter(TYPE_REAL, L"value").set_real(0.5);
    FetchItemHolder file_holder(file);
    open.fetch(file_holder);
    DataItem second = preset_with_image();
    // The file has already loaded "photo", so the preset names a different image to prove that the
    // id was taken from it.
    second.get_item(L"InputImage").get_parameter(L"value").set_id(L"other");
    FetchItemHolder second_holder(second);
    open.fetch_preset(second_holder);
    EXPECT_EQ(open.get_image_settings().get_input_image(), L"other");
    EXPECT_TRUE(open.get_image_settings().is_external_images_enabled());
    EXPECT_TRUE(open.get_image_settings().is_hdr_enabled());

    // A refused mode leaves every setting as it was.
    const MapControlImageSettings before = open.get_image_settings();
    // The external mode 0 is valid and would disallow images, while HDR mode 4 is refused. If the
    // first were applied before the second is checked, the settings would differ.
    DataItem bad = make_item(L"GrayscaleMapControl", 0, 4);
    FetchItemHolder bad_holder(bad);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { open.fetch(bad_holder); }), L"Invalid HDR mode = 4");
    EXPECT_TRUE(open.get_image_settings() == before);
}

TEST(MapControlTest, InsideAGroupTheControlFollowsItsProxyPoint)
{
    MapControlFixture fixture;
    GrayscaleMapControlComponent& grey = fixture.grey();
    auto& point = dynamic_cast<GrayscaleConnectionPoint&>(
        fixture.add_point(L"Inner", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE, 1));
    // Set before the proxy is attached. The control starts at 0.33, so reading 0.6 afterwards
    // shows that the point's constant was taken over.
    point.set_ui_value(0.6);
    point.set_proxy_control_component(&grey);
    EXPECT_EQ(grey.get_real(), 0.6); // the control takes the point's constant
    EXPECT_EQ(grey.get_map(), &grey.get_image_source());

    // A required point is fed by its placeholder, a map: the control now samples it through the sample source.
    Property required = point.get_property(L"RequiredInput", PROPERTY_INTERFACE_PROXY);
    required.set_bool(true);
    point.set_property(required);
    EXPECT_EQ(grey.get_map(), &grey.get_sample_source());
    // The sample source reads the very map that the point hands out, so the control and the point
    // cannot drift apart.
    EXPECT_EQ(&grey.get_sample_source().get_input(), point.get_map());

    // "AllowImages" stays off while the control stands behind a point.
    Property allow = grey.get_property(L"AllowImages", 1);
    allow.set_bool(true);
    grey.set_property(allow);
    // Setting the property does not throw; the request is just left without effect.
    EXPECT_FALSE(grey.get_image_settings().is_external_images_enabled());

    // "EnableHDR" set for all interfaces switches the group point as well.
    Property hdr = grey.get_property(L"EnableHDR", 0x81);
    // The change is made on the control but must travel back to the point, so that both agree on
    // the range of values.
    hdr.set_bool(true);
    grey.set_property(hdr);
    EXPECT_TRUE(point.has_extended_values());
    EXPECT_TRUE(grey.is_hdr_mode());

    // Detaching restores the image source and clears the input, although the point itself is still
    // marked as required.
    point.set_proxy_control_component(nullptr);
    EXPECT_EQ(grey.get_map(), &grey.get_image_source());
    EXPECT_FALSE(grey.get_sample_source().has_input());
}
