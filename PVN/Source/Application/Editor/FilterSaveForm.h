// The "Save Filter" dialog: the filter's name and the category that receives it. It lists the open project's
// categories when the given category is one of them, else the user's own; the tree draws its rows itself, as
// the main window's tree does. Save with an empty name in the current language is refused with a message and
// the dialog stays open. The user may enlarge it (down to 300 x 200 at least): the name field widens, the tree
// grows and the buttons keep to the lower right corner.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include "Controls/Lists/TreeView.h"

#include <memory>

namespace Controls
{
class ControlNotificationEventArgs;
class DrawItemEventArgs;
class LocalizedEdit;
class ShowEventArgs;
} // namespace Controls

namespace PVNLib
{
class FilterCategory;
class FilterInfo;
class FilterStorage;
} // namespace PVNLib

namespace PVN
{

class BrowserBitmaps;
class FilterStorageVisual;
class ServicesHost;

class FilterSaveForm : public ModalForm
{
public:
    // The categories of the library the visual holds, drawn with its fonts and the resources' triangles.
    FilterSaveForm(Controls::Control* parent, ServicesHost& services, FilterStorageVisual& visual);
    ~FilterSaveForm() override;
    void release() override;

    // Shows the dialog for the filter; on Save writes the name into the filter and the chosen category (a root
    // gives its default category; none when nothing is selected) into category, and returns true.
    bool run(PVNLib::FilterInfo& filter, PVNLib::FilterCategory*& category);

    // Fills the dialog as run does, without running it (tests and run itself): the storage lists the roots of
    // the dialog's mode from here on; the mode it had before is returned (and set again when filling fails) for
    // the caller to give back.
    std::int32_t fill(const PVNLib::FilterInfo& filter, const PVNLib::FilterCategory* category);
    // Save as the button does: false (with the message) for an empty name.
    bool confirm();
    // What Save hands back: the chosen category and the name into the filter.
    PVNLib::FilterCategory* take_result(PVNLib::FilterInfo& filter);

    Controls::LocalizedEdit& get_name_edit() { return *m_name; }
    Controls::TreeView& get_tree() { return *m_tree; }

private:
    // The expander triangles at the form's scale, loaded when the dialog is built and again on every change of its
    // bounds.
    void load_triangles();
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_bounds_changed(const Controls::ControlNotificationEventArgs& arguments);
    // The name field takes the focus when the dialog appears.
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_draw_item(const Controls::DrawItemEventArgs& arguments);
    void on_expand_state_change(const Controls::TreeView::ExpandStateChangeEventArgs& arguments);

    ServicesHost& m_services;
    FilterStorageVisual& m_visual;
    PVNLib::FilterStorage& m_storage;
    std::unique_ptr<BrowserBitmaps> m_triangles;
    Controls::LocalizedEdit* m_name = nullptr;
    Controls::TreeView* m_tree = nullptr;
};

} // namespace PVN
