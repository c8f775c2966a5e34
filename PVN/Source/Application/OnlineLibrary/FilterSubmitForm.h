// The modal wizard with which a user submits one of their own filters to the online library. It owns its
// pages, shows one at a time and moves between them as the pages say when Back or Next is pressed; every way
// of ending it passes through the current page's close question.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class CloseQueryEventArgs;
class Control;
class ControlNotificationEventArgs;
class Form;
class KeyboardEventArgs;
class LinkLabel;
class Panel;
class PushButton;
class ShowEventArgs;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
}

namespace PVN
{

class AboutPage;
class ApplicationResources;
class CheckPage;
class FinishPage;
class LicensePage;
class LoginPage;
class NewFilterPage;
class NewUpdatePage;
class ProtectedStorage;
class ReadyPage;
class RenderPage;
class ServicesHost;
class UpdateFilterPage;
class WelcomePage;
class WizardPage;

class FilterSubmitForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    static constexpr double CLIENT_WIDTH = 539;
    static constexpr double CLIENT_HEIGHT = 318;

    // Works on a copy of the filter's information; the problems are the caller's and must outlive the run. The
    // pages take the application's services and resources from the wizard.
    FilterSubmitForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources,
                     const PVNLib::FilterInfo& filter, std::int32_t filter_type,
                     const std::vector<std::int32_t>* problems);
    ~FilterSubmitForm() override;
    void release() override;
    void dispose() override;

    // Runs the wizard; true when it ended with Finish.
    bool execute();

    void go_to_page(WizardPage* page);
    void set_finish_mode(bool on);
    bool is_finish_mode() const { return m_finish_mode; }
    // StateError "Could not get filter info." without one.
    PVNLib::FilterInfo& get_filter_info() const;
    // The information an accepted edit saved replaces the working copy.
    void replace_filter_info(std::unique_ptr<PVNLib::FilterInfo> info);
    // StateError "Could not get protected storage." outside a run.
    ProtectedStorage& get_protected_storage() const;
    std::uint32_t next_tab_index() { return static_cast<std::uint32_t>(++m_tab_index); }
    std::int32_t get_filter_type() const { return m_filter_type; }
    const std::vector<std::int32_t>& get_problems() const;
    // Whether images rendered for the submission would be lost by ending now.
    bool has_rendered_images() const;

    ServicesHost& services() const { return m_services; }
    ApplicationResources& resources() const { return m_resources; }
    Controls::Form& get_form() const { return *m_form; }
    Controls::Panel& get_page_area() const { return *m_page_area; }
    Controls::PushButton& get_back_button() const { return *m_back_button; }
    Controls::PushButton& get_next_button() const { return *m_next_button; }
    Controls::PushButton& get_cancel_button() const { return *m_cancel_button; }
    WizardPage* get_current_page() const { return m_current_page; }
    void set_back_enabled(bool enabled);
    void set_next_enabled(bool enabled);
    void set_cancel_enabled(bool enabled);
    // Ends the run with Finish.
    void finish();
    // Ends the run with Finish without asking the current page: nothing is left to keep.
    void close_without_question();

    WelcomePage* m_welcome_page = nullptr;
    CheckPage* m_check_page = nullptr;
    LicensePage* m_license_page = nullptr;
    LoginPage* m_login_page = nullptr;
    NewUpdatePage* m_new_update_page = nullptr;
    NewFilterPage* m_new_filter_page = nullptr;
    UpdateFilterPage* m_update_filter_page = nullptr;
    AboutPage* m_about_page = nullptr;
    RenderPage* m_render_page = nullptr;
    ReadyPage* m_ready_page = nullptr;
    FinishPage* m_finish_page = nullptr;

private:
    void build_pages();
    template <class Page>
    Page* add_page();
    void on_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_close_query(Controls::CloseQueryEventArgs& arguments);
    void on_cancel_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_next_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_back_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_help_click(const Controls::ControlNotificationEventArgs& arguments);

    ServicesHost& m_services;
    ApplicationResources& m_resources;
    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_page_area = nullptr;
    Controls::Bevel* m_bevel = nullptr;
    Controls::LinkLabel* m_help_link = nullptr;
    Controls::PushButton* m_back_button = nullptr;
    Controls::PushButton* m_next_button = nullptr;
    Controls::PushButton* m_cancel_button = nullptr;
    std::unique_ptr<PVNLib::FilterInfo> m_filter_info;
    std::int32_t m_filter_type;
    const std::vector<std::int32_t>* m_problems;
    std::int32_t m_tab_index = 0;
    std::vector<std::unique_ptr<WizardPage>> m_pages;
    WizardPage* m_current_page = nullptr;
    bool m_finish_mode = false;
    std::unique_ptr<ProtectedStorage> m_protected_storage;
    bool m_shown = false;
};

} // namespace PVN
