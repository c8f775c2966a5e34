// The "Save Filter" dialog: the filter's name and the category that receives it. It lists the user's own
// categories when the given category is one of them, else the open project's. Save with an empty name in the
// current language is refused with a message and the dialog stays open.
#pragma once

#include "Application/Dialogs/ModalForm.h"

namespace Controls
{
class LocalizedEdit;
class TreeView;
} // namespace Controls

namespace PVNLib
{
class FilterCategory;
class FilterInfo;
class FilterStorage;
} // namespace PVNLib

namespace PVN
{

class FilterSaveForm : public ModalForm
{
public:
    FilterSaveForm(Controls::Control* parent, PVNLib::FilterStorage& storage);

    // Shows the dialog for the filter; on Save writes the name into the filter and the chosen category (a root
    // gives its default category; none when nothing is selected) into category, and returns true.
    bool run(PVNLib::FilterInfo& filter, PVNLib::FilterCategory*& category);

    // Fills the dialog as run does, without running it (tests and run itself).
    void fill(const PVNLib::FilterInfo& filter, const PVNLib::FilterCategory* category);
    // Save as the button does: false (with the message) for an empty name.
    bool confirm();
    // What Save hands back: the chosen category and the name into the filter.
    PVNLib::FilterCategory* take_result(PVNLib::FilterInfo& filter);

    Controls::LocalizedEdit& get_name_edit() { return *m_name; }
    Controls::TreeView& get_tree() { return *m_tree; }

private:
    PVNLib::FilterStorage& m_storage;
    Controls::LocalizedEdit* m_name = nullptr;
    Controls::TreeView* m_tree = nullptr;
};

} // namespace PVN
