/*
 * Puts a QTabWidget behind the tab view wrapper and a QProgressBar behind the progress wrapper.
 * Tab calls go through tab_view_of() to the inner widget, which holds the labels and the current
 * tab, so the wrapper keeps no copy. Its currentChanged signal leads to the control target unless
 * locked is set, which add() and set_count() do while they change the tabs. The progress wrapper
 * keeps its range and value as doubles, and each setter maps them anew onto the whole steps of the
 * bar.
 */
#include "Zelk_UI_Qt/NSTabView_Wrapper.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtHelpers.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

namespace Zelk
{

using QtPlatform::to_qrect;

namespace
{

class ZelkTabView : public QWidget, public ZelkViewLink
{
public:
    explicit ZelkTabView(const NativeRect& frame)
    {
        setGeometry(to_qrect(frame));
        inner = new QTabWidget(this);
        // The inner tab view fills the bounds: NSTabView's bezel insets (7 across, 5 down) have no counterpart in a
        // QTabWidget, which draws its frame at its own edges and, set outside its parent, would be clipped.
        inner->setGeometry(rect());
        QFont small = font();
        small.setPixelSize(std::max(1, small.pixelSize() - 2));
        inner->setFont(small);
        // Focus given to the outer widget goes on to the tab widget, which handles the keys.
        setFocusProxy(inner);
        // Qt emits this signal only when the current index really changes, so choosing the tab
        // that is already current raises nothing.
        QObject::connect(inner, &QTabWidget::currentChanged, this, [this] {
            if (!locked && m_wrapper)
                QtPlatform::EventGuard::guard([this] { m_wrapper->get_control_target()->on_control_hit(); });
        });
    }

    void add(const QString& label)
    {
        // The first tab added to an empty widget becomes current at once, and Qt signals that; the
        // lock keeps it from reaching the owner as a choice.
        locked = true;
        inner->addTab(new QWidget, label);
        locked = false;
    }

    void set_count(std::int32_t count)
    {
        // A negative count removes all tabs.
        const int wanted = std::max(0, count);
        locked = true;
        while (inner->count() > wanted)
        {
            // removeTab only takes the page out without deleting it, so the pointer is fetched
            // first and the page deleted afterwards. Going from 5 tabs to 3 removes index 4, then
            // 3.
            QWidget* page = inner->widget(inner->count() - 1);
            inner->removeTab(inner->count() - 1);
            delete page;
        }
        // Released before the tabs are appended, because add() sets and clears the lock itself.
        locked = false;
        while (inner->count() < wanted)
            add(QString());
    }

    // QTabWidget quietly ignores an index it does not have, so the check is made here and reported
    // as an exception.
    void check_index(std::int32_t index) const
    {
        if (index < 0 || index >= inner->count())
            throw CocoaRuntimeError("Tab index out of range.");
    }

    QTabWidget* inner;
    bool locked = false;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The inner widget is in no layout, so it has to follow each resize by hand.
        inner->setGeometry(rect());
        QWidget::resizeEvent(event);
    }
};

ZelkTabView& tab_view_of(QWidget* view)
{
    auto* tabs = dynamic_cast<ZelkTabView*>(view);
    if (!tabs)
        throw CocoaRuntimeError("NSTabView_Wrapper");
    return *tabs;
}

} // namespace

NSTabView_Wrapper* NSTabView_Wrapper::create(const NativeRect& frame)
{
    return new NSTabView_Wrapper(frame);
}

NSTabView_Wrapper::NSTabView_Wrapper(const NativeRect& frame) : NSView_Wrapper(new ZelkTabView(frame))
{
}

std::int64_t NSTabView_Wrapper::get_selected_tab() const
{
    const int index = tab_view_of(get_native_view()).inner->currentIndex();
    // Qt gives -1 as the current index of an empty tab widget.
    return index < 0 ? NativeNotFound : index;
}

void NSTabView_Wrapper::set_tabs_count(std::int32_t count)
{
    tab_view_of(get_native_view()).set_count(count);
}

void NSTabView_Wrapper::add_tab(const std::u16string& label)
{
    tab_view_of(get_native_view()).add(QtPlatform::to_qstring(label));
}

void NSTabView_Wrapper::select_tab(std::int32_t index)
{
    ZelkTabView& tabs = tab_view_of(get_native_view());
    tabs.check_index(index);
    tabs.inner->setCurrentIndex(index);
}

void NSTabView_Wrapper::set_tab_label(std::int32_t index, const std::u16string& label)
{
    ZelkTabView& tabs = tab_view_of(get_native_view());
    tabs.check_index(index);
    tabs.inner->setTabText(index, QtPlatform::to_qstring(label));
}

std::int32_t NSTabView_Wrapper::get_tab_count() const
{
    return tab_view_of(get_native_view()).inner->count();
}

std::u16string NSTabView_Wrapper::get_tab_label(std::int32_t index) const
{
    ZelkTabView& tabs = tab_view_of(get_native_view());
    tabs.check_index(index);
    return QtPlatform::to_u16(tabs.inner->tabText(index));
}

QTabWidget* NSTabView_Wrapper::get_inner_tab_view() const
{
    // The tab widget stays a child of the outer view and is deleted with it, so callers must not
    // delete it.
    return tab_view_of(get_native_view()).inner;
}

namespace
{

// Steps of the bar: the doubles of the wrapper are mapped onto them.
constexpr int progress_steps = 10000;

class ZelkProgressIndicator : public QProgressBar
{
public:
    explicit ZelkProgressIndicator(const NativeRect& frame)
    {
        setGeometry(to_qrect(frame));
        setRange(0, progress_steps);
        setTextVisible(false);
    }

    // Set by the wrapper's constructor and cleared by its destructor; while it is null the bar
    // just paints itself.
    NSView_Wrapper* wrapper = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The bar is painted first, so what the owner draws lies on top. The base class has also
        // finished with its own painter by then, as a widget takes only one at a time.
        QProgressBar::paintEvent(event);
        if (!wrapper)
            return;
        const QRect dirty = event->rect();
        QtPlatform::EventGuard::guard_paint([&] {
            QPainter painter(this);
            QtPlatform::QtPainterContext context(painter);
            send_draw_event(*wrapper, context,
                            {double(dirty.x()), double(dirty.y()), double(dirty.width()), double(dirty.height())});
        });
    }
};

} // namespace

NSProgressIndicator_Wrapper* NSProgressIndicator_Wrapper::create(const NativeRect& frame)
{
    return new NSProgressIndicator_Wrapper(frame);
}

NSProgressIndicator_Wrapper::NSProgressIndicator_Wrapper(const NativeRect& frame)
    : NSView_Wrapper(new ZelkProgressIndicator(frame))
{
    // The static cast holds because the constructor has just passed in this very type.
    static_cast<ZelkProgressIndicator*>(get_native_view())->wrapper = this;
}

// The pointer is cleared so that a paint arriving during the rest of the teardown does not reach a
// wrapper already partly destroyed.
NSProgressIndicator_Wrapper::~NSProgressIndicator_Wrapper()
{
    if (auto* bar = dynamic_cast<ZelkProgressIndicator*>(get_native_view()))
        bar->wrapper = nullptr;
}

void NSProgressIndicator_Wrapper::update_bar()
{
    auto* bar = dynamic_cast<QProgressBar*>(get_native_view());
    if (!bar)
        return;
    // A total mapping: an empty or inverted range, or a value that is not a number, shows empty.
    double fraction = 0.0;
    // With a range of 0 to 100, a value of 25 gives 0.25 and step 2500, and 150 is cut to the full
    // 10000. The difference is tested too, since two finite limits far apart can overflow to
    // infinity. An infinite value passes and shows full or empty by its sign.
    if (m_max > m_min && std::isfinite(m_max - m_min) && !std::isnan(m_value))
        fraction = std::clamp((m_value - m_min) / (m_max - m_min), 0.0, 1.0);
    bar->setValue(static_cast<int>(std::lround(fraction * progress_steps)));
}

void NSProgressIndicator_Wrapper::set_min_value(double value)
{
    // Limits are set one at a time, so the range may be inverted for a moment; the bar shows empty
    // until the other limit follows.
    m_min = value;
    update_bar();
}

void NSProgressIndicator_Wrapper::set_max_value(double value)
{
    m_max = value;
    update_bar();
}

void NSProgressIndicator_Wrapper::set_value(double value)
{
    // Stored without clamping, so get_value returns 150 even where the bar stops at its end. A
    // later change of the range then places the same value anew.
    m_value = value;
    update_bar();
    display_if_needed();
}

} // namespace Zelk
