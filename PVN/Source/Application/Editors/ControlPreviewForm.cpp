#include "Application/Editors/ControlPreviewForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Fetching/FilterPreviewImageSink.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editors/PlacementPreviewSize.h"
#include "Application/Editors/PlacementPreviewStorage.h"
#include "Application/Services/MessageBoxes.h"
#include "Controls/ChildControl.h"
#include "Controls/CustomControl.h"
#include "Controls/EditCommands.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/SuppressedEvent.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr double WIDTH = 282;
constexpr double HEIGHT = 488;
constexpr double MARGIN = 11;
constexpr double FRAME_SIDE = 260;
constexpr double FRAME_TOP = 48;
// Option as a system key, Command as a plain key.
// The render failure's message: one OK button and the caution sign.
constexpr std::int32_t KEY_OPTION = 0xF735;
constexpr std::int32_t KEY_COMMAND = static_cast<std::int32_t>(0xFFFF0003u);

// The preview's context menu items.
constexpr std::uint32_t MENU_ZOOM_IN = 1;
constexpr std::uint32_t MENU_ZOOM_OUT = 2;
constexpr std::uint32_t MENU_ACTUAL_PIXELS = 3;
constexpr std::uint32_t MENU_ZOOM_TO_FIT = 4;
constexpr std::uint32_t MENU_SHOW_ORIGINAL = 5;

// The four placement lists, in the order of the placement settings they show.
enum PlacementList : std::int32_t
{
    LIST_HORIZONTAL_ANCHOR = 0,
    LIST_VERTICAL_ANCHOR = 1,
    LIST_PLACEMENT_MODE = 2,
    LIST_TILING_MODE = 3,
    LIST_COUNT = 4,
};

const wchar_t* const LIST_LABELS[LIST_COUNT] = {L"Horizontal Anchor", L"Vertical Anchor", L"Placement", L"Tiling"};
const wchar_t* const LIST_ITEMS[LIST_COUNT][3] = {{L"Left", L"Center", L"Right"},
                                                  {L"Top", L"Center", L"Bottom"},
                                                  {L"Fit", L"Stretch", L"Fill"},
                                                  {L"None", L"Repeat", L"Mirror"}};
const wchar_t* const LIST_ERRORS[LIST_COUNT] = {
    L"Invalid horizontal anchor list index = %d", L"Invalid vertical anchor list index = %d",
    L"Invalid placement mode list index = %d", L"Invalid tiling mode list index = %d"};

Controls::ControlRect box(double x, double y, double w, double h)
{
    return {x, y, x + w, y + h};
}

std::int32_t* placement_field(Controls::MapImagePlacement& placement, std::int32_t index)
{
    switch (index)
    {
    case LIST_HORIZONTAL_ANCHOR:
        return &placement.horizontal_anchor;
    case LIST_VERTICAL_ANCHOR:
        return &placement.vertical_anchor;
    case LIST_PLACEMENT_MODE:
        return &placement.placement_mode;
    default:
        return &placement.tiling_mode;
    }
}

bool command_down(const Controls::KeyboardEvent& event)
{
    return event.is_control_down() || event.is_command_down();
}

// The data exchange storage of the active document's artboard, else the application's.
PVNLib::DataExchangeStorageBase* image_storage(DocumentServices& services)
{
    if (Document* document = services.get_active_document())
        if (Artboard* artboard = document->get_artboard())
            return artboard->get_data_exchange_storage();
    return services.get_data_exchange_storage();
}

} // namespace

ControlPreviewForm::ControlPreviewForm(Controls::Control* parent, DocumentServices& services) : m_services(services)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        build(parent);
        m_image_storage = image_storage(services);
        m_rendering_manager =
            services.create_rendering_manager(services.get_data_exchange(), m_image_storage, false, true);
        m_rendering_manager->m_render_complete_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_render_complete));
        m_rendering_manager->m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_render_exception));
    }
    catch (...)
    {
        if (m_rendering_manager)
            m_rendering_manager->release();
        m_form->release();
        throw;
    }
}

ControlPreviewForm::~ControlPreviewForm()
{
    prepare_destruction();
}

void ControlPreviewForm::build(Controls::Control*)
{
    DocumentServices& services = m_services;
    m_form->set_text(L"Image Placement");
    m_panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);

    // The pan and zoom tools with the pictures the other tool selectors show.
    m_tools = new Controls::SegmentedControl(m_panel, 2, false);
    m_tools->set_bounds(box(MARGIN, 10, 56, 27));
    static const wchar_t* const tools[2][2] = {{L"PanButton", L"Pan (H)"}, {L"ZoomButton", L"Zoom (Z)"}};
    for (std::uint32_t segment = 0; segment < 2; ++segment)
    {
        const std::wstring picture = services.get_resource_path(tools[segment][0]);
        m_tools->set_segment_text(segment, L"", tools[segment][1]);
        m_tools->set_segment_image(segment, picture + L".bmp");
        m_tools->set_segment_disabled_image(segment, picture + L"Disabled.png");
    }
    m_tools->set_focus_order(3);
    m_tools->set_selected_segment(0);
    m_tools->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_tool));
    m_tools->data_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_tool_data));
    m_tools->set_visible(true);

    m_actual_pixels = DialogLayout::create_button(m_panel, L"Actual Pixels", box(74, 11, 96, 25), 5);
    m_actual_pixels->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_actual_pixels));
    m_actual_pixels->set_enabled(false);
    m_show_original_box = new Controls::CheckBox(m_panel);
    m_show_original_box->set_text(L"Show Original");
    m_show_original_box->set_bounds(box(176, 15, 100, 18));
    m_show_original_box->set_focus_order(6);
    m_show_original_box->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_show_original));
    m_show_original_box->set_visible(true);

    m_frame = new Controls::CustomPanel(m_panel);
    m_frame->set_bounds(box(MARGIN, FRAME_TOP, FRAME_SIDE, FRAME_SIDE));
    m_frame->set_visible(true);
    m_preview = new Controls::FilterPreview(services.get_cache_storage(), m_frame, services.get_resource_path(L""));
    m_preview->set_bounds(box(1, 1, FRAME_SIDE - 2, FRAME_SIDE - 2));
    m_preview->set_anchors(15);
    m_preview->set_scroll_step({10, 10});
    m_preview->set_margin(20);
    const PVNCommon::Options& options = services.get_options();
    const PVNCommon::Options::Color border = options.get_border_color();
    const Controls::RGBColor color{static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.red * 255)),
                                   static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.green * 255)),
                                   static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.blue * 255))};
    m_preview->set_border_color(color.pack());
    m_preview->set_border_mix(options.get_border_transparency());
    m_preview->set_invert_wheel_zoom(options.get_invert_mouse_wheel_zoom());
    m_preview->set_image_size(1, 1);
    m_preview->set_visible(true);

    auto* lists = new Controls::Panel(m_panel, Controls::PANEL_PLAIN);
    const double lists_top = FRAME_TOP + FRAME_SIDE + 10;
    lists->set_bounds(box(MARGIN, lists_top, FRAME_SIDE, 4 * 26));
    lists->set_visible(true);
    for (std::int32_t index = 0; index < LIST_COUNT; ++index)
    {
        const double row = index * 26.0;
        auto* label = new Controls::Label(lists);
        label->set_text(LIST_LABELS[index]);
        label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        label->set_bounds(box(0, row + 4, 116, 16));
        // Sized to its text, its right edge kept at the column the lists start from.
        label->set_anchors(Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
        label->set_auto_size(true);
        label->set_visible(true);
        auto* list = new Controls::ComboBox(lists, 1, 0);
        list->set_bounds(box(122, row, 138, 22));
        for (const wchar_t* item : LIST_ITEMS[index])
            list->add_item(item);
        list->set_selected_index(0);
        list->set_focus_order(static_cast<std::uint32_t>(7 + index));
        list->change_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_list_change));
        list->set_visible(true);
        m_lists[index] = list;
    }

    DialogLayout::create_separator(m_panel, WIDTH, HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM);
    const double buttons_top = HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM + 12;
    m_cancel = DialogLayout::create_button(m_panel, L"Cancel",
                                           box(WIDTH - 10 - DialogLayout::BUTTON_WIDTH, buttons_top,
                                               DialogLayout::BUTTON_WIDTH, DialogLayout::BUTTON_HEIGHT),
                                           2);
    m_ok = DialogLayout::create_button(m_panel, L"OK",
                                       box(WIDTH - 10 - DialogLayout::BUTTON_WIDTH - DialogLayout::BUTTON_STEP,
                                           buttons_top, DialogLayout::BUTTON_WIDTH, DialogLayout::BUTTON_HEIGHT),
                                       1);
    m_ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_ok));
    m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_cancel));
    m_form->set_default_button(m_ok);
    m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_key_down));
    m_form->m_key_up_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_key_up));
    m_form->m_alt_key_down_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_alt_key_down));
    m_form->m_alt_key_up_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_alt_key_up));
    DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
}

void ControlPreviewForm::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (m_fetching_manager)
            m_fetching_manager->abort();
    });
    deferred.run([&] {
        if (m_fetching_manager)
            m_fetching_manager->release();
        m_fetching_manager.reset();
    });
    deferred.run([&] {
        if (m_rendering_manager && m_rendering_manager->has_rendering_storage())
        {
            m_rendering_manager->stop_rendering();
            m_rendering_manager->reset_rendering_storage();
        }
    });
    deferred.run([&] {
        if (m_rendering_manager)
            m_rendering_manager->release();
        m_rendering_manager.reset();
    });
    deferred.run([&] { tear_down_render(TearDownOrder::CacheFirst); });
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

bool ControlPreviewForm::execute(const std::wstring& name, Controls::MappableControl& control,
                                 const PVNLib::RenderingSettings& settings)
{
    if (!control.has_image())
        throw Zelk::StateError(L"Unable to execute control preview form because the target control has no image");
    DocumentServices& services = m_services;
    m_target = &control;
    m_executing = true;
    m_show_original = false;
    m_error_reported = false;
    std::int32_t result = 0;
    try
    {
        {
            Controls::SuppressedEvent quiet(m_show_original_box->click_event);
            m_show_original_box->set_checked(false);
        }
        const PVNCommon::Options& options = services.get_options();
        m_gamma_correction = options.get_gamma_correction();
        m_gamma = m_gamma_correction ? options.get_gamma() : 1.0;
        m_dither = options.get_dither();
        if (Document* document = services.get_active_document())
            if (Artboard* artboard = document->get_artboard())
            {
                // An artboard's own image settings stand for the options.
                const ArtboardSettings& own = artboard->get_settings();
                m_gamma_correction = own.EnforceConsistentGamma;
                m_gamma = m_gamma_correction ? own.Gamma : 1.0;
                m_dither = own.UseOutputDithering;
            }
        m_preview->set_gamma(m_gamma);
        m_preview->set_dither(m_dither);

        m_component = Zelk::checked_cast<PVNLib::ControlComponent>(
            m_rendering_manager->get_component_manager().get_renderable_component(name));

        std::int32_t width = 0;
        std::int32_t height = 0;
        if (PVNLib::DataExchange* current = services.get_data_exchange())
            current->get_working_image_size(width, height);
        const PlacementPreviewSize size = placement_preview_size(width, height);
        m_preview_width = size.width;
        m_preview_height = size.height;
        set_preview_image_size(m_preview_width, m_preview_height);
        m_preview->m_zoom_changed.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_zoom_changed));
        m_preview->m_scroll_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_scroll));
        // A resize shows another part of the image, as a scroll does.
        m_preview->m_bounds_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_scroll));
        m_preview->m_context_menu_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_context_menu));
        m_preview->m_mouse_move_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_preview_mouse_move));
        m_preview->set_fetch_mode(0);
        m_preview->set_view_mode(0);
        show_placement();

        PVNLib::DataExchange* original = m_image_storage->get_data_exchange(control.get_image_name());
        original->get_working_image_size(m_original_width, m_original_height);
        if (m_fetching_manager)
        {
            m_fetching_manager->abort();
            m_fetching_manager->release();
            m_fetching_manager.reset();
        }
        m_sink = std::make_unique<FilterPreviewImageSink>(m_preview);
        m_fetching_manager = std::make_unique<FetchingManager>(&services.get_environment(), m_sink.get(), original);
        m_fetching_manager->on_fetch_complete.subscribe(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_fetch_complete));
        m_fetching_manager->on_fetch_exception.subscribe(
            Zelk::Events::make_invoke_adapter(this, &ControlPreviewForm::on_fetch_exception));

        PVNLib::RenderingSettings scaled = settings;
        scaled.size *= static_cast<double>(std::max(m_preview_width, m_preview_height)) / std::max(width, height);
        scaled.output_width = m_preview_width;
        scaled.output_height = m_preview_height;
        m_settings = scaled;
        set_up_render(scaled);
        start_render();
        result = m_form->show_modal(Controls::SHOW_NORMAL);
    }
    catch (...)
    {
        end_run();
        throw;
    }
    end_run();
    return result == ModalForm::RESULT_OK;
}

void ControlPreviewForm::end_run()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { tear_down_render(); });
    deferred.run([&] {
        if (m_fetching_manager)
        {
            m_fetching_manager->abort();
            m_fetching_manager->release();
            m_fetching_manager.reset();
        }
    });
    m_executing = false;
    m_target = nullptr;
    m_component = nullptr;
    m_preview->m_zoom_changed.set_handler(nullptr);
    m_preview->m_scroll_event.set_handler(nullptr);
    m_preview->m_bounds_changed_event.set_handler(nullptr);
    m_preview->m_context_menu_event.set_handler(nullptr);
    m_preview->m_mouse_move_event.set_handler(nullptr);
    deferred.raise_if_any();
}

void ControlPreviewForm::set_up_render(const PVNLib::RenderingSettings& settings)
{
    DocumentServices& services = m_services;
    tear_down_render();
    m_rendering_manager->set_output_type(0);
    m_rendering_manager->set_settings(settings);
    m_data_exchange = std::make_unique<PVNLib::DataExchange>(services.get_cache_storage(), m_gamma_correction, m_gamma);
    const double white[4] = {1, 1, 1, 1};
    m_data_exchange->create_image(m_preview_width, m_preview_height, white);
    const std::int32_t passes = services.get_options().get_progressive_passes();
    m_result_cache = m_data_exchange->create_result_cache(passes > 1);
    PVNLib::RenderableComponent* root = m_component->get_map();
    // A pass count of 0 renders the final pass alone, over a result cache that is not progressive.
    m_storage = std::make_unique<PlacementPreviewStorage>(m_data_exchange.get(), m_result_cache.get(), root, m_preview,
                                                          passes, ++m_generation);
    m_rendering_manager->set_rendering_storage(m_storage.get());
    m_storage->set_export_channels(1);
    m_preview->set_channels(1, 1, L"");
}

void ControlPreviewForm::start_render()
{
    if (!m_storage)
        set_up_render(m_settings);
    m_rendering_manager->start_rendering();
    m_preview->invalidate();
    m_preview->zoom_to_fit();
}

void ControlPreviewForm::tear_down_render(TearDownOrder order)
{
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (m_rendering_manager && m_rendering_manager->has_rendering_storage())
        {
            m_rendering_manager->stop_rendering();
            m_rendering_manager->reset_rendering_storage();
        }
    });
    // Whatever of the run may still arrive carries its generation and is dropped.
    ++m_generation;
    if (order == TearDownOrder::CacheFirst)
        m_result_cache.reset();
    deferred.run([&] {
        if (m_storage)
            m_storage->release();
        m_storage.reset();
    });
    m_result_cache.reset();
    deferred.run([&] {
        if (m_data_exchange)
            m_data_exchange->release();
        m_data_exchange.reset();
    });
    deferred.raise_if_any();
}

void ControlPreviewForm::stop_preview_rendering()
{
    if (m_executing && !m_show_original && m_rendering_manager->has_rendering_storage())
        m_rendering_manager->stop_rendering();
}

void ControlPreviewForm::restart_preview_rendering()
{
    if (m_executing && !m_show_original && m_rendering_manager->has_rendering_storage())
        m_rendering_manager->restart_rendering();
}

void ControlPreviewForm::stop_rendering()
{
    if (m_rendering_manager && m_rendering_manager->has_rendering_storage())
        m_rendering_manager->stop_rendering();
}

void ControlPreviewForm::clear()
{
    stop_rendering();
    if (m_rendering_manager && m_rendering_manager->has_filter())
        m_rendering_manager->unload_filter();
}

Controls::MapImagePlacement ControlPreviewForm::get_target_placement() const
{
    if (m_target == nullptr)
        throw Zelk::StateError(L"Target control is not initialized");
    return m_target->get_placement();
}

void ControlPreviewForm::set_target_placement(const Controls::MapImagePlacement& placement)
{
    if (m_target == nullptr)
        throw Zelk::StateError(L"Target control is not initialized");
    m_target->set_placement(placement);
}

void ControlPreviewForm::show_placement()
{
    Controls::MapImagePlacement placement = get_target_placement();
    for (std::int32_t index = 0; index < LIST_COUNT; ++index)
    {
        Controls::SuppressedEvent quiet(m_lists[index]->change_event);
        m_lists[index]->set_selected_index(*placement_field(placement, index));
    }
}

void ControlPreviewForm::set_preview_image_size(std::int32_t width, std::int32_t height)
{
    Controls::SuppressedEvent zoom(m_preview->m_zoom_changed);
    Controls::SuppressedEvent scroll(m_preview->m_scroll_event);
    Controls::SuppressedEvent bounds(m_preview->m_bounds_changed_event);
    m_preview->set_image_size(width, height);
    // The frame and its shadow follow the tile period, which keeps the size of the first layout (the
    // placeholder image of 1 x 1) until it is set: without this they are drawn round one pixel at the
    // image's top-left corner, darkening it and lightening its top row.
    m_preview->set_tile_geometry(false, 0);
}

void ControlPreviewForm::set_show_original(bool show)
{
    m_show_original = show;
    {
        Controls::SuppressedEvent quiet(m_show_original_box->click_event);
        m_show_original_box->set_checked(show);
    }
    if (!m_executing)
        return;
    if (show)
    {
        stop_rendering();
        set_preview_image_size(m_original_width, m_original_height);
        m_preview->set_fetch_mode(0);
        m_preview->set_view_mode(1);
        m_fetching_manager->start();
    }
    else
    {
        m_fetching_manager->abort();
        set_preview_image_size(m_preview_width, m_preview_height);
        m_preview->set_fetch_mode(0);
        m_preview->set_view_mode(0);
        start_render();
    }
    m_preview->invalidate();
    m_preview->zoom_to_fit();
}

void ControlPreviewForm::on_ok(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void ControlPreviewForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void ControlPreviewForm::on_list_change(const Controls::ControlNotificationEventArgs& arguments)
{
    for (std::int32_t index = 0; index < LIST_COUNT; ++index)
    {
        if (arguments.sender != m_lists[index])
            continue;
        const std::int32_t selected = m_lists[index]->get_selected_index();
        if (selected < 0 || selected >= 3)
            throw Zelk::StateError(Zelk::Strings::format(LIST_ERRORS[index], static_cast<int>(selected)));
        Controls::MapImagePlacement placement = get_target_placement();
        *placement_field(placement, index) = selected;
        set_target_placement(placement);
    }
}

void ControlPreviewForm::on_show_original(const Controls::ControlNotificationEventArgs&)
{
    set_show_original(m_show_original_box->is_checked());
}

void ControlPreviewForm::on_tool(const Controls::ControlNotificationEventArgs&)
{
    m_preview->set_mouse_mode(m_tools->is_segment_selected(1) ? 1 : 0);
}

void ControlPreviewForm::on_tool_data(const Controls::DataEventArgs& arguments)
{
    // The event carries the segment's index.
    if (arguments.data != nullptr && *static_cast<const std::int32_t*>(arguments.data) == 1)
        m_preview->reset_zoom();
}

void ControlPreviewForm::on_actual_pixels(const Controls::ControlNotificationEventArgs&)
{
    m_preview->reset_zoom();
}

void ControlPreviewForm::on_zoom_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    m_actual_pixels->set_enabled(m_preview->get_zoom_factor() != 1);
    on_scroll(arguments);
}

void ControlPreviewForm::on_scroll(const Controls::ControlNotificationEventArgs&)
{
    if (m_show_original)
    {
        if (m_fetching_manager && !m_fetching_manager->is_idle())
            m_fetching_manager->request_refresh();
    }
    else if (m_rendering_manager->has_rendering_storage() && !m_rendering_manager->is_rendering_complete())
        m_rendering_manager->update_rendering();
}

void ControlPreviewForm::on_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Controls::PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    const int zoom = m_preview->get_zoom_factor();
    menu.add_item(L"Zoom In", MENU_ZOOM_IN)->set_enabled(zoom != m_preview->get_max_zoom_factor());
    menu.add_item(L"Zoom Out", MENU_ZOOM_OUT)->set_enabled(zoom != m_preview->get_min_zoom_factor());
    menu.add_item(L"Actual Pixels", MENU_ACTUAL_PIXELS)->set_enabled(zoom != 1);
    menu.add_item(L"Zoom to Fit", MENU_ZOOM_TO_FIT);
    menu.add_separator();
    menu.add_item(L"Show Original", MENU_SHOW_ORIGINAL)->set_checked(m_show_original);
    const Controls::ContextMenuEventArgs request(m_preview, arguments.point);
    const Zelk::NativePoint at = Controls::context_menu_position(request, *m_preview);
    const Controls::MenuItem* chosen = menu.popup(at.x, at.y);
    guard.release();
    if (chosen == nullptr)
        return;
    const Zelk::NativeSize view = m_preview->get_view_size();
    const Zelk::NativePoint centre{static_cast<double>(static_cast<std::int32_t>(view.width) / 2),
                                   static_cast<double>(static_cast<std::int32_t>(view.height) / 2)};
    switch (chosen->get_identifier())
    {
    case MENU_ZOOM_IN:
        m_preview->zoom_in(centre);
        break;
    case MENU_ZOOM_OUT:
        m_preview->zoom_out(centre);
        break;
    case MENU_ACTUAL_PIXELS:
        m_preview->reset_zoom();
        break;
    case MENU_ZOOM_TO_FIT:
        m_preview->zoom_to_fit();
        break;
    case MENU_SHOW_ORIGINAL:
        set_show_original(!m_show_original);
        break;
    default:
        break;
    }
}

void ControlPreviewForm::on_preview_mouse_move(const Controls::MouseEventArgs&)
{
    const bool alt = Controls::Utils::is_alt_key_down();
    m_preview->set_zoom_out_modifier(alt);
    m_preview->set_temporary_zoom(alt || Controls::Utils::is_command_key_down());
    m_preview->set_temporary_hand(Controls::Utils::is_key_down(32));
}

void ControlPreviewForm::on_key_down(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    const std::int32_t key = event.key;
    const Zelk::NativeSize view = m_preview->get_view_size();
    const Zelk::NativePoint centre{static_cast<double>(static_cast<std::int32_t>(view.width) / 2),
                                   static_cast<double>(static_cast<std::int32_t>(view.height) / 2)};
    if (key == 27 && DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
    else if (key == 32)
        m_preview->set_temporary_hand(true);
    else if (key == KEY_OPTION || key == KEY_COMMAND)
    {
        m_preview->set_temporary_zoom(true);
        m_preview->set_zoom_out_modifier(event.is_alt_down());
    }
    else if (command_down(event))
    {
        if (event.is_alt_down() && key == '0')
            m_preview->reset_zoom();
        else if (!event.is_alt_down() && (key == '+' || key == '='))
            m_preview->zoom_in(centre);
        else if (!event.is_alt_down() && key == '-')
            m_preview->zoom_out(centre);
        else if (!event.is_alt_down() && key == '0')
            m_preview->zoom_to_fit();
    }
    else if (!event.is_alt_down() && !event.is_shift_down() && (key == 'Z' || key == 'z'))
        m_tools->set_selected_segment(1);
    else if (!event.is_alt_down() && !event.is_shift_down() && (key == 'H' || key == 'h'))
        m_tools->set_selected_segment(0);
}

void ControlPreviewForm::on_key_up(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    if (event.key == KEY_COMMAND)
        m_preview->set_temporary_zoom(event.is_alt_down());
    else if (event.key == 32)
        m_preview->set_temporary_hand(false);
    else if (event.key == KEY_OPTION)
    {
        m_preview->set_zoom_out_modifier(false);
        m_preview->set_temporary_zoom(command_down(event));
        event.set_handled();
    }
}

void ControlPreviewForm::on_alt_key_down(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    // Option is the key of the Alt modifier (AltGr sets no modifier of its own and is not Option).
    if (event.key == KEY_OPTION || event.key == 32)
    {
        m_preview->set_zoom_out_modifier(event.is_alt_down());
        m_preview->set_temporary_zoom(true);
        event.set_handled();
    }
}

void ControlPreviewForm::on_alt_key_up(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    if (event.key == 32)
    {
        m_preview->set_temporary_hand(false);
        event.set_handled();
    }
    else if (event.key == KEY_OPTION)
    {
        m_preview->set_zoom_out_modifier(false);
        m_preview->set_temporary_zoom(command_down(event));
    }
}

void ControlPreviewForm::on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    // A result of a stopped run: its storage may be gone, so nothing of the item is read.
    if (!m_storage || arguments.item.tag != m_storage->get_generation() || m_show_original)
        return;
    if (arguments.result == PVNLib::RenderResult::done)
        m_preview->fetch_rendered_blocks(m_storage->get_render_target(arguments.item), arguments.item.pass);
    if (m_rendering_manager->is_rendering_complete())
        m_preview->invalidate();
}

void ControlPreviewForm::on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&arguments.exception) == nullptr)
    {
        Zelk::Kernel::handle_caught_exception(arguments.exception);
        return;
    }
    if (m_error_reported || !m_executing)
        return;
    m_error_reported = true;
    tear_down_render();
    show_message_box(m_form->get_handle(),
                     L"The rendering has been terminated due to an error. The preview window will be closed.",
                     MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void ControlPreviewForm::on_fetch_complete(const FetchCompleteEventArgs&)
{
    if (m_fetching_manager && m_fetching_manager->is_idle())
        m_preview->invalidate();
}

void ControlPreviewForm::on_fetch_exception(const FetchExceptionEventArgs& arguments)
{
    Zelk::Kernel::handle_caught_exception(arguments.exception);
}

} // namespace PVN
