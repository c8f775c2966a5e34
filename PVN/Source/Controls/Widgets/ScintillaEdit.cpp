/*
 * Wraps the QScintilla component as an editor control for Lua scripts and drives it through
 * numbered Scintilla messages. Construction attaches the view, configures lexer, keywords and
 * styles, and only then lets change signals reach the control; release and dispose cut that link
 * first. Most keys are offered to the window's key handling before the component, and on_key_down
 * marks which are handled and which stay with the editor. An edit raises change_event at once and
 * sets m_is_changing; commit_input raises the event once more on loss of focus or a commit key.
 * The component holds UTF-8, so its positions are byte offsets.
 */
#include "Controls/Widgets/ScintillaEdit.h"

#include "Controls/Widgets/TextPasteboard.h"
#include "Controls/Widgets/ViewAttachment.h"
#include "Zelk_Core/Strings.h"

#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <Qsci/qsciscintillabase.h>
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <cmath>
#include <string>
#include <vector>

namespace Controls
{

namespace
{

// Scintilla's public messages and values that the editor sends.
enum : std::uint32_t
{
    // The numbers belong to Scintilla's interface and go unchanged into SendScintilla, so a
    // mistyped value still compiles and sends some other message.
    SCI_SETTEXT = 2181,
    SCI_GETTEXT = 2182,
    SCI_GETLENGTH = 2006,
    SCI_GETCURRENTPOS = 2008,
    SCI_REDO = 2011,
    SCI_SELECTALL = 2013,
    SCI_CANREDO = 2016,
    SCI_SETTABWIDTH = 2036,
    SCI_SETCODEPAGE = 2037,
    SCI_STYLECLEARALL = 2050,
    SCI_STYLESETFORE = 2051,
    SCI_STYLESETBACK = 2052,
    SCI_STYLESETBOLD = 2053,
    SCI_STYLESETITALIC = 2054,
    SCI_STYLESETSIZE = 2055,
    SCI_STYLESETFONT = 2056,
    SCI_SETSELBACK = 2068,
    SCI_BEGINUNDOACTION = 2078,
    SCI_ENDUNDOACTION = 2079,
    SCI_SETSTYLEBITS = 2090,
    SCI_GETCOLUMN = 2129,
    SCI_GETLINEENDPOSITION = 2136,
    SCI_GETSELECTIONSTART = 2143,
    SCI_GETSELECTIONEND = 2145,
    SCI_GETLINECOUNT = 2154,
    SCI_SETSEL = 2160,
    SCI_LINEFROMPOSITION = 2166,
    SCI_POSITIONFROMLINE = 2167,
    SCI_SETREADONLY = 2171,
    SCI_CANPASTE = 2173,
    SCI_CANUNDO = 2174,
    SCI_EMPTYUNDOBUFFER = 2175,
    SCI_UNDO = 2176,
    SCI_CUT = 2177,
    SCI_COPY = 2178,
    SCI_PASTE = 2179,
    SCI_CLEAR = 2180,
    SCI_SETMARGINWIDTHN = 2242,
    SCI_SETSCROLLWIDTH = 2274,
    SCI_ZOOMIN = 2333,
    SCI_ZOOMOUT = 2334,
    SCI_SETZOOM = 2373,
    SCI_SETSCROLLWIDTHTRACKING = 2516,
    SCI_STYLEGETSIZE = 2485,
    SCI_STYLEGETFONT = 2486,
    SCI_CLEARSELECTIONS = 2571,
    SCI_SETLEXER = 4001,
    SCI_SETKEYWORDS = 4005,
};

constexpr std::uint32_t STYLE_DEFAULT = 32;
constexpr std::uint32_t SCLEX_LUA = 15;
constexpr std::uint32_t UTF8_CODE_PAGE = 65001;

// The Lua lexer's styles.
enum : std::uint32_t
{
    // The word styles go with the keyword sets that configure sends: SCE_LUA_WORD shows set 0,
    // SCE_LUA_WORD2 set 1, and so on up to SCE_LUA_WORD5 for set 4.
    SCE_LUA_COMMENT = 1,
    SCE_LUA_COMMENTLINE = 2,
    SCE_LUA_COMMENTDOC = 3,
    SCE_LUA_NUMBER = 4,
    SCE_LUA_WORD = 5,
    SCE_LUA_STRING = 6,
    SCE_LUA_WORD2 = 13,
    SCE_LUA_WORD3 = 14,
    SCE_LUA_WORD4 = 15,
    SCE_LUA_WORD5 = 16,
};

// Keys of the framework's key records.
enum : std::int32_t
{
    // on_key_down tests KEY_UP to KEY_END as one numeric range; the two page keys lie just above
    // it and take a different branch there.
    KEY_RETURN = 0x0D,
    KEY_DELETE_BACKWARD = 0x7F,
    KEY_UP = 0xF700,
    KEY_DOWN = 0xF701,
    KEY_LEFT = 0xF702,
    KEY_RIGHT = 0xF703,
    KEY_INSERT = 0xF727,
    KEY_DELETE_FORWARD = 0xF728,
    KEY_HOME = 0xF729,
    KEY_END = 0xF72B,
    KEY_PAGE_UP = 0xF72C,
    KEY_PAGE_DOWN = 0xF72D,
};

// Keyword sets 0 to 3; set 1 spells Lua's rawequal correctly.
const char* const keyword_sets[] = {
    "and break do else elseif end false for function if in local nil not or repeat return then true until while",
    "_VERSION assert collectgarbage dofile error gcinfo loadfile loadstring print tonumber tostring type unpack _ALERT "
    "_ERRORMESSAGE _INPUT _PROMPT _OUTPUT _STDERR _STDIN _STDOUT call dostring foreach foreachi getn globals newtype "
    "rawget rawset require sort tinsert tremove _G getfenv getmetatable ipairs loadlib next pairs pcall rawequal "
    "rawget rawset require setfenv setmetatable xpcall string table math coroutine io os debug",
    "abs acos asin atan atan2 ceil cos deg exp floor format frexp gsub ldexp log log10 max min mod rad random "
    "randomseed sin sqrt strbyte strchar strfind strlen strlower strrep strsub strupper tan string.byte string.char "
    "string.dump string.find string.len string.lower string.rep string.sub string.upper string.format string.gfind "
    "string.gsub table.concat table.foreach table.foreachi table.sort table.insert table.remove math.abs math.acos "
    "math.asin math.atan math.atan2 math.ceil math.cos math.deg math.exp math.floor math.frexp math.ldexp math.log "
    "math.log10 math.max math.min math.mod math.pi math.pow math.rad math.random math.randomseed math.sin math.sqrt "
    "math.tan",
    "openfile closefile readfrom writeto appendto remove rename flush seek tmpfile tmpname read write clock date "
    "difftime execute exit getenv setlocale time coroutine.create coroutine.resume coroutine.status coroutine.wrap "
    "coroutine.yield io.close io.flush io.input io.lines io.open io.output io.read io.tmpfile io.type io.write "
    "io.stdin io.stdout io.stderr os.clock os.date os.difftime os.execute os.exit os.getenv os.remove os.rename "
    "os.setlocale os.time os.tmpname",
};

// Keyword set 4: the script components' interface, the two functions a script defines and the
// host functions it calls.
const char* const script_interface_names =
    "prepare get_sample get_sample_map get_sample_grayscale get_sample_curve get_checkbox_input get_intslider_input "
    "get_slider_input get_angle_input combine_aa_zones set_perlin_noise_seed set_perlin_noise_seamless "
    "set_perlin_noise_seamless_region get_perlin_noise set_noise_seed get_noise blend_normal blend_multiply "
    "blend_screen blend_overlay blend_difference blend_hard_light blend_vivid_light blend_linear_light "
    "blend_soft_light blend_darken blend_lighten blend_color_burn blend_linear_burn blend_color_dodge "
    "blend_linear_dodge blend_hue blend_saturation blend_luminosity blend_color";

// Scintilla's colour: red plus green times 256 plus blue times 65536.
std::intptr_t scintilla_color(RGBColor color)
{
    // For {220, 50, 0} this gives 220 + 50 * 256 = 13020.
    return static_cast<std::intptr_t>(color.red) + (static_cast<std::intptr_t>(color.green) << 8) +
           (static_cast<std::intptr_t>(color.blue) << 16);
}

// Scintilla takes the addresses of strings and buffers in its integer parameter. The memory behind
// the pointer has to stay alive until the send_message call returns.
std::intptr_t pointer_parameter(const void* pointer)
{
    return reinterpret_cast<std::intptr_t>(pointer);
}

// The component's view. Every key goes to the window's key handling first; a key that handling
// takes never reaches the component (whose own Control+Z would undo a second time). The standard
// copy, cut, paste and select-all keys are the component's own, as a text view's are: the view takes
// them before the window's menus, whose key equivalents reach the window's key handling as keys and
// would never reach the component. QScintilla reports a change of the text as its Qt signal
// QsciScintillaBase::SCEN_CHANGE rather than through a registered notification callback: the signal reaches the
// control while one is set.
class ZelkScintillaView : public QsciScintillaBase, public Zelk::ZelkViewLink
{
public:
    ZelkScintillaView()
    {
        setGeometry(0, 0, 0, 0);
        // With this as the context object the connection ends together with the view. The lambda
        // reads notify_target at each signal, so clearing that pointer is enough to silence it.
        QObject::connect(this, &QsciScintillaBase::SCEN_CHANGE, this, [this] {
            if (notify_target != nullptr)
                Zelk::QtPlatform::EventGuard::guard([this] { notify_target->on_component_changed(); });
        });
    }

    // Not owned. ScintillaEdit sets it once the component is configured and clears it in release
    // and dispose; while it is null, changes of the text go unreported.
    ScintillaEdit* notify_target = nullptr;

protected:
    static bool is_edit_key(const QKeyEvent& key)
    {
        // Qt is asked for the platform's standard bindings instead of comparing key codes, since
        // one command may have several key sequences.
        return key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut) || key.matches(QKeySequence::Paste) ||
               key.matches(QKeySequence::SelectAll);
    }

    bool event(QEvent* event) override
    {
        // Qt sends ShortcutOverride before it tries the shortcuts. Accepting it makes the same key
        // arrive as an ordinary key press, which keyPressEvent then hands to the component.
        if (event->type() == QEvent::ShortcutOverride && is_edit_key(static_cast<const QKeyEvent&>(*event)))
        {
            event->accept();
            return true;
        }
        return QsciScintillaBase::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // These keys skip send_key_event_to_event_window altogether.
        if (is_edit_key(*event))
        {
            QsciScintillaBase::keyPressEvent(event);
            // The component may leave the event ignored, and Qt would then offer the key to the
            // parent widget too.
            event->accept();
            return;
        }
        // Accepted up front, so that a key that is dropped or consumed below does not travel on to
        // the parent widget.
        event->accept();
        // Without the window layer's link the key is dropped.
        if (m_wrapper == nullptr)
            return;
        // Stays false unless the window's handling claims the key, so by default the component
        // gets it.
        bool consumed = false;
        const Zelk::PlatformEvent record = Zelk::QtPlatform::platform_key_event(*event, this);
        Zelk::QtPlatform::EventGuard::guard([&] { consumed = Zelk::send_key_event_to_event_window(record); });
        if (consumed)
            return;
        QsciScintillaBase::keyPressEvent(event);
    }
};

// The wrapper of the component's view: text beside the editor stands on the baseline of its first
// line, in the default style's font.
class ScintillaViewWrapper : public Zelk::NSView_Wrapper
{
public:
    explicit ScintillaViewWrapper(ZelkScintillaView* view) : NSView_Wrapper(view) {}

    double get_text_baseline() const override
    {
        // The wrapper stores a general native view; if it is not the Scintilla one, the base class
        // answers instead.
        const auto* view = dynamic_cast<const ZelkScintillaView*>(get_native_view());
        if (view == nullptr)
            return NSView_Wrapper::get_text_baseline();
        // Zero filled, so the family reads as an empty string if the component writes nothing.
        char family[128] = {};
        view->SendScintilla(SCI_STYLEGETFONT, static_cast<unsigned long>(STYLE_DEFAULT), static_cast<void*>(family));
        QFont font(QString::fromUtf8(family));
        font.setPointSizeF(
            static_cast<double>(view->SendScintilla(SCI_STYLEGETSIZE, static_cast<unsigned long>(STYLE_DEFAULT))));
        // The component puts the first line's ascent, in whole pixels, below the view's top.
        return std::round(QFontMetricsF(font).ascent());
    }
};

// Answers null when the control has no valid handle or its native view is of another type. Callers
// have to test the result, except right after attach_view in construct.
ZelkScintillaView* scintilla_view(const Control& control)
{
    if (!control.has_valid_handle())
        return nullptr;
    return dynamic_cast<ZelkScintillaView*>(control.get_handle().get_view()->get_native_view());
}

bool is_one_of(std::int32_t key, std::initializer_list<std::int32_t> keys)
{
    for (std::int32_t candidate : keys)
    {
        if (key == candidate)
            return true;
    }
    return false;
}

// Keys that stay with the editor (the pass-to-parent flag is cleared).
bool is_editor_key(std::int32_t key)
{
    // Modifiers are not looked at here, and the letters are listed in upper case only.
    return is_one_of(key, {'+',
                           '-',
                           '/',
                           'A',
                           'C',
                           'D',
                           'T',
                           'U',
                           'V',
                           'X',
                           'Y',
                           'Z',
                           '[',
                           '\\',
                           ']',
                           KEY_UP,
                           KEY_DOWN,
                           KEY_LEFT,
                           KEY_RIGHT,
                           KEY_INSERT,
                           KEY_DELETE_FORWARD,
                           KEY_HOME,
                           KEY_END,
                           KEY_PAGE_UP,
                           KEY_PAGE_DOWN,
                           KEY_DELETE_BACKWARD});
}

} // namespace

ScintillaEdit::ScintillaEdit(Control* parent) : ChildControl(parent)
{
    construct_or_release([&] { construct(); });
}

ScintillaEdit::~ScintillaEdit()
{
    prepare_destruction();
}

void ScintillaEdit::construct()
{
    // The view has to be attached before configure runs: without one, send_message does nothing
    // and answers 0, and every setting would be lost silently.
    attach_view(*this, new ScintillaViewWrapper(new ZelkScintillaView()));
    configure();
    // Set after configure, so that no signal from the setup reaches a control still under
    // construction.
    scintilla_view(*this)->notify_target = this;
    set_visible(true);
}

void ScintillaEdit::configure()
{
    // set_text, utf8_text and get_selected_text exchange UTF-8 bytes with the component and depend
    // on this code page.
    send_message(SCI_SETCODEPAGE, UTF8_CODE_PAGE);
    send_message(SCI_SETLEXER, SCLEX_LUA);
    send_message(SCI_SETTABWIDTH, 3);
    // A width of 0 hides margin 1.
    send_message(SCI_SETMARGINWIDTHN, 1, 0);
    // The scroll width starts at one pixel and, with tracking on, grows to the widest line shown.
    // The horizontal scroll range thus follows the text instead of a preset width.
    send_message(SCI_SETSCROLLWIDTH, 1);
    send_message(SCI_SETSCROLLWIDTHTRACKING, 1);
    send_message(SCI_SETSTYLEBITS, 7);
    // Counts up through the four lists and is 4 after the loop, which is the set that
    // script_interface_names goes to.
    std::uint32_t set = 0;
    for (const char* words : keyword_sets)
        send_message(SCI_SETKEYWORDS, set++, pointer_parameter(words));
    send_message(SCI_SETKEYWORDS, set, pointer_parameter(script_interface_names));

    const RGBColor background = Utils::get_system_color(0);
    set_style(STYLE_DEFAULT, Utils::get_system_color(Utils::COLOR_TEXT), background, false, false, 13, L"Courier New");
    set_selection_color(Utils::blend_system_colors(0, 4, 42));
    // Copies the default style to all other styles. It therefore has to follow the set_style call
    // for STYLE_DEFAULT and precede the lexer colours, which it would overwrite.
    send_message(SCI_STYLECLEARALL);
    struct LexerStyle
    {
        std::uint32_t style;
        RGBColor color;
    };
    const RGBColor purple{128, 0, 128};
    const RGBColor green{0, 128, 0};
    const RGBColor navy{0, 0, 128};
    const LexerStyle lexer_styles[] = {
        {SCE_LUA_NUMBER, {0, 0, 255}}, {SCE_LUA_STRING, purple},    {SCE_LUA_COMMENT, green},
        {SCE_LUA_COMMENTLINE, green},  {SCE_LUA_COMMENTDOC, green}, {SCE_LUA_WORD, navy},
        {SCE_LUA_WORD2, navy},         {SCE_LUA_WORD3, purple},     {SCE_LUA_WORD4, purple},
        {SCE_LUA_WORD5, {220, 50, 0}},
    };
    // With size 0 and an empty font name set_style sends neither, so the token styles keep the
    // size and font just copied from the default style.
    for (const LexerStyle& entry : lexer_styles)
        set_style(static_cast<std::int32_t>(entry.style), entry.color, background, false, false, 0, {});
    send_message(SCI_SETZOOM, 0);
}

void ScintillaEdit::delete_edit_handlers()
{
    // Shared by release and dispose: once the handlers are gone, nothing raised during the rest of
    // the teardown reaches a listener.
    change_event.delete_handler();
    focus_event.delete_handler();
    key_down_event.delete_handler();
    char_event.delete_handler();
}

void ScintillaEdit::release()
{
    // The link is cut before the base class runs, while the view can still be found through the
    // handle. A later change signal from the view then finds no control to call.
    if (ZelkScintillaView* view = scintilla_view(*this))
        view->notify_target = nullptr;
    delete_edit_handlers();
    ChildControl::release();
}

void ScintillaEdit::dispose()
{
    // Same order as in release: the link first, then the handlers, then the base class.
    if (ZelkScintillaView* view = scintilla_view(*this))
        view->notify_target = nullptr;
    delete_edit_handlers();
    ChildControl::dispose();
}

// Without a view the answer is 0, which the callers read as empty text, an empty selection and
// nothing to undo, redo or paste. They need no check of their own.
std::intptr_t ScintillaEdit::send_message(std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) const
{
    ZelkScintillaView* view = scintilla_view(*this);
    if (view == nullptr)
        return 0;
    return view->SendScintilla(message, static_cast<unsigned long>(wparam), static_cast<long>(lparam));
}

std::string ScintillaEdit::utf8_text() const
{
    const std::intptr_t length = send_message(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    // One byte more than the text, for the zero that ends it; the length passed to SCI_GETTEXT
    // counts that byte as well.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    send_message(SCI_GETTEXT, static_cast<std::uint32_t>(length + 1), pointer_parameter(buffer.data()));
    // Reads up to the first zero byte, so a zero inside the document cuts the result short.
    return std::string(buffer.data());
}

std::wstring ScintillaEdit::get_text() const
{
    const std::wstring text = Zelk::Strings::from_utf8(utf8_text());
    // Trimming affects only the answer; the document keeps its outer blanks.
    return m_trim_text ? Zelk::Strings::trim(text) : text;
}

void ScintillaEdit::set_text(const std::wstring& text)
{
    // Equal text is not sent again, which keeps the caret, the selection and the undo history as
    // they are.
    if (text == get_text())
        return;
    // Held in a named variable so that the bytes outlive the SCI_SETTEXT call, which gets only
    // their address.
    const std::string utf8 = Zelk::Strings::to_utf8(m_trim_text ? Zelk::Strings::trim(text) : text);
    send_message(SCI_SETTEXT, 0, pointer_parameter(utf8.c_str()));
}

bool ScintillaEdit::is_selection_empty() const
{
    return send_message(SCI_GETSELECTIONSTART) == send_message(SCI_GETSELECTIONEND);
}

std::wstring ScintillaEdit::get_selected_text() const
{
    // The selection limits are byte offsets into the UTF-8 text, so the cut is made before the
    // conversion and on the untrimmed text. In "é = 1" the "é" takes two bytes, so a selected "="
    // has start 3 and end 4.
    const std::intptr_t start = send_message(SCI_GETSELECTIONSTART);
    const std::intptr_t end = send_message(SCI_GETSELECTIONEND);
    const std::string text = utf8_text();
    // utf8_text may be shorter than the document if that contains a zero byte; substr would throw
    // for a start beyond its end.
    if (start < 0 || end <= start || static_cast<std::size_t>(start) >= text.size())
        return {};
    return Zelk::Strings::from_utf8(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

void ScintillaEdit::select_all(bool select)
{
    // Clearing leaves one empty selection at position 0, so deselecting also moves the caret to
    // the start of the document.
    send_message(select ? SCI_SELECTALL : SCI_CLEARSELECTIONS);
}

void ScintillaEdit::clear()
{
    // Deletes the selection, not the whole text.
    send_message(SCI_CLEAR);
}
void ScintillaEdit::cut()
{
    send_message(SCI_CUT);
}
void ScintillaEdit::copy()
{
    send_message(SCI_COPY);
}
void ScintillaEdit::paste()
{
    send_message(SCI_PASTE);
}
void ScintillaEdit::begin_undo_action()
{
    // Edits up to the matching end_undo_action form a single undo step, so each call needs its
    // counterpart.
    send_message(SCI_BEGINUNDOACTION);
}
void ScintillaEdit::end_undo_action()
{
    send_message(SCI_ENDUNDOACTION);
}
void ScintillaEdit::undo()
{
    send_message(SCI_UNDO);
}
void ScintillaEdit::redo()
{
    send_message(SCI_REDO);
}
bool ScintillaEdit::can_undo() const
{
    return send_message(SCI_CANUNDO) != 0;
}
bool ScintillaEdit::can_redo() const
{
    return send_message(SCI_CANREDO) != 0;
}
void ScintillaEdit::set_read_only(bool read_only)
{
    // Applies to changes made by code as well: while it is on, the component also refuses the text
    // that set_text sends.
    send_message(SCI_SETREADONLY, read_only ? 1 : 0);
}
void ScintillaEdit::empty_undo_buffer()
{
    // Drops the recorded steps, so can_undo and can_redo answer false until the next edit.
    send_message(SCI_EMPTYUNDOBUFFER);
}

void ScintillaEdit::set_selection_color(RGBColor color)
{
    // The 1 switches the custom background on; with 0 Scintilla would ignore the colour.
    send_message(SCI_SETSELBACK, 1, scintilla_color(color));
}

void ScintillaEdit::set_style(std::int32_t style, RGBColor text, RGBColor background, bool bold, bool italic,
                              std::int32_t size, const std::wstring& font_name)
{
    const auto number = static_cast<std::uint32_t>(style);
    send_message(SCI_STYLESETFORE, number, scintilla_color(text));
    send_message(SCI_STYLESETBACK, number, scintilla_color(background));
    if (size > 0)
        send_message(SCI_STYLESETSIZE, number, 13);
    // An empty name leaves the style's font alone, which configure relies on for the token styles.
    if (!font_name.empty())
    {
        const std::u16string face = Zelk::Strings::to_utf16(font_name);
        const char* family = Zelk::QtPlatform::font_family_for(face);
        send_message(SCI_STYLESETFONT, number, pointer_parameter(family));
    }
    send_message(SCI_STYLESETBOLD, number, bold ? 1 : 0);
    send_message(SCI_STYLESETITALIC, number, italic ? 1 : 0);
}

ScintillaEdit::CaretPosition ScintillaEdit::get_caret_position() const
{
    // Scintilla counts lines and columns from 0, the result from 1. The column takes tabs at their
    // width: behind one leading tab, with the tab width of 3 from configure, it is 3 + 1 = 4.
    const std::intptr_t position = send_message(SCI_GETCURRENTPOS);
    const std::intptr_t line = send_message(SCI_LINEFROMPOSITION, static_cast<std::uint32_t>(position));
    const std::intptr_t column = send_message(SCI_GETCOLUMN, static_cast<std::uint32_t>(position));
    return {static_cast<std::uint32_t>(line + 1), static_cast<std::uint32_t>(column + 1)};
}

void ScintillaEdit::go_to_line(std::int64_t line)
{
    const std::intptr_t count = send_message(SCI_GETLINECOUNT);
    std::intptr_t start;
    std::intptr_t end;
    if (line <= 0 || line > count)
    {
        start = end = send_message(SCI_GETLENGTH);
    }
    else
    {
        start = send_message(SCI_POSITIONFROMLINE, static_cast<std::uint32_t>(line - 1));
        // The line without its line end, whichever the line end is ("\n", "\r\n" or "\r"); the last line ends at
        // the end of the document.
        end = send_message(SCI_GETLINEENDPOSITION, static_cast<std::uint32_t>(line - 1));
    }
    set_focus();
    // The first position is the anchor and the second the caret, so the caret ends up at the end
    // of the line.
    send_message(SCI_SETSEL, static_cast<std::uint32_t>(start), end);
}

void ScintillaEdit::raise_change()
{
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void ScintillaEdit::commit_input()
{
    // Nothing is pending unless an edit came in since the last commit, so repeated calls raise no
    // further events.
    if (!m_is_changing)
        return;
    // Cleared before the event is raised: a handler that moves the focus away would otherwise
    // commit a second time through on_focus_changed.
    m_is_changing = false;
    raise_change();
}

void ScintillaEdit::on_component_changed()
{
    // Changes made while the control lacks the focus, such as set_text from code, raise nothing
    // and leave nothing to commit. While it has the focus, a change made by code counts like
    // typing.
    if (!is_focused())
        return;
    m_is_changing = true;
    raise_change();
}

void ScintillaEdit::on_command(CommandEvent& event)
{
    // Unlike on_component_changed, this path does not ask for the focus.
    if (event.event_id == Zelk::EC_EVENT_TEXT_CHANGED)
    {
        m_is_changing = true;
        raise_change();
    }
    ChildControl::on_command(event);
}

void ScintillaEdit::on_focus_changed(FocusEvent& event)
{
    FocusEventArgs arguments(this, event);
    focus_event.raise(arguments);
    ChildControl::on_focus_changed(event);
    // Comes last, so focus listeners and the base class have run before the pending edit is
    // reported.
    if (!event.focused && m_is_changing)
        commit_input();
}

// Works in stages: Alt keys, the decision whether the parent may see the key, the Control or
// Command shortcuts, then the commit keys. Listeners and the base class come at the end and see
// the flags as set here.
void ScintillaEdit::on_key_down(KeyboardEvent& event)
{
    const std::int32_t key = event.key;
    // The physical Ctrl is the Command of the key records (bit 2); "Control or Command" takes the physical
    // Meta (bit 8) as well.
    const bool command = event.is_control_down();
    const bool control_or_command = command || event.is_command_down();
    const bool option = event.is_alt_down();
    if (command)
        event.set_handled();
    if (option)
    {
        // With Alt held, Return commits the edit, the listed caret and deletion keys are not
        // marked here, and all others are marked as handled.
        if (key == KEY_RETURN)
        {
            event.set_handled();
            commit_input();
        }
        else if (!is_one_of(key, {KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_DELETE_BACKWARD}))
        {
            event.set_handled();
        }
    }
    // get_style turns keys_pass_through on, so plain typing and the editor's own keys are held
    // back from the parent one by one.
    if (event.has_no_modifiers() || is_editor_key(key))
        event.propagate = false;
    if (control_or_command && !option)
    {
        // Separates letters and navigation keys from digits and punctuation: 'S' is 0x53 and goes
        // in here, while '+' (0x2B) and KEY_RETURN (0x0D) go to the branches below.
        if (key > 0x40)
        {
            if (is_one_of(key, {'A', 'C', 'D', 'T', 'U', 'V', 'X', '[', '\\', ']', KEY_DELETE_BACKWARD}))
            {
                // The component's own binding.
            }
            else if (key == 'Y' || key == 'y')
            {
                send_message(SCI_REDO);
            }
            else if (key == 'Z' || key == 'z')
            {
                send_message(SCI_UNDO);
            }
            else if (key >= KEY_UP && key <= KEY_END)
            {
                if (key == KEY_INSERT)
                    send_message(SCI_SETZOOM, 1);
                else if (!is_one_of(key,
                                    {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_DELETE_FORWARD, KEY_HOME, KEY_END}))
                    event.set_handled();
            }
            else
            {
                event.set_handled();
            }
        }
        else if (key == '+')
        {
            send_message(SCI_ZOOMIN);
        }
        else if (key == '-')
        {
            send_message(SCI_ZOOMOUT);
        }
        else if (key != '/')
        {
            event.set_handled();
        }
    }
    // Alt does not matter here. Alt with Return has already committed above, and this second
    // commit_input normally finds m_is_changing false and does nothing.
    if (control_or_command && (key == 'S' || key == KEY_RETURN))
    {
        event.set_handled();
        commit_input();
    }
    KeyboardEventArgs arguments(this, event);
    key_down_event.raise(arguments);
    ChildControl::on_key_down(event);
}

void ScintillaEdit::on_key_char(KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    char_event.raise(arguments);
    Control::on_key_char(event);
}

void ScintillaEdit::on_key_up(KeyboardEvent& event)
{
    // Releases stay with the editor whatever the key, whereas on_key_down decides key by key.
    event.propagate = false;
    ChildControl::on_key_up(event);
}

ControlStyle ScintillaEdit::get_style() const
{
    ControlStyle style = ChildControl::get_style();
    // The editor's font comes from the styles that configure sends to the component, not from the
    // parent.
    style.inherits_font = 0;
    style.keys_pass_through = 1;
    style.reserved_flag = 1;
    return style;
}

EditCommands ScintillaEdit::get_edit_commands() const
{
    // Selecting all is offered even for an empty document; the other commands depend on the
    // selection, the undo history and the clipboard. Without a view it is the only one left.
    std::uint32_t bits = EDIT_SELECT_ALL;
    if (!is_selection_empty())
        bits |= EDIT_CUT | EDIT_COPY | EDIT_CLEAR;
    if (can_undo())
        bits |= EDIT_UNDO;
    if (can_redo())
        bits |= EDIT_REDO;
    // Scintilla's Qt port answers SCI_CANPASTE without looking at the clipboard (its Cocoa port
    // does look): the clipboard must hold text as well.
    if (send_message(SCI_CANPASTE) != 0 && pasteboard_has_text())
        bits |= EDIT_PASTE;
    return bits;
}

} // namespace Controls
