// The wizard's page choosing the library category of the filter: the categories whose group holds filters of
// the submitted filter's type, by group order and name, a gap after each group.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Controls
{
class ListBox;
class Panel;
} // namespace Controls

namespace PVN
{

class NewFilterPage : public WizardPage
{
public:
    explicit NewFilterPage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override {}
    void activate() override;
    void back() override;
    void next() override;

    // StateError "No category selected." without a selection.
    std::int32_t get_selected_category_id() const;
    Controls::ListBox& get_category_list() const { return *m_category_list; }

private:
    Controls::Panel* m_list_panel = nullptr;
    Controls::ListBox* m_category_list = nullptr;
    // The category ids that the items carry as their data, owned here and deleted before each refill.
    std::vector<std::unique_ptr<std::int32_t>> m_category_ids;
};

} // namespace PVN
