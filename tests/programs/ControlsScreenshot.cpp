// Opens a form with every native control of the window layer, a menu bar and a context menu, and
// runs a modal dialog over it on a real X server (run under xvfb-run). While the dialog and the
// context menu are up it grabs the screen, probes pixels and saves the grab when a path is given.
// Exit code 0 when the probes pass.
#include "Controls/ChildControl.h"
#include "Controls/DisclosureTriangle.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/OwnerDrawControl.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"
#include "Zelk_UI_Qt/NSScroller_Wrapper.h"
#include "Zelk_UI_Qt/NSSegmentedControl_Wrapper.h"
#include "Zelk_UI_Qt/NSTabView_Wrapper.h"
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"
#include "Zelk_UI_Qt/NSTextView_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Controls;

namespace {

// A child control over a native view built by the caller.
class NativeChild : public ChildControl
{
public:
    NativeChild(Control* parent, Zelk::NSView_Wrapper* view, const ControlRect& bounds, const std::wstring& text = {})
        : ChildControl(parent)
    {
        construct_or_release([&] {
            attach_handle(NativeHandle::of_view(view));
            set_bounds(bounds);
            if (!text.empty())
                set_text(text);
            set_visible(true);
        });
    }
    ~NativeChild() override { prepare_destruction(); }

    Zelk::NSView_Wrapper& view() { return *get_handle().get_view(); }
};

// A label in a row: its text sits on the baseline of the field beside it.
NativeChild* label(Control* parent, const ControlRect& row, const std::wstring& text)
{
    return new NativeChild(parent, new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0}),
                           {row.left, row.top + 4, row.right, row.bottom + 4}, text);
}

NativeChild* button(Control* parent, Zelk::NSView_Wrapper* view, const ControlRect& bounds, const std::wstring& text,
                    std::int32_t state = 0)
{
    auto* child = new NativeChild(parent, view, bounds, text);
    if (state != 0)
        child->view().set_state(state);
    return child;
}

// The colour preview: a swatch drawn by its owner.
struct Swatch
{
    void on_paint(PaintEventArgs& arguments)
    {
        const ControlRect client = arguments.sender->get_client_rect();
        arguments.context->set_fill_color(0.15, 0.45, 0.80, 1.0);
        arguments.context->fill_rects({{0, 0, client.width(), client.height()}});
    }
};

void build_menu_bar(Form& form)
{
    MainMenu& menu = form.get_main_menu();
    MenuItem* file = menu.add_item(L"File", 1);
    file->add_item(L"New", L"Ctrl+N", 101);
    file->add_item(L"Open…", L"Ctrl+O", 102);
    file->add_item(L"Save", L"Ctrl+S", 103);
    file->add_separator();
    file->add_item(L"Quit", L"Ctrl+Q", 104);
    MenuItem* edit = menu.add_item(L"Edit", 2);
    edit->add_item(L"Undo", L"Ctrl+Z", 201);
    edit->add_separator();
    edit->add_item(L"Cut", L"Ctrl+X", 202);
    edit->add_item(L"Copy", L"Ctrl+C", 203);
    edit->add_item(L"Paste", L"Ctrl+V", 204);
    MenuItem* view = menu.add_item(L"View", 3);
    view->add_item(L"Zoom In", L"Ctrl+Plus", 301);
    view->add_item(L"Zoom Out", L"Ctrl+Minus", 302);
    view->add_item(L"Show Grid", 303)->set_checked(true);
    MenuItem* help = menu.add_item(L"Help", 4);
    help->add_item(L"About Parvane", 401);
}

OwnerDrawControl* build_controls(Form& form, Swatch& swatch)
{
    Control* f = &form;
    // Left column: the filter's name, key and notes.
    label(f, {20, 20, 110, 42}, L"Filter name:");
    new NativeChild(f, new Zelk::NSTextField_Wrapper(true, {0, 0, 0, 0}), {120, 18, 400, 42}, L"Soft glow");
    label(f, {20, 56, 110, 78}, L"Licence key:");
    new NativeChild(f, new Zelk::NSSecureTextField_Wrapper({0, 0, 0, 0}), {120, 54, 400, 78}, L"secret");
    label(f, {20, 92, 110, 114}, L"Notes:");
    auto* notes = new NativeChild(f, new Zelk::NSTextView_Wrapper({0, 0, 0, 0}), {120, 90, 400, 180});
    notes->view().set_text(u"Blurs the highlights and blends them back over the picture.");

    button(f, Zelk::NSButton_Wrapper::create_check_box({0, 0, 0, 0}), {120, 194, 400, 214}, L"Keep the original colours", 1);
    button(f, Zelk::NSButton_Wrapper::create_radio_button({0, 0, 0, 0}), {120, 222, 260, 242}, L"Fast preview", 1);
    button(f, Zelk::NSButton_Wrapper::create_radio_button({0, 0, 0, 0}), {260, 222, 400, 242}, L"Full quality");

    auto* triangle = new DisclosureTriangle(f);
    triangle->set_bounds({16, 256, 400, 276});
    triangle->set_text(L"Advanced options");
    triangle->set_visible(true);
    triangle->set_state(true);

    label(f, {20, 292, 110, 314}, L"Blend mode:");
    auto* blend = new NativeChild(f, new Zelk::NSPopUpButton_Wrapper({0, 0, 0, 0}), {120, 290, 280, 314});
    for (const char16_t* title : {u"Normal", u"Screen", u"Overlay", u"Soft light"})
        blend->view().add_item(title);
    blend->view().select_item(1);

    label(f, {20, 328, 110, 350}, L"Channels:");
    auto* channels = new NativeChild(f, Zelk::NSSegmentedControl_Wrapper::create({0, 0, 0, 0}), {120, 326, 400, 350});
    channels->view().set_segment_count(4);
    const char16_t* segments[] = {u"RGB", u"Red", u"Green", u"Blue"};
    for (std::int32_t i = 0; i < 4; ++i) {
        channels->view().set_segment_label(segments[i], i);
        channels->view().set_segment_width(i, 68);
    }
    channels->view().set_selected_segment(0);

    label(f, {20, 366, 110, 388}, L"Rendering:");
    auto* progress = new NativeChild(f, Zelk::NSProgressIndicator_Wrapper::create({0, 0, 0, 0}), {120, 368, 400, 386});
    progress->view().set_min_value(0);
    progress->view().set_max_value(100);
    progress->view().set_value(62);

    button(f, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {200, 410, 300, 434}, L"Reset");
    auto* render = button(f, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {310, 410, 400, 434}, L"Render");
    form.set_default_button(render);

    // Right column: a titled box with the output settings, the tabs, a preview and a scroller.
    auto* box = new NativeChild(f, new Zelk::NSBox_Wrapper({0, 0, 0, 0}), {430, 18, 720, 150}, L"Output");
    label(box, {12, 34, 100, 56}, L"Format:");
    auto* format = new NativeChild(box, new Zelk::NSPopUpButton_Wrapper({0, 0, 0, 0}), {100, 32, 270, 56});
    for (const char16_t* title : {u"PNG image", u"JPEG image", u"TIFF image"})
        format->view().add_item(title);
    format->view().select_item(0);
    button(box, Zelk::NSButton_Wrapper::create_check_box({0, 0, 0, 0}), {12, 68, 270, 88}, L"Open when rendered", 1);
    button(box, Zelk::NSButton_Wrapper::create_check_box({0, 0, 0, 0}), {12, 94, 270, 114}, L"Embed colour profile");

    auto* tabs = new NativeChild(f, Zelk::NSTabView_Wrapper::create({0, 0, 0, 0}), {430, 164, 720, 300});
    for (const char16_t* title : {u"Preview", u"Histogram", u"Details"})
        tabs->view().add_tab(title);
    tabs->view().select_tab(0);
    auto* preview = new OwnerDrawControl(tabs);
    preview->set_bounds({16, 40, 180, 120});
    preview->paint_event.set_handler(Zelk::Events::make_invoke_adapter(&swatch, &Swatch::on_paint));
    preview->set_visible(true);

    auto* scroller = new NativeChild(f, new Zelk::NSScroller_Wrapper(true, false, false, {0, 0, 0, 0}), {430, 314, 720, 400});
    scroller->view().set_document_size(270, 600);
    scroller->view().scroll_to(0, 120);
    return preview;
}

// The modal dialog's buttons and question.
void build_dialog(Form& dialog)
{
    label(&dialog, {20, 20, 340, 42}, L"Render the filter for all 3 selected images?");
    label(&dialog, {20, 46, 340, 68}, L"This may take a few minutes.");
    button(&dialog, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {150, 92, 240, 116}, L"Cancel");
    auto* ok = button(&dialog, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {250, 92, 340, 116}, L"Render");
    dialog.set_default_button(ok);
}

// Colour of the screen pixel at the widget's point, within a tolerance of 2 per channel.
int probe(const QImage& grab, QWidget* widget, QPoint point, QRgb expected, const char* what)
{
    const QPoint at = widget->mapToGlobal(point);
    const QRgb seen = grab.pixel(at);
    const bool near = std::abs(qRed(seen) - qRed(expected)) <= 2 && std::abs(qGreen(seen) - qGreen(expected)) <= 2
                      && std::abs(qBlue(seen) - qBlue(expected)) <= 2;
    if (near)
        return 0;
    std::fprintf(stderr, "%s: pixel (%d, %d) is %06x, expected %06x\n", what, at.x(), at.y(), seen & 0xFFFFFF,
                 expected & 0xFFFFFF);
    return 1;
}

QWidget* widget_of(Control& control)
{
    return control.get_handle().get_view()->get_native_view();
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);

    Zelk::OS::Environment environment;
    Swatch swatch;
    int failures = 0;
    {
        Form form(&environment, FORM_RESIZABLE | FORM_CLOSABLE);
        Zelk::ReleaseGuard form_guard(form);
        form.set_text(L"Soft Glow — Parvane");
        build_menu_bar(form);
        form.set_client_rect({40, 40, 780, 520});
        OwnerDrawControl* preview = build_controls(form, swatch);
        QWidget* content = widget_of(*form.get_children().front())->parentWidget();
        form.show(SHOW_NORMAL);

        Form dialog(&environment, FORM_CLOSABLE, &form);
        Zelk::ReleaseGuard dialog_guard(dialog);
        dialog.set_text(L"Render");
        build_dialog(dialog);
        dialog.set_client_rect({440, 470, 820, 606});

        PopupMenu context;
        Zelk::ReleaseGuard context_guard(context);
        context.add_item(L"Cut", 1);
        context.add_item(L"Copy", 2);
        context.add_item(L"Paste", 3);
        context.add_separator();
        MenuItem* insert = context.add_item(L"Insert", 4);
        insert->add_item(L"Date", 5);
        insert->add_item(L"File name", 6);
        context.add_item(L"Select All", 7);

        QTimer::singleShot(1200, [&] {
            QMenu* native = context.get_handle()->get_native_menu();
            QTimer::singleShot(800, native, [&, native] {
                const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                if (argc > 1)
                    grab.save(QString::fromLocal8Bit(argv[1]));
                failures += probe(grab, content, {10, 445}, qRgb(0xEC, 0xEC, 0xEC), "form background");
                failures += probe(grab, widget_of(*preview), {40, 40}, qRgb(38, 115, 204), "owner-drawn preview");
                if (!native->isVisible() || !dialog.is_visible()) {
                    std::fprintf(stderr, "the context menu and the dialog are not both shown\n");
                    ++failures;
                }
                native->close();
            });
            context.popup(330, 160);
            dialog.set_modal_result(1);
        });
        if (dialog.show_modal(SHOW_NORMAL) != 1)
            ++failures;
        form.show(SHOW_HIDE);
    }
    return failures == 0 ? 0 : 1;
}
