// The scrolling controls and the filter preview on a real X server (run under xvfb-run, at any
// QT_SCALE_FACTOR): a list box with separators and a selection, an owner-drawn list view grid, a
// tree view with expanded and collapsed nodes, a scroll box larger inside than out, a preview
// showing a real render of an example filter in the split view with its labels, and a preview on
// its loading screen. It grabs the screen, probes pixels and saves the grab when a path is given.
// Exit code 0 when the probes pass.
#include "support/ControlEvents.h"
#include "support/PreviewCursorImages.h"
#include "support/PreviewRendering.h"
#include "support/TextFiles.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Panel.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace Controls;

namespace
{

constexpr std::uint32_t ROW_TEXT = TF_VCENTER | TF_SINGLE_LINE | TF_NO_PREFIX | TF_END_ELLIPSIS;

Zelk::Graphics::Rect to_rect(const ControlRect& rect)
{
    return {Zelk::Graphics::UserInt(std::lround(rect.left)), Zelk::Graphics::UserInt(std::lround(rect.top)),
            Zelk::Graphics::UserInt(std::lround(rect.right)), Zelk::Graphics::UserInt(std::lround(rect.bottom))};
}

// A hue of the colour wheel, fully saturated and a little dark.
RGBColor hue(double turn)
{
    const auto channel = [&](double offset) {
        const double t = std::fmod(turn + offset, 1.0) * 6.0;
        const double value = t < 1 ? t : t < 3 ? 1.0 : t < 4 ? 4.0 - t : 0.0;
        return static_cast<std::uint8_t>(std::lround(40 + 170 * value));
    };
    return {channel(0.0), channel(2.0 / 3.0), channel(1.0 / 3.0)};
}

// The owners of the list view's cells, the tree's rows and the scroll box's sheet.
struct Owners
{
    Zelk::NativeFont* font = nullptr;
    ListView* grid = nullptr;
    TreeView* tree = nullptr;

    // A swatch with its number under it; the selected cell is framed.
    void on_draw_cell(const DrawItemEventArgs& arguments)
    {
        if (arguments.index < 0)
        {
            Utils::fill_region_syscolor(*arguments.context, arguments.region, 0);
            return;
        }
        const ControlRect& cell = arguments.item_rect;
        const RGBColor frame = arguments.selected ? Utils::get_system_color(4) : Utils::get_system_color(0);
        Utils::fill_rect(*arguments.context, to_rect(cell), frame);
        Utils::fill_rect(*arguments.context, to_rect({cell.left + 4, cell.top + 4, cell.right - 4, cell.bottom - 20}),
                         hue(arguments.index / 12.0));
        const RGBColor text = arguments.selected ? Utils::get_system_color(1001) : Utils::get_system_color(1000);
        Utils::draw_text(*arguments.context, L"Swatch " + std::to_wstring(arguments.index + 1),
                         to_rect({cell.left, cell.bottom - 20, cell.right, cell.bottom}), *font, text,
                         ROW_TEXT | TF_CENTER);
    }

    // A disclosure mark for the nodes with children and the name, the selected row highlighted.
    void on_draw_row(const DrawItemEventArgs& arguments)
    {
        if (arguments.index == -1)
        {
            Utils::fill_region_syscolor(*arguments.context, arguments.region, 0);
            return;
        }
        auto* item = static_cast<TreeView::Item*>(arguments.item);
        const ControlRect& row = arguments.item_rect;
        const ControlRect full{0, row.top, row.right, row.bottom};
        RGBColor background = Utils::get_system_color(0);
        RGBColor text = Utils::get_system_color(1000);
        if (arguments.selected)
        {
            background = Utils::get_system_color(4);
            text = Utils::get_system_color(1001);
        }
        Utils::fill_rect(*arguments.context, to_rect(full), background);
        std::wstring mark = L"   ";
        if (!item->children.empty())
            mark = item->expanded ? L"\u25BE " : L"\u25B8 ";
        Utils::draw_text(*arguments.context, mark + item->text, to_rect({row.left + 4, row.top, row.right, row.bottom}),
                         *font, text, ROW_TEXT);
    }

    // A sheet of coloured bands with their numbers, taller and wider than the box showing it.
    void on_paint_sheet(const PaintEventArgs& arguments)
    {
        const ControlRect client = arguments.sender->get_client_rect();
        for (int band = 0; band * 40 < client.height(); ++band)
        {
            const ControlRect rect{0, band * 40.0, client.width(), band * 40.0 + 40};
            Utils::fill_rect(*arguments.context, to_rect(rect), hue(band / 10.0 + 0.05));
            Utils::draw_text(*arguments.context, L"  Band " + std::to_wstring(band + 1) + L" of the sheet",
                             to_rect(rect), *font, {255, 255, 255}, ROW_TEXT);
        }
    }
};

ListBox* build_list_box(Form& form)
{
    auto* list = new ListBox(&form, ListBox::Style::STYLE_PLAIN, false);
    list->set_bounds({16, 16, 236, 236});
    list->model().set_line_height(20);
    list->model().set_separator_height(false, 9);
    list->model().set_separator_height(true, 9);
    const wchar_t* names[] = {L"Soft Glow", L"Gaussian Blur", L"Unsharp Mask", L"Emboss",
                              L"Posterise", L"Film Grain",    L"Vignette",     L"Halftone",
                              L"Oil Paint", L"Kaleidoscope",  L"Tile Maker"};
    for (int i = 0; i < 11; ++i)
        list->model().add_item(names[i], nullptr, i == 2 || i == 5, false);
    list->set_selected_index(1);
    list->set_visible(true);
    return list;
}

ListView* build_grid(Form& form, Owners& owners)
{
    auto* grid = new ListView(&form);
    grid->set_bounds({16, 252, 236, 500});
    grid->model().set_item_width(68);
    grid->model().set_item_height(70);
    for (int i = 0; i < 14; ++i)
        grid->model().add_item(nullptr, std::to_wstring(i));
    grid->model().set_selected_index(4);
    grid->m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(&owners, &Owners::on_draw_cell));
    grid->set_visible(true);
    return grid;
}

TreeView* build_tree(Form& form, Owners& owners)
{
    auto* tree = new TreeView(&form, TreeModel::STYLE_FIXED);
    tree->set_bounds({252, 16, 472, 236});
    tree->model().set_line_height(22);
    tree->m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(&owners, &Owners::on_draw_row));
    TreeModel& model = tree->model();
    TreeModel::Item* library = model.add_item_with_data(L"Filter library", nullptr, true, nullptr, false, false);
    TreeModel::Item* blurs = model.add_item_with_data(L"Blurs", library, true, nullptr, false, false);
    model.add_item_with_data(L"Gaussian Blur", blurs, false, nullptr, false, false);
    TreeModel::Item* motion = model.add_item_with_data(L"Motion Blur", blurs, false, nullptr, false, false);
    model.add_item_with_data(L"Radial Blur", blurs, false, nullptr, false, false);
    TreeModel::Item* textures = model.add_item_with_data(L"Textures", library, false, nullptr, false, false);
    model.add_item_with_data(L"Brick Wall", textures, false, nullptr, false, false);
    model.add_item_with_data(L"Marble", textures, false, nullptr, false, false);
    TreeModel::Item* gradients = model.add_item_with_data(L"Gradients", library, false, nullptr, false, false);
    model.add_item_with_data(L"Free Gradient", gradients, false, nullptr, false, false);
    TreeModel::Item* mine = model.add_item_with_data(L"My filters", nullptr, true, nullptr, false, false);
    model.add_item_with_data(L"Soft Glow", mine, false, nullptr, false, false);
    model.collapse(textures);
    model.collapse(gradients);
    model.set_selected_item(motion);
    tree->set_visible(true);
    return tree;
}

ScrollBox* build_scroll_box(Form& form, Owners& owners)
{
    auto* box = new ScrollBox(&form, true, true);
    box->set_bounds({252, 252, 472, 500});
    // The panel is the box's document: as large as the sheet it holds.
    auto* panel = new Panel(box, PANEL_PLAIN);
    panel->set_bounds({0, 0, 360, 480});
    box->set_panel(panel);
    auto* sheet = new OwnerDrawControl(panel);
    sheet->set_bounds({0, 0, 360, 480});
    sheet->paint_event.set_handler(Zelk::Events::make_invoke_adapter(&owners, &Owners::on_paint_sheet));
    sheet->set_visible(true);
    box->update_layout();
    box->scroll_to({40, 60});
    box->set_visible(true);
    return box;
}

// The source image of the split view: a warm and a cool stripe every 16 pixels.
Zelk::Graphics::BitmapRGBA_U8 stripes(int width, int height)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 16) % 2 == 0)
                bitmap.get_row(y)[x] = {{230, 150, 60, 255}};
            else
                bitmap.get_row(y)[x] = {{60, 120, 200, 255}};
    return bitmap;
}

QWidget* widget_of(Control& control)
{
    return control.get_handle().get_view()->get_native_view();
}

// The screen grab's pixel at a control's device pixel.
QRgb pixel_at(const QImage& grab, Control& control, QPoint device)
{
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QPoint origin = widget_of(control)->mapToGlobal(QPoint(0, 0));
    return grab.pixel(std::lround(origin.x() * ratio) + device.x(), std::lround(origin.y() * ratio) + device.y());
}

int probe(const QImage& grab, Control& control, QPointF point, RGBColor expected, int tolerance, const char* what)
{
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRgb seen = pixel_at(grab, control, QPoint(std::lround(point.x() * ratio), std::lround(point.y() * ratio)));
    if (std::abs(qRed(seen) - expected.red) <= tolerance && std::abs(qGreen(seen) - expected.green) <= tolerance &&
        std::abs(qBlue(seen) - expected.blue) <= tolerance)
        return 0;
    std::fprintf(stderr, "%s: pixel (%g, %g) is %06x, expected %02x%02x%02x\n", what, point.x(), point.y(),
                 seen & 0xFFFFFF, expected.red, expected.green, expected.blue);
    return 1;
}

// The same probe at a device pixel of the control.
int probe_device(const QImage& grab, Control& control, QPoint device, RGBColor expected, int tolerance,
                 const char* what)
{
    const QRgb seen = pixel_at(grab, control, device);
    if (std::abs(qRed(seen) - expected.red) <= tolerance && std::abs(qGreen(seen) - expected.green) <= tolerance &&
        std::abs(qBlue(seen) - expected.blue) <= tolerance)
        return 0;
    std::fprintf(stderr, "%s: device pixel (%d, %d) is %06x, expected %02x%02x%02x\n", what, device.x(), device.y(),
                 seen & 0xFFFFFF, expected.red, expected.green, expected.blue);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);

    const ParvaneTest::TempFolder cursor_folder("parvane-gallery-cursors");
    const std::wstring cursors = ParvaneTest::write_preview_cursor_images(cursor_folder.path());
    Zelk::OS::Environment environment;
    PVNLib::CacheStorage storage{256 << 20, std::filesystem::temp_directory_path().wstring()};
    Owners owners;
    owners.font = FontInfo{}.create_font();
    int failures = 0;
    {
        Form form(&environment, FORM_RESIZABLE | FORM_CLOSABLE);
        Zelk::ReleaseGuard form_guard(form);
        form.set_text(L"Lists and previews — Parvane");
        form.set_client_rect({40, 40, 40 + 1080, 40 + 516});
        ListBox* list = build_list_box(form);
        ListView* grid = build_grid(form, owners);
        TreeView* tree = build_tree(form, owners);
        ScrollBox* box = build_scroll_box(form, owners);

        auto* rendered = new FilterPreview(&storage, &form, cursors);
        rendered->set_bounds({488, 16, 808, 500});
        rendered->set_margin(12);
        rendered->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
        rendered->set_zoom_label_visible(true);
        rendered->set_zoom_label(L"200%");
        rendered->set_visible(true);

        auto* loading = new FilterPreview(&storage, &form, cursors);
        loading->set_bounds({824, 16, 1064, 500});
        loading->set_preview_mode(FilterPreview::PREVIEW_LOADING);
        loading->set_loading_animation(true);
        loading->set_visible(true);

        form.show(SHOW_NORMAL);
        list->set_focus();

        // The real render: FreeGradientLinear at 128 x 128 through the rendering manager, then
        // the striped source beside it in the split view, each image pixel a square of two points.
        const int side = 128;
        {
            ParvaneTest::PreviewRender render(
                environment, storage, *rendered, PARVANE_RESOURCES_DIR,
                std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/gradients/FreeGradientLinear.pvxml", side, side, 4);
            if (!render.run())
            {
                std::fprintf(stderr, "the example filter did not render\n");
                ++failures;
            }
        }
        rendered->set_channels(rendered->get_channel_mask(), rendered->get_active_channel(), L"Colour");
        rendered->set_channel_label_visible(true);
        rendered->show_image_block({0, 0, side, side}, stripes(side, side));
        const int s = rendered->get_scale_factor();
        const int zoom = 2 * s;
        rendered->set_zoom(zoom);
        rendered->set_view_mode(FilterPreview::VIEW_SPLIT);
        rendered->scroll_to_start(true);

        // Let the window manager map the window and the loading dots move a step.
        ParvaneTest::run_environment(environment, 1.5, true);
        const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (argc > 1)
        {
            // The window with its frame, in device pixels.
            const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
            const QRect frame = widget_of(*list)->window()->frameGeometry();
            grab.copy(QRect(QPoint(std::lround(frame.left() * ratio), std::lround(frame.top() * ratio)),
                            QSize(std::lround(frame.width() * ratio), std::lround(frame.height() * ratio))))
                .save(QString::fromLocal8Bit(argv[1]));
        }

        // The list box: the focused selection on the second row, a separator line under the third.
        failures += probe(grab, *list, {200, 30}, Utils::get_system_color(4), 2, "list box selection");
        failures += probe(grab, *list, {120, 64}, Utils::get_system_color(0), 2, "list box row");
        failures += probe(grab, *list, {120, 62}, Utils::blend_system_colors(1, 1000, 10), 2, "list box separator");
        // The grid: the first swatch, and the frame of the selected fifth cell (second row of three).
        failures += probe(grab, *grid, {34, 20}, hue(0.0), 2, "list view swatch");
        failures += probe(grab, *grid, {70, 72}, Utils::get_system_color(4), 2, "list view selected cell");
        // The tree: Motion Blur (fourth row) selected; Textures collapsed (sixth row) above Gradients.
        failures += probe(grab, *tree, {200, 3 * 22 + 11}, Utils::get_system_color(4), 2, "tree selection");
        failures += probe(grab, *tree, {200, 5 * 22 + 11}, Utils::get_system_color(0), 2, "tree row");
        // The scroll box, scrolled by (40, 60): the sheet's second band at its top.
        failures += probe(grab, *box, {150, 5}, hue(0.15), 2, "scroll box sheet");
        if (!box->is_vertical_scrolling() || !box->is_horizontal_scrolling())
        {
            std::fprintf(stderr, "the scroll box does not scroll both ways\n");
            ++failures;
        }
        // The split view: the render right of the divider (the reference pixels), the stripes left.
        const Zelk::Graphics::BitmapRGBA_U8 reference = ParvaneTest::read_png_picture(
            std::wstring(PARVANE_TEST_DATA_DIR_W) + L"/references/gradients/gradients_FreeGradientLinear.png");
        const Zelk::Graphics::IntPoint offset = rendered->get_image_offset();
        const int divider = rendered->get_divider_x();
        const int image_left = 12 * s + offset.x;
        const int image_top = 12 * s + offset.y;
        const auto at = [&](int x, int y) {
            return QPoint(image_left + x * zoom + zoom / 2, image_top + y * zoom + zoom / 2);
        };
        for (const int y : {5, 64, 120})
        {
            const int x = side - 10;
            const auto* expected = reinterpret_cast<const std::uint8_t*>(reference.get_row(y) + x);
            if (at(x, y).x() <= divider + 2)
            {
                std::fprintf(stderr, "the divider (%d) is right of the probe\n", divider);
                ++failures;
            }
            failures +=
                probe_device(grab, *rendered, at(x, y), {expected[0], expected[1], expected[2]}, 1, "rendered result");
        }
        failures += probe_device(grab, *rendered, at(4, 100), {230, 150, 60}, 1, "source stripe");
        failures += probe_device(grab, *rendered, at(20, 100), {60, 120, 200}, 1, "source stripe");
        // The loading screen: the preview's background around the words and dots.
        failures += probe(grab, *loading, {20, 20}, Utils::get_system_color(2000), 2, "loading screen");
        form.show(SHOW_HIDE);
    }
    storage.release();
    free_font(owners.font);
    return failures == 0 ? 0 : 1;
}
