// Opens a form with every native control of the window layer, a menu bar and a context menu on a
// real X server.
//
// Without --session (run under xvfb-run): runs a modal dialog over the form; while the dialog and
// the context menu are up it grabs the screen, probes pixels and saves the grab when a path is
// given. Exit code 0 when the probes pass.
//
// With --session (driven by a session test): runs the form until File > Quit, and tells on
// standard output what the session checks: "control <name> x y width height" (what the control
// draws, in the coordinates of the window's client area) once the form is on screen, "menu
// opened: <title> x y width height" (screen coordinates) for each menu of the bar that opens,
// "opened: <path>" or "open cancelled" for File > Open, and "text <name>: <text>" at the end.
#include "Controls/ChildControl.h"
#include "Controls/FileDialogs.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/Widgets/DisclosureTriangle.h"
#include "Controls/Widgets/LabelledRow.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"
#include "Zelk_UI_Qt/NSScroller_Wrapper.h"
#include "Zelk_UI_Qt/NSSegmentedControl_Wrapper.h"
#include "Zelk_UI_Qt/NSTabView_Wrapper.h"
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"
#include "Zelk_UI_Qt/NSTextView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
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
#include <functional>
#include <string>

using namespace Controls;

namespace
{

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

// A labelled row: the caption's text on the baseline of the field's text, the field on the
// column's edge.
NativeChild* row(Control* parent, const RowColumns& columns, double top, double height, const std::wstring& caption,
                 Zelk::NSView_Wrapper* field_view, const std::wstring& text = {})
{
    auto* caption_label = new NativeChild(parent, new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0}), {}, caption);
    auto* field = new NativeChild(parent, field_view, {}, text);
    place_labelled_row(*caption_label, *field, columns, top, height);
    return field;
}

// A label on its own.
NativeChild* label(Control* parent, const ControlRect& bounds, const std::wstring& text)
{
    return new NativeChild(parent, new Zelk::NSTextField_Wrapper(false, {0, 0, 0, 0}), bounds, text);
}

NativeChild* button(Control* parent, Zelk::NSView_Wrapper* view, const ControlRect& bounds, const std::wstring& text,
                    std::int32_t state = 0)
{
    auto* child = new NativeChild(parent, view, bounds, text);
    if (state != 0)
        child->view().set_state(state);
    return child;
}

// A form's default button is a push button control; these native buttons are marked as the window's default
// directly, so the picture shows the default ring.
void mark_default(Form& form, NativeChild& button)
{
    form.get_handle().get_window()->set_default_button(&button.view());
}

// The colour preview: a swatch drawn by its owner.
struct Swatch
{
    void on_paint(const PaintEventArgs& arguments)
    {
        const ControlRect client = arguments.sender->get_client_rect();
        arguments.context->set_fill_color(0.15, 0.45, 0.80, 1.0);
        arguments.context->fill_rects({{0, 0, client.width(), client.height()}});
    }
};

// The menus of the bar; the items a session uses.
struct MenuBar
{
    std::vector<MenuItem*> menus;
    MenuItem* open = nullptr;
    MenuItem* quit = nullptr;
};

MenuBar build_menu_bar(Form& form)
{
    MenuBar bar;
    MainMenu& menu = form.get_main_menu();
    MenuItem* file = menu.add_item(L"File", 1);
    file->add_item(L"New", L"Ctrl+N", 101);
    bar.open = file->add_item(L"Open…", L"Ctrl+O", 102);
    file->add_item(L"Save", L"Ctrl+S", 103);
    file->add_separator();
    bar.quit = file->add_item(L"Quit", L"Ctrl+Q", 104);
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
    bar.menus = {file, edit, view, help};
    return bar;
}

// The controls a session or a probe looks at.
struct Built
{
    OwnerDrawControl* preview = nullptr;
    NativeChild* name_field = nullptr;
};

Built build_controls(Form& form, Swatch& swatch)
{
    Control* f = &form;
    Built built;
    // Left column: labels from 20 to 112, fields from 120 to 400.
    const RowColumns columns{20, 112, 120, 400};
    built.name_field =
        row(f, columns, 18, 24, L"Filter name:", new Zelk::NSTextField_Wrapper(true, {0, 0, 0, 0}), L"Soft glow");
    row(f, columns, 54, 24, L"Licence key:", new Zelk::NSSecureTextField_Wrapper({0, 0, 0, 0}), L"secret");
    auto* notes = row(f, columns, 90, 90, L"Notes:", new Zelk::NSTextView_Wrapper({0, 0, 0, 0}));
    notes->view().set_text(u"Blurs the highlights and blends them back over the picture.");

    button(f, Zelk::NSButton_Wrapper::create_check_box({0, 0, 0, 0}), {120, 194, 400, 214},
           L"Keep the original colours", 1);
    button(f, Zelk::NSButton_Wrapper::create_radio_button({0, 0, 0, 0}), {120, 222, 260, 242}, L"Fast preview", 1);
    button(f, Zelk::NSButton_Wrapper::create_radio_button({0, 0, 0, 0}), {260, 222, 400, 242}, L"Full quality");

    auto* triangle = new DisclosureTriangle(f);
    triangle->set_bounds({16, 256, 400, 276});
    triangle->set_text(L"Advanced options");
    triangle->set_visible(true);
    triangle->set_state(true);

    auto* blend = row(f, {20, 112, 120, 280}, 290, 24, L"Blend mode:", new Zelk::NSPopUpButton_Wrapper({0, 0, 0, 0}));
    for (const char16_t* title : {u"Normal", u"Screen", u"Overlay", u"Soft light"})
        blend->view().add_item(title);
    blend->view().select_item(1);

    auto* channels = row(f, columns, 326, 24, L"Channels:", Zelk::NSSegmentedControl_Wrapper::create({0, 0, 0, 0}));
    channels->view().set_segment_count(4);
    const char16_t* segments[] = {u"RGB", u"Red", u"Green", u"Blue"};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        channels->view().set_segment_label(segments[i], i);
        channels->view().set_segment_width(i, 68);
    }
    channels->view().set_selected_segment(0);

    auto* progress = row(f, columns, 366, 20, L"Rendering:", Zelk::NSProgressIndicator_Wrapper::create({0, 0, 0, 0}));
    progress->view().set_min_value(0);
    progress->view().set_max_value(100);
    progress->view().set_value(62);

    button(f, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {200, 410, 300, 434}, L"Reset");
    auto* render = button(f, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {310, 410, 400, 434}, L"Render");
    mark_default(form, *render);

    // Right column: a titled box with the output settings, the tabs, a preview and a scroller.
    auto* box = new NativeChild(f, new Zelk::NSBox_Wrapper({0, 0, 0, 0}), {430, 18, 720, 150}, L"Output");
    auto* format = row(box, {12, 80, 88, 270}, 32, 24, L"Format:", new Zelk::NSPopUpButton_Wrapper({0, 0, 0, 0}));
    for (const char16_t* title : {u"PNG image", u"JPEG image", u"TIFF image"})
        format->view().add_item(title);
    format->view().select_item(0);
    button(box, Zelk::NSButton_Wrapper::create_check_box({0, 0, 0, 0}), {12, 68, 270, 88}, L"Open when rendered", 1);
    button(box, Zelk::NSButton_Wrapper::create_check_box({0, 0, 0, 0}), {12, 94, 270, 114}, L"Embed colour profile");

    auto* tabs = new NativeChild(f, Zelk::NSTabView_Wrapper::create({0, 0, 0, 0}), {430, 164, 720, 300});
    for (const char16_t* title : {u"Preview", u"Histogram", u"Details"})
        tabs->view().add_tab(title);
    tabs->view().select_tab(0);
    built.preview = new OwnerDrawControl(tabs);
    built.preview->set_bounds({16, 40, 180, 120});
    built.preview->paint_event.set_handler(Zelk::Events::make_invoke_adapter(&swatch, &Swatch::on_paint));
    built.preview->set_visible(true);

    auto* scroller =
        new NativeChild(f, new Zelk::NSScroller_Wrapper(true, false, false, {0, 0, 0, 0}), {430, 314, 720, 400});
    scroller->view().set_document_size(270, 600);
    scroller->view().scroll_to(0, 120);
    return built;
}

// The modal dialog's buttons and question.
void build_dialog(Form& dialog)
{
    label(&dialog, {20, 20, 340, 42}, L"Render the filter for all 3 selected images?");
    label(&dialog, {20, 46, 340, 68}, L"This may take a few minutes.");
    button(&dialog, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {150, 92, 240, 116}, L"Cancel");
    auto* ok =
        button(&dialog, Zelk::NSButton_Wrapper::create_push_button({0, 0, 0, 0}), {250, 92, 340, 116}, L"Render");
    mark_default(dialog, *ok);
}

// Colour of the screen pixel at the widget's point, within a tolerance of 2 per channel.
int probe(const QImage& grab, QWidget* widget, QPoint point, QRgb expected, const char* what)
{
    const QPoint at = widget->mapToGlobal(point);
    const QRgb seen = grab.pixel(at);
    const bool near = std::abs(qRed(seen) - qRed(expected)) <= 2 && std::abs(qGreen(seen) - qGreen(expected)) <= 2 &&
                      std::abs(qBlue(seen) - qBlue(expected)) <= 2;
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

// The lowest row of the area with a dark pixel (the baseline of text without descenders).
int lowest_dark_row(const QImage& grab, const QRect& area)
{
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(grab.pixel(x, y)) < 100)
                return y;
    return -1;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// What a session's items do and what the program tells it.
struct SessionActions
{
    Form* form;
    NativeChild* name_field;

    void on_open(const ControlNotificationEventArgs&)
    {
        OpenDialog dialog(form);
        Zelk::ReleaseGuard guard(dialog);
        dialog.set_filter(L"Filters|.pvf");
        if (dialog.run())
            say("opened: " + Zelk::Strings::to_utf8(dialog.get_paths().front()));
        else
            say("open cancelled");
    }
    void on_quit(const ControlNotificationEventArgs&) { form->set_modal_result(1); }
    // A menu item's key comes to the window as its key: the window's own key runs File > Open.
    void on_key_down(const KeyboardEventArgs& arguments)
    {
        KeyboardEvent& key = arguments.event;
        if (key.key == 'O' && (key.is_control_down() || key.is_command_down()) && !key.is_shift_down() && open)
        {
            open->click();
            key.set_handled();
        }
    }
    MenuItem* open = nullptr;
    void on_menu(MenuPopupEventArgs& arguments)
    {
        QMenu* menu = arguments.sender->get_handle()->get_native_menu();
        // A menu-bar entry's caption is its submenu's title.
        const Menu* sender = arguments.sender;
        const bool bar_entry = sender->get_parent() != nullptr && sender->get_parent()->get_parent() == nullptr;
        const std::string title = Zelk::Strings::to_utf8(
            bar_entry ? Zelk::Strings::from_utf16(sender->get_handle()->get_title()) : sender->get_caption());
        // Told once the menu is on screen, where it is.
        QTimer::singleShot(150, menu, [menu, title] {
            if (!menu->isVisible())
                return;
            const QRect area = menu->geometry();
            say("menu opened: " + title + " " + std::to_string(area.x()) + " " + std::to_string(area.y()) + " " +
                std::to_string(area.width()) + " " + std::to_string(area.height()));
        });
    }
    void on_shown(const ShowEventArgs&)
    {
        QWidget* field = widget_of(*name_field);
        const QPoint at = field->mapTo(field->window(), QPoint(0, 0));
        say("control name-field " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
            std::to_string(field->width()) + " " + std::to_string(field->height()));
    }
};

int run_session(Zelk::OS::Environment& environment)
{
    Swatch swatch;
    Form form(&environment, FORM_RESIZABLE | FORM_CLOSABLE);
    Zelk::ReleaseGuard form_guard(form);
    form.set_text(L"Soft Glow — Parvane");
    const MenuBar bar = build_menu_bar(form);
    form.set_client_rect({40, 40, 780, 520});
    const Built built = build_controls(form, swatch);

    SessionActions actions{&form, built.name_field};
    actions.open = bar.open;
    // Quit stands in for the application menu's: its key chooses it.
    bar.quit->set_key_chooses_item();
    form.m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(&actions, &SessionActions::on_key_down));
    bar.open->click_event.set_handler(Zelk::Events::make_invoke_adapter(&actions, &SessionActions::on_open));
    bar.quit->click_event.set_handler(Zelk::Events::make_invoke_adapter(&actions, &SessionActions::on_quit));
    for (MenuItem* menu : bar.menus)
        menu->popup_event.set_handler(Zelk::Events::make_invoke_adapter(&actions, &SessionActions::on_menu));
    form.m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(&actions, &SessionActions::on_shown));
    form.show_modal(SHOW_NORMAL);
    say("text name-field: " + Zelk::Strings::to_utf8(Zelk::Strings::from_utf16(built.name_field->view().get_text())));
    form.m_after_show_event.delete_handler();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);

    Zelk::OS::Environment environment;
    if (argc > 1 && std::string(argv[1]) == "--session")
        return run_session(environment);

    Swatch swatch;
    int failures = 0;
    {
        Form form(&environment, FORM_RESIZABLE | FORM_CLOSABLE);
        Zelk::ReleaseGuard form_guard(form);
        form.set_text(L"Soft Glow — Parvane");
        build_menu_bar(form);
        form.set_client_rect({40, 40, 780, 520});
        const Built built = build_controls(form, swatch);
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
                failures += probe(grab, widget_of(*built.preview), {40, 40}, qRgb(38, 115, 204), "owner-drawn preview");
                // The name label's text stands on the row of the name field's text.
                const QPoint origin = content->mapToGlobal(QPoint(0, 0));
                const int label_line = lowest_dark_row(grab, QRect(origin + QPoint(20, 10), QSize(90, 40)));
                const int field_line = lowest_dark_row(grab, QRect(origin + QPoint(126, 22), QSize(20, 16)));
                if (label_line < 0 || label_line != field_line)
                {
                    std::fprintf(stderr, "the name label's text ends on row %d, the field's on row %d\n", label_line,
                                 field_line);
                    ++failures;
                }
                if (!native->isVisible() || !dialog.is_visible())
                {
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
