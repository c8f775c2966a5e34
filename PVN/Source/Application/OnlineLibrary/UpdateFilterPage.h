// The wizard's page choosing which earlier submission of the user the filter updates; its choice gives the
// submission's family id.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

#include "PVNLib/Online/DownloadCategory.h"

#include <memory>
#include <vector>

namespace Controls
{
class ListBox;
class Panel;
} // namespace Controls

namespace PVN
{

class UpdateFilterPage : public WizardPage
{
public:
    explicit UpdateFilterPage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override {}
    void activate() override;
    void back() override;
    void next() override;

    // LogicError when nothing is selected or the selection is out of range.
    const PVNLib::UserFilterRecord& get_selected_user_filter() const;
    Controls::ListBox& get_user_filter_list() const { return *m_user_filter_list; }

private:
    Controls::Panel* m_list_panel = nullptr;
    Controls::ListBox* m_user_filter_list = nullptr;
    // The copies of the records that the items carry as their data, owned here and deleted before each refill.
    std::vector<std::unique_ptr<PVNLib::UserFilterRecord>> m_records;
};

} // namespace PVN
