// The submission wizard against the TLS test service on this machine: the road through its pages with Back
// and Next and their enabling, the problems that end it, a wrong login, Cancel on every page sending nothing,
// the remembered login kept only protected, the rendering and submission of a new filter and the road of an
// update.
#include "Application/OnlineLibrary/AboutPage.h"
#include "Application/OnlineLibrary/CheckPage.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/FinishPage.h"
#include "Application/OnlineLibrary/LicensePage.h"
#include "Application/OnlineLibrary/LoginPage.h"
#include "Application/OnlineLibrary/NewFilterPage.h"
#include "Application/OnlineLibrary/NewUpdatePage.h"
#include "Application/OnlineLibrary/ReadyPage.h"
#include "Application/OnlineLibrary/RenderPage.h"
#include "Application/OnlineLibrary/UpdateFilterPage.h"
#include "Application/OnlineLibrary/WelcomePage.h"

#include "Application/OnlineLibraryFixture.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/StandardImages.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/SubmissionProblems.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// A test that makes a window's handler fail with a program fault on purpose (a fixture the save refuses, a
// library that offers nothing): the guard tells the failure over the window instead of stopping at its assertion.
class FaultsTold
{
public:
    // The setting is global, so the constructor keeps the value it replaces and the destructor
    // puts that value back. Objects on the stack therefore nest: the inner one restores false, the
    // outer one whatever held before the test.
    FaultsTold() : m_previous(Zelk::OS::set_handler_fault_stops(false)) {}
    ~FaultsTold() { Zelk::OS::set_handler_fault_stops(m_previous); }
    // A copy would write the saved setting back a second time, perhaps after another object had
    // changed it, so copying is ruled out.
    FaultsTold(const FaultsTold&) = delete;
    FaultsTold& operator=(const FaultsTold&) = delete;

private:
    // The setting found at construction, which need not be true when another object of this class
    // is already alive.
    bool m_previous;
};

using namespace ParvaneApplicationTest;

// Both texts hold a letter outside ASCII. The service compares them with what arrives in the
// request, so a login succeeds only if the letters survive the trip through the wire encoding.
const std::wstring LOGIN = L"J\u00f6rg";
const std::wstring PASSWORD = L"s\u00e9same-42";

// Each test sets the service's answers, builds a wizard with run or run_steps and checks it from
// steps that execute inside its modal loop. An answer set later for the same action takes the
// place of the earlier one, even while a wizard is open, and several tests change the service
// between two steps that way. What the wizard asked is read afterwards from the service's list of
// requests.
class FilterSubmitFormTest : public OnlineLibraryFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since the service, the library and the home folder used below are
        // its members.
        OnlineLibraryFixture::SetUp();
        visual = &open_library();
        // The service reports the running program's own version, so the version check during the
        // login finds no difference, whatever version the tests are built with.
        const PVNLib::Version& program = PVNLib::get_application_version();
        const int major = program.get_major();
        const int minor = program.get_minor();
        service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
            "GetServiceVersionEx", [major, minor](struct soap*, const auto&, auto& response) {
                response.GetServiceVersionExResult = true;
                response.major = major;
                response.minor = minor;
            });
        const std::wstring login = LOGIN;
        const std::wstring password = PASSWORD;
        service->answer<_ns1__GetUserFilters, _ns1__GetUserFiltersResponse>(
            "GetUserFilters", [login, password](struct soap* soap, const auto& request, auto& response) {
                // An unknown login and a wrong password get the same answer, without a filter
                // list. The right pair gets an empty list, which leaves a new filter as the only
                // choice until a test calls answer_earlier_submission.
                if (request.login != login || request.passwd != password)
                {
                    response.GetUserFiltersResult = ns1__UserFiltersResult__UnknownUser;
                    return;
                }
                response.GetUserFiltersResult = ns1__UserFiltersResult__Ok;
                response.filters = soap_new_ns1__ArrayOfUserFilterInfo(soap);
            });
        PVNLib::Version version;
        // A filter as the filter editor saves it: what a submission sends. The wizard saves an edit of its
        // information over the filter's own file, so the filter is a copy.
        filter_path = home.root() / "minimal_filter.pvxml";
        // Without options copy_file throws when the target exists, so the home folder must not
        // hold this file yet.
        std::filesystem::copy_file(std::filesystem::path(PARVANE_TEST_DATA_DIR) / "PVNLib/filters/minimal_filter.pvxml",
                                   filter_path);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-read filter.
        ASSERT_EQ(filter.load(Zelk::Strings::from_utf8(filter_path.string()), version), PVNLib::FILTER_READ_OK);
        // The name carries a bracketed b split by carriage returns and has no closing partner. A
        // page that pasted it unescaped into its mark-up would lose the brackets or make the rest
        // bold. Tests that compare names replace it with a plain one before they build the wizard.
        filter.set_localized_name(
            Zelk::LocalizedString(L"Copper [\rb]\rRays", Zelk::Languages::get_current_language()));
        filter.set_author(L"Ana");
    }

    // Runs a wizard over the filter with the steps on its modal run; whether it ended with Finish.
    bool run(std::vector<std::function<void(PVN::FilterSubmitForm&)>> steps,
             const std::vector<std::int32_t>& problems = {})
    {
        // An exception from the wizard becomes a test failure here. The false returned with it
        // equals a cancelled run, so a test that expects false still fails, through ADD_FAILURE.
        try
        {
            return run_wizard(std::move(steps), problems);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
            return false;
        }
    }
    // Does the work of run without catching. It returns when the modal loop ends: true after
    // Finish, false after Cancel, Escape or a closed window.
    bool run_wizard(std::vector<std::function<void(PVN::FilterSubmitForm&)>> steps,
                    const std::vector<std::int32_t>& problems)
    {
        // The wizard gets the address of the problem list, not a copy, so the list must outlive
        // it. The empty default argument of run does: it lives until the caller's whole expression
        // is done.
        PVN::FilterSubmitForm wizard(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance(),
                                     submitted != nullptr ? *submitted : filter, 1, &problems);
        Zelk::ReleaseGuard guard(wizard);
        // The queue takes functions without parameters, so each step is copied into one that also
        // holds a reference to the wizard. The wizard lives in this frame, around the whole of
        // execute.
        std::vector<std::function<void()>> bound;
        for (auto& step : steps)
            bound.push_back([&wizard, step] { step(wizard); });
        // The steps must be queued before execute, which does not return until the window closes;
        // queued after it they would find no open wizard.
        later(std::move(bound));
        // Steps that fail to close the window would otherwise leave execute running for good. The
        // watchdog is reset as soon as execute returns, so that this limit cannot reach into a
        // later wizard of the same test.
        close_running_window_after(600000);
        const bool finished = wizard.execute();
        watchdog.reset();
        guard.release();
        return finished;
    }
    // A step answering false is asked again a little later; the next step runs once it answered true.
    using Step = std::function<bool(PVN::FilterSubmitForm&)>;
    static Step act(std::function<void(PVN::FilterSubmitForm&)> step)
    {
        // The step counts as done after one call, whatever it found. A failed ASSERT inside it
        // returns from the step alone, so the remaining steps still run and can close the window.
        return [step](PVN::FilterSubmitForm& wizard) {
            step(wizard);
            return true;
        };
    }
    // Keeps one timer pending at a time and starts the next only after the current step has
    // returned, so steps do not overlap even when one of them opens a window with its own event
    // loop. The shared pointer keeps the list alive between timers. The wizard is held by
    // reference, so the list has to run empty before the wizard goes.
    static void schedule(PVN::FilterSubmitForm& wizard, std::shared_ptr<std::vector<Step>> steps, int delay)
    {
        // After the last step no timer is left that could still touch the wizard.
        if (steps->empty())
            return;
        QTimer::singleShot(delay, [&wizard, steps] {
            // A step that answers false stays at the front and is called again after 20 ms, so the
            // event loop, and with it the rendering, gets its turn between two questions.
            if (!steps->front()(wizard))
            {
                schedule(wizard, steps, 20);
                return;
            }
            // Erased only after the call: the function object at the front is the one being
            // executed, and removing it earlier would destroy it and its captures while it runs.
            steps->erase(steps->begin());
            schedule(wizard, steps, 0);
        });
    }
    // Like run, but for roads that have to wait for the rendering. The problem list is empty here,
    // and an exception is left to the test framework instead of being turned into a failure with
    // its message.
    bool run_steps(std::vector<Step> steps)
    {
        // A named local rather than a temporary, because the wizard keeps its address while it
        // runs.
        const std::vector<std::int32_t> problems;
        PVN::FilterSubmitForm wizard(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance(),
                                     submitted != nullptr ? *submitted : filter, 1, &problems);
        Zelk::ReleaseGuard guard(wizard);
        schedule(wizard, std::make_shared<std::vector<Step>>(std::move(steps)), 0);
        close_running_window_after(600000);
        const bool finished = wizard.execute();
        watchdog.reset();
        guard.release();
        return finished;
    }
    // Answers the submission, keeping what it carried.
    struct Submitted
    {
        // The ids start at -1 because 0 is a real answer: a new filter is sent with family 0 and
        // an update with category 0. A test that expects 0 thus fails if no submission arrived.
        int category_id = -1;
        int family_id = -1;
        // The byte count of each image in the order of the request, so that index 0 is the first
        // rendered image.
        std::vector<int> image_sizes;
        // The size the request states for the main image, which is not measured from the images
        // sent with it.
        long long main_image_size = 0;
    };
    // The results in turn, the last one for every later submission.
    void answer_submission(Submitted& submitted, std::vector<ns1__Result> results)
    {
        // The counter is shared, so copies of the handler count together and a handler that is not
        // mutable can still raise it. The caller's object is filled through a reference and must
        // outlive the wizard's run.
        auto turn = std::make_shared<std::size_t>(0);
        service->answer<_ns1__SubmitFilterEx, _ns1__SubmitFilterExResponse>(
            "SubmitFilterEx", [&submitted, results, turn](struct soap*, const auto& request, auto& response) {
                // With the results Error and Ok the first submission gets index 0, the second
                // index 1, and a third min(2, 1) = 1, so Ok again. The list must not be empty, as
                // there would be no element to take.
                const ns1__Result result = results[std::min(*turn, results.size() - 1)];
                ++*turn;
                submitted.category_id = request.categoryId;
                submitted.family_id = request.familyId;
                submitted.main_image_size = request.mainImageFileSize;
                // A repeated submission replaces the sizes of the one before. Without this a retry
                // with ten images would leave twenty entries.
                submitted.image_sizes.clear();
                if (request.filterRenderedImages != nullptr)
                    for (const auto& image : request.filterRenderedImages->base64Binary)
                        submitted.image_sizes.push_back(image.__size);
                response.SubmitFilterExResult = result;
            });
    }
    // The user's earlier submission of a filter of the same name and type.
    void answer_earlier_submission(const std::wstring& name)
    {
        // Two answers work together. The user's filter list gives family 900 and its version but
        // no name; the name comes with the short information asked for that family. A search by
        // name finds the earlier submission only when both are set.
        const std::wstring login = LOGIN;
        service->answer<_ns1__GetUserFilters, _ns1__GetUserFiltersResponse>(
            "GetUserFilters", [login](struct soap* soap, const auto& request, auto& response) {
                response.GetUserFiltersResult =
                    request.login == login ? ns1__UserFiltersResult__Ok : ns1__UserFiltersResult__UnknownUser;
                response.filters = soap_new_ns1__ArrayOfUserFilterInfo(soap);
                auto* item = soap_new_ns1__UserFilterInfo(soap);
                item->familyId = 900;
                item->version = 2;
                item->filterType = ns1__FilterType__Effect;
                item->clientMajorVersion = PVNLib::get_application_version().get_major();
                item->clientMinorVersion = 0;
                item->updatePresent = false;
                response.filters->UserFilterInfo.push_back(item);
            });
        const std::wstring language = Zelk::Strings::from_utf8(Zelk::Languages::get_current_language());
        service->answer<_ns1__GetFiltersShortInfo, _ns1__GetFiltersShortInfoResponse>(
            "GetFiltersShortInfo", [name, language](struct soap* soap, const auto& request, auto& response) {
                response.GetFiltersShortInfoResult = true;
                response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
                // The answer repeats the family and version of each entry asked for, so it fits
                // any request and the caller finds what it looks for.
                for (const ns1__FamilyVersion* asked : request.request->FamilyVersion)
                {
                    auto* info = soap_new_ns1__FilterShortInfo(soap);
                    info->familyId = asked->id;
                    info->version = asked->version;
                    info->clientVersion = 2;
                    info->categoryId = 803;
                    info->authorStamp = L"Ana";
                    info->name = soap_new_ns1__ArrayOfLocalizedName(soap);
                    auto* localized = soap_new_ns1__LocalizedName(soap);
                    // The name is filed under the program's current language, the same one the
                    // tests use to name their filter, so the two can be compared in any language
                    // setting.
                    localized->language = language;
                    localized->name = name;
                    info->name->LocalizedName.push_back(localized);
                    response.filters->FilterShortInfo.push_back(info);
                }
            });
    }
    // Joins the items without anything between them, so a phrase is found even where formatting
    // splits it into several items.
    static std::wstring shown_text(const Controls::ScriptBasedControl& text)
    {
        std::wstring shown;
        for (const auto& item : text.get_items())
            shown += item.m_text;
        return shown;
    }
    // Walks the tree depth first and adds a match before its own children, so the result follows
    // the order of the children in the window. The starting control itself is not tested, and
    // matches are added to whatever the vector already holds.
    template <class T>
    static void find_controls(Controls::Control& control, std::vector<T*>& found)
    {
        for (Controls::ChildControl* child : control.get_children())
        {
            if (auto* match = dynamic_cast<T*>(child))
                found.push_back(match);
            find_controls(*child, found);
        }
    }

    // Counts by part of the action's name, over every request since the service started. "Submit"
    // therefore counts SubmitFilterEx but not IsSubmissionAllowed, which goes on with an s after
    // "Submi". A test with several runs has to subtract the count it began with.
    std::size_t requests_of(const std::string& action) const
    {
        std::size_t count = 0;
        for (const auto& request : service->requests())
            count += request.action.find(action) != std::string::npos ? 1 : 0;
        return count;
    }
    // Two effect groups (order 2, then 1) and a texture group; the texture group alone without effects.
    void answer_categories(bool effects = true)
    {
        const std::wstring language = Zelk::Strings::from_utf8(Zelk::Languages::get_current_language());
        service->answer<_ns1__GetCategoriesListEx, _ns1__GetCategoriesListExResponse>(
            "GetCategoriesListEx", [language, effects](struct soap* soap, const auto&, auto& response) {
                response.GetCategoriesListExResult = true;
                response.serverRevision = 40;
                response.serverContentRevision = 41;
                response.groups = soap_new_ns1__ArrayOfGroupInfo(soap);
                const auto group = [&](int id, ns1__FilterType type, int order) {
                    auto* item = soap_new_ns1__GroupInfo(soap);
                    item->id = id;
                    item->language = language;
                    item->name = L"Group";
                    item->filterType = type;
                    item->order = order;
                    response.groups->GroupInfo.push_back(item);
                };
                // The groups are sent against their order numbers, and below the two names that
                // differ in case are sent in the reverse of the order expected in the list. A list
                // that merely kept the order of arrival would be noticed.
                group(70, ns1__FilterType__Effect, 2);
                group(71, ns1__FilterType__Effect, 1);
                group(72, ns1__FilterType__Texture, 0);
                response.categories = soap_new_ns1__ArrayOfCategoryInfo(soap);
                const auto category = [&](int id, int group_id, const wchar_t* name) {
                    auto* item = soap_new_ns1__CategoryInfo(soap);
                    item->id = id;
                    item->group = group_id;
                    item->language = language;
                    item->name = name;
                    response.categories->CategoryInfo.push_back(item);
                };
                // Without these three only the wood category of the texture group remains, so a
                // wizard for an effect finds nothing to offer.
                if (effects)
                {
                    category(801, 70, L"blur");
                    category(802, 70, L"Blur");
                    category(803, 71, L"Sky");
                }
                category(804, 72, L"Wood");
            });
        // A library without filters yet.
        service->answer<_ns1__GetFamiliesVersions, _ns1__GetFamiliesVersionsResponse>(
            "GetFamiliesVersions", [](struct soap* soap, const auto&, auto& response) {
                response.GetFamiliesVersionsResult = true;
                response.filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
            });
        service->answer<_ns1__GetRatingInfo, _ns1__GetRatingInfoResponse>(
            "GetRatingInfo", [](struct soap* soap, const auto&, auto& response) {
                response.GetRatingInfoResult = true;
                response.ratings = soap_new_ns1__ArrayOfRatingInfo(soap);
            });
    }
    PVNLib::LibraryStructure& structure() { return visual->get_filter_storage().get_library_structure(); }

    // The click is handled before perform_click returns, so a step may check the new page on its
    // next line.
    static void next(PVN::FilterSubmitForm& wizard) { wizard.get_next_button().perform_click(); }
    static void back(PVN::FilterSubmitForm& wizard) { wizard.get_back_button().perform_click(); }
    // A click turns the box over rather than setting it, so this must be called on a page that is
    // not accepted yet. That holds after each arrival, since the page clears the box.
    static void accept(PVN::FilterSubmitForm& wizard) { click_native(wizard.m_license_page->get_accept_box()); }
    // Fills both fields and presses nothing; the login is checked when the step then calls next.
    // It replaces whatever a remembered login had put there.
    static void log_in(PVN::FilterSubmitForm& wizard, const std::wstring& login, const std::wstring& password)
    {
        wizard.m_login_page->get_login_edit().set_text(login);
        wizard.m_login_page->get_password_edit().set_text(password);
    }
    // Compares the page objects by address. It does not stop the step, and on a mismatch it prints
    // the title of the page shown, or "none" when there is no page.
    static void expect_page(PVN::FilterSubmitForm& wizard, PVN::WizardPage* page)
    {
        EXPECT_EQ(wizard.get_current_page(), page)
            << (wizard.get_current_page() != nullptr ? Zelk::Strings::to_utf8(wizard.get_current_page()->get_title())
                                                     : "none");
    }

    // Set by SetUp from the opened library and only borrowed here.
    PVN::FilterStorageVisual* visual = nullptr;
    // Read when run or run_steps builds the wizard, so a test has to change the name before that
    // call.
    PVNLib::FilterInfo filter;
    std::filesystem::path filter_path;
    // The filter the wizard submits, when not the fixture's own: a filter the library holds.
    const PVNLib::FilterInfo* submitted = nullptr;
};

TEST_F(FilterSubmitFormTest, TheRoadRunsFromTheWelcomeToTheFilterInformation)
{
    // Created before the run, because the alerts come up inside execute and are answered and
    // recorded there.
    ScriptedAlerts alerts;
    const bool finished = run({
        [](auto& wizard) {
            expect_page(wizard, wizard.m_welcome_page);
            EXPECT_FALSE(wizard.get_back_button().is_enabled());
            EXPECT_EQ(wizard.get_next_button().get_text(), L"Next >");
            // The filter's name stands in the mark-up literally: its unclosed tag breaks nothing.
            EXPECT_FALSE(wizard.m_welcome_page->get_text().get_items().empty());
            // Back is disabled on the first page, so the click must have no effect at all.
            back(wizard);
            expect_page(wizard, wizard.m_welcome_page);
            next(wizard);
        },
        [](auto& wizard) {
            // No problems: the check page passes straight on to the agreement, unaccepted.
            expect_page(wizard, wizard.m_license_page);
            EXPECT_FALSE(wizard.get_next_button().is_enabled());
            EXPECT_TRUE(wizard.get_back_button().is_enabled());
            accept(wizard);
        },
        [](auto& wizard) {
            // The box was clicked at the end of the step before, and the button's state is read
            // only now, after the event loop has had a turn.
            EXPECT_TRUE(wizard.get_next_button().is_enabled());
            back(wizard);
            expect_page(wizard, wizard.m_welcome_page);
            next(wizard);
            // Every visit starts unaccepted.
            EXPECT_FALSE(wizard.m_license_page->get_accept_box().is_checked());
            EXPECT_FALSE(wizard.get_next_button().is_enabled());
            accept(wizard);
        },
        [](auto& wizard) { next(wizard); },
        [this](auto& wizard) {
            expect_page(wizard, wizard.m_login_page);
            EXPECT_TRUE(wizard.m_login_page->get_login_edit().get_text().empty());
            // Nothing asked of the service without both texts.
            log_in(wizard, LOGIN, L"");
            next(wizard);
            // The version question is part of the login's exchange with the service, so a count of
            // 0 shows that the empty password was stopped in the wizard itself.
            EXPECT_EQ(requests_of("GetServiceVersionEx"), 0u);
            log_in(wizard, LOGIN, L"wrong");
            next(wizard);
        },
        [](auto& wizard) {
            // The wrong password is refused and the page stays with its fields.
            expect_page(wizard, wizard.m_login_page);
            EXPECT_EQ(wizard.m_login_page->get_login_edit().get_text(), LOGIN);
            log_in(wizard, LOGIN, PASSWORD);
            next(wizard);
        },
        [](auto& wizard) {
            expect_page(wizard, wizard.m_new_update_page);
            PVN::NewUpdatePage& page = *wizard.m_new_update_page;
            EXPECT_TRUE(page.is_new_filter());
            EXPECT_FALSE(page.get_update_radio().is_enabled());
            EXPECT_NE(page.get_reason_label().get_text().find(L"you don't have any previously submitted filters"),
                      std::wstring::npos);
            // Going back keeps the login fields, so the following Next can authorise again without
            // the texts being typed anew.
            back(wizard);
            expect_page(wizard, wizard.m_login_page);
            next(wizard);
        },
        [this](auto& wizard) {
            expect_page(wizard, wizard.m_new_update_page);
            // The category structure is refreshed; the categories of effect groups follow, by group order.
            answer_categories();
            next(wizard);
        },
        [](auto& wizard) {
            expect_page(wizard, wizard.m_new_filter_page);
            const Controls::ListBox& list = wizard.m_new_filter_page->get_category_list();
            ASSERT_EQ(list.get_item_count(), 3);
            std::vector<std::wstring> names;
            for (int i = 0; i < list.get_item_count(); ++i)
                names.push_back(list.model().get_item_text(i));
            // Group 71 has order 1 and comes first with Sky; group 70 has order 2 and follows with
            // its two names, which stay separate although they differ only in case. Wood belongs
            // to the texture group and is left out, which makes three entries.
            EXPECT_EQ(names, (std::vector<std::wstring>{L"Sky", L"Blur", L"blur"}));
            // The first entry is selected without a click, and Sky has id 803.
            EXPECT_EQ(wizard.m_new_filter_page->get_selected_category_id(), 803);
            next(wizard);
        },
        [](auto& wizard) {
            expect_page(wizard, wizard.m_about_page);
            back(wizard);
            expect_page(wizard, wizard.m_new_filter_page);
            back(wizard);
            expect_page(wizard, wizard.m_new_update_page);
            wizard.get_cancel_button().perform_click();
        },
    });
    EXPECT_FALSE(finished);
    // The library's own notices about the refreshed structure follow.
    std::vector<std::wstring> messages = alerts.messages();
    // Only the first two messages belong to the login. The min keeps resize from padding a shorter
    // list with empty texts, which would make the comparison below harder to read.
    messages.resize(std::min<std::size_t>(messages.size(), 2));
    EXPECT_EQ(messages, (std::vector<std::wstring>{
                            L"Please enter your login and password.",
                            L"Authorization failed. Please check your login and password and try again."}));
    EXPECT_EQ(requests_of("SubmitFilter"), 0u);
}

// Finish on the check page counts as a finished wizard, so run answers true although nothing was
// submitted. Leaving the same page with Escape answers false.
TEST_F(FilterSubmitFormTest, ProblemsEndTheWizardOnTheCheckPage)
{
    const std::vector<std::int32_t> problems{PVNLib::SUBMISSION_NO_CONTROLS, PVNLib::SUBMISSION_IMPORTED_ENVIRONMENTS};
    EXPECT_TRUE(run({[&problems](auto& wizard) {
                        next(wizard);
                        // The same Next that passes over this page when the list is empty stops
                        // here now.
                        expect_page(wizard, wizard.m_check_page);
                        const Controls::ListBox& list = wizard.m_check_page->get_problem_list();
                        ASSERT_EQ(list.get_item_count(), 2);
                        EXPECT_EQ(list.model().get_item_text(0),
                                  PVNLib::get_submission_problem_text(PVNLib::SUBMISSION_NO_CONTROLS));
                        EXPECT_FALSE(wizard.get_back_button().is_enabled());
                        EXPECT_FALSE(wizard.get_cancel_button().is_enabled());
                        EXPECT_EQ(wizard.get_next_button().get_text(), L"Finish");
                        next(wizard);
                    }},
                    problems));
    // Escape still closes it although Cancel is disabled.
    EXPECT_FALSE(run({[](auto& wizard) { next(wizard); },
                      [](auto& wizard) {
                          expect_page(wizard, wizard.m_check_page);
                          press_key(wizard.get_form(), Qt::Key_Escape);
                      }},
                     problems));
    // The check comes before the login, so neither of the two runs may have reached the service.
    EXPECT_TRUE(service->requests().empty());
}

// Back from the choice resets it and Next on the login page authorises again: an account that now holds an
// earlier submission of the same name gets the update option offered and chosen, and choosing a new filter then
// asks about the name (No stays on the page).
TEST_F(FilterSubmitFormTest, AnotherAuthorisationOffersTheUpdateItFindsAndANewFilterOfTheSameNameIsAsked)
{
    // A plain name, equal to that of the earlier submission set up below, since the update is
    // offered on the strength of the name.
    filter.set_localized_name(Zelk::LocalizedString(L"Copper Rays", Zelk::Languages::get_current_language()));
    // The scripted answer is for the one question this road raises, about the name already in use.
    ScriptedAlerts alerts({L"No"});
    const bool finished = run({
        [](auto& wizard) { next(wizard); },
        [](auto& wizard) {
            accept(wizard);
            next(wizard);
        },
        [](auto& wizard) {
            log_in(wizard, LOGIN, PASSWORD);
            next(wizard);
        },
        [this](auto& wizard) {
            expect_page(wizard, wizard.m_new_update_page);
            const PVN::NewUpdatePage& page = *wizard.m_new_update_page;
            EXPECT_FALSE(page.get_update_radio().is_enabled());
            EXPECT_TRUE(page.get_reason_label().is_visible());
            // Changes the account between two authorisations. The page built from the empty list
            // must not survive the way back, or the update would stay disabled.
            answer_earlier_submission(L"Copper Rays");
            back(wizard);
            expect_page(wizard, wizard.m_login_page);
            EXPECT_EQ(wizard.m_login_page->get_login_edit().get_text(), LOGIN);
            next(wizard);
        },
        [this](auto& wizard) {
            expect_page(wizard, wizard.m_new_update_page);
            // One request from the first Next on the login page and one from the Next after Back:
            // the second visit does not reuse the first answer.
            EXPECT_EQ(requests_of("GetUserFilters"), 2u);
            PVN::NewUpdatePage& page = *wizard.m_new_update_page;
            EXPECT_TRUE(page.get_update_radio().is_enabled());
            EXPECT_TRUE(page.get_update_radio().is_checked());
            EXPECT_FALSE(page.get_new_radio().is_checked());
            EXPECT_FALSE(page.get_reason_label().is_visible());
            EXPECT_EQ(page.get_update_radio().get_text(),
                      L"Copper Rays is an update to a previously submitted filter.");
            // The update was chosen by the page itself, so the new filter has to be picked by hand
            // before Next can raise the question.
            click_native(page.get_new_radio());
            ASSERT_TRUE(page.is_new_filter());
            next(wizard);
            expect_page(wizard, wizard.m_new_update_page);
            wizard.get_cancel_button().perform_click();
        },
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(alerts.messages(),
              (std::vector<std::wstring>{L"You already have a filter named Copper Rays in the Filter "
                                         L"Library.\nAre you sure you want to submit a new filter "
                                         L"with the same name?"}));
    // The categories are asked for on the way out of this page, and the answer No kept the wizard
    // on it.
    EXPECT_EQ(requests_of("GetCategoriesListEx"), 0u);
}

TEST_F(FilterSubmitFormTest, ALibraryTakingNoSubmissionsEndsOnTheFinishPageWithItsMessage)
{
    const std::wstring language = Zelk::Strings::from_utf8(Zelk::Languages::get_current_language());
    service->answer<_ns1__IsSubmissionAllowed, _ns1__IsSubmissionAllowedResponse>(
        "IsSubmissionAllowed", [language](struct soap* soap, const auto&, auto& response) {
            // The two flags say different things: the call itself succeeded, and its answer is
            // that no submissions are taken. The wizard then has to show the message instead of
            // reporting a failed request.
            response.IsSubmissionAllowedResult = true;
            response.submissionAllowed = false;
            response.StatusMessage = soap_new_ns1__ArrayOfSubmissionClosedMessage(soap);
            auto* item = soap_new_ns1__SubmissionClosedMessage(soap);
            // The message is sent in the program's current language, so the wizard finds one it
            // can show.
            item->Language = language;
            item->Title = L"Closed for 100%s";
            item->Message = L"Back at 50%n [\rb]\rsoon";
            response.StatusMessage->SubmissionClosedMessage.push_back(item);
        });
    EXPECT_TRUE(run({[](auto& wizard) { next(wizard); },
                     [](auto& wizard) {
                         // One step covers both pages, since each click has changed the page by
                         // the time it returns.
                         accept(wizard);
                         next(wizard);
                         log_in(wizard, LOGIN, PASSWORD);
                         next(wizard);
                     },
                     [](auto& wizard) {
                         expect_page(wizard, wizard.m_finish_page);
                         // The library's texts are shown as they are: never a format, never mark-up.
                         EXPECT_EQ(wizard.m_finish_page->get_title(), L"Closed for 100%s");
                         std::wstring shown;
                         for (const auto& item : wizard.m_finish_page->get_text().get_items())
                             shown += item.m_text;
                         // The carriage returns sent inside the brackets are gone from the shown
                         // text, while the brackets and the percent sign remain.
                         EXPECT_NE(shown.find(L"Back at 50%n [b]soon"), std::wstring::npos)
                             << Zelk::Strings::to_utf8(shown);
                         EXPECT_FALSE(wizard.get_back_button().is_enabled());
                         EXPECT_FALSE(wizard.get_cancel_button().is_enabled());
                         EXPECT_EQ(wizard.get_next_button().get_text(), L"Finish");
                         // This last page closes with Finish, so run answers true even though the
                         // filter was not sent.
                         next(wizard);
                     }}));
    EXPECT_EQ(requests_of("Submit"), 0u);
}

// Each row goes a number of steps down the same road and then leaves, by the button or by Escape,
// so both ways out are tried on different pages.
TEST_F(FilterSubmitFormTest, CancelOnAnyPageSendsNothing)
{
    const auto to_license = [](PVN::FilterSubmitForm& wizard) { next(wizard); };
    const auto to_login = [](PVN::FilterSubmitForm& wizard) {
        accept(wizard);
        next(wizard);
    };
    const auto to_choice = [](PVN::FilterSubmitForm& wizard) {
        log_in(wizard, LOGIN, PASSWORD);
        next(wizard);
    };
    const struct
    {
        std::size_t steps;
        const char* page;
        bool escape;
    } rows[] = {{0, "welcome", false}, {1, "agreement", true}, {2, "login", false}, {3, "new or update", true}};
    for (const auto& row : rows)
    {
        std::vector<std::function<void(PVN::FilterSubmitForm&)>> steps{to_license, to_login, to_choice};
        // Keeps the first steps of the road. The login row has 2, which leaves the steps to the
        // agreement and to the login before the cancelling one. A number above 3 would add empty
        // functions that throw when called.
        steps.resize(row.steps);
        const bool escape = row.escape;
        steps.push_back([escape](PVN::FilterSubmitForm& wizard) {
            if (escape)
                press_key(wizard.get_form(), Qt::Key_Escape);
            else
                wizard.get_cancel_button().perform_click();
        });
        // The service keeps the requests of earlier rows, so the row's own logins are the
        // difference to this count.
        const std::size_t logins = requests_of("GetUserFilters");
        EXPECT_FALSE(run(steps)) << row.page;
        EXPECT_EQ(requests_of("Submit"), 0u) << row.page;
        // Only the last row, with 3 steps, gets past the login page, and it must have authorised
        // exactly once.
        EXPECT_EQ(requests_of("GetUserFilters") - logins, row.steps >= 3 ? 1u : 0u) << row.page;
    }
}

TEST_F(FilterSubmitFormTest, ARememberedLoginIsKeptOnlyProtected)
{
    const auto to_login = [](PVN::FilterSubmitForm& wizard) {
        next(wizard);
        accept(wizard);
        next(wizard);
    };
    EXPECT_FALSE(run({to_login,
                      [](auto& wizard) {
                          EXPECT_TRUE(wizard.m_login_page->get_remember_box().is_enabled());
                          EXPECT_FALSE(wizard.m_login_page->get_remember_box().is_checked());
                          log_in(wizard, LOGIN, PASSWORD);
                          // The choice takes effect with the Next that follows. The wizard is
                          // cancelled one page later, which must not undo it.
                          click_native(wizard.m_login_page->get_remember_box());
                          next(wizard);
                      },
                      [](auto& wizard) { wizard.get_cancel_button().perform_click(); }}));
    std::vector<std::uint8_t> blob;
    structure().get_stored_info(blob);
    // An empty blob would mean that nothing was remembered, and the search below would then prove
    // nothing.
    ASSERT_FALSE(blob.empty());
    // Writes the structure out at once, so that the file read next holds the remembered login as
    // well.
    structure().save_structure();
    std::ifstream saved(Zelk::Strings::to_utf8(structure().get_structure_path()), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    // In an empty or unreadable file no text would be found either, and the check would pass for
    // the wrong reason.
    ASSERT_FALSE(file.empty());
    for (const std::string& secret : {Zelk::Strings::to_utf8(LOGIN), Zelk::Strings::to_utf8(PASSWORD)})
    {
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;
        EXPECT_EQ(std::search(blob.begin(), blob.end(), secret.begin(), secret.end()), blob.end()) << secret;
    }

    // The next run shows it; unchecking the box and going on forgets it, even though the login then fails.
    EXPECT_FALSE(run({to_login,
                      [](auto& wizard) {
                          // The pages belong to the wizard and last as long as it does, so this
                          // reference stays good while Back and Next switch between them.
                          PVN::LoginPage& page = *wizard.m_login_page;
                          EXPECT_EQ(page.get_login_edit().get_text(), LOGIN);
                          EXPECT_EQ(page.get_password_edit().get_text(), PASSWORD);
                          EXPECT_TRUE(page.get_remember_box().is_checked());
                          // Back and forward keep the fields as they are.
                          back(wizard);
                          // Back led to the agreement, which starts unaccepted again, so the box
                          // has to be clicked once more to get forward.
                          accept(wizard);
                          next(wizard);
                          EXPECT_EQ(page.get_login_edit().get_text(), LOGIN);
                          click_native(page.get_remember_box());
                          log_in(wizard, LOGIN, L"wrong");
                          // Lives only to the end of this step, so the one message counted is that
                          // of the refused login.
                          ScriptedAlerts alerts;
                          next(wizard);
                          EXPECT_EQ(alerts.messages().size(), 1u);
                      },
                      [](auto& wizard) { wizard.get_cancel_button().perform_click(); }}));
    // The vector still holds the blob of the first run, so it can only be empty now if the call
    // replaced its contents.
    structure().get_stored_info(blob);
    EXPECT_TRUE(blob.empty());
}

TEST_F(FilterSubmitFormTest, ANewFilterIsRenderedThenSubmittedWithItsCategory)
{
    // Adds a percent sign followed by s to the brackets, for the pages that put the name into a
    // longer sentence.
    filter.set_localized_name(
        Zelk::LocalizedString(L"Copper 100%s [\rb]\rRays", Zelk::Languages::get_current_language()));
    answer_categories();
    // This local hides the fixture's pointer of the same name inside the test. The pointer stays
    // null, so run_steps submits the fixture's own filter.
    Submitted submitted;
    // The first submission fails and the second succeeds, which is why two requests are expected
    // at the end.
    answer_submission(submitted, {ns1__Result__Error, ns1__Result__Ok});
    ScriptedAlerts alerts;
    std::size_t alerts_before_wait = 0;
    // Uses the form that can wait, because the rendering goes on in the event loop for a time the
    // test does not know.
    const bool finished = run_steps({
        act([](auto& wizard) { next(wizard); }),
        act([](auto& wizard) {
            accept(wizard);
            next(wizard);
        }),
        act([](auto& wizard) {
            log_in(wizard, LOGIN, PASSWORD);
            next(wizard);
        }),
        act([](auto& wizard) { next(wizard); }),
        act([](auto& wizard) {
            expect_page(wizard, wizard.m_new_filter_page);
            next(wizard);
        }),
        act([](auto& wizard) {
            expect_page(wizard, wizard.m_about_page);
            next(wizard);
        }),
        act([&alerts, &alerts_before_wait](auto& wizard) {
            expect_page(wizard, wizard.m_render_page);
            EXPECT_EQ(wizard.m_render_page->get_title(), L"Rendering (1 of 9): Default Preset");
            EXPECT_FALSE(wizard.get_next_button().is_enabled());
            // The library may already have told something of its own, so the position of the next
            // message is kept instead of assuming it is the first.
            alerts_before_wait = alerts.messages().size();
            // Called on the page itself, because the disabled button would not pass the click on,
            // and the message about waiting would not be seen.
            wizard.m_render_page->next();
            expect_page(wizard, wizard.m_render_page);
        }),
        [](auto& wizard) { return wizard.m_render_page->get_current_image() > 8; },
        act([](auto& wizard) {
            const PVN::RenderPage& page = *wizard.m_render_page;
            EXPECT_EQ(page.get_title(), L"Rendering complete");
            EXPECT_EQ(page.get_rendered_count(), 9);
            EXPECT_TRUE(page.get_done_text().is_visible());
            EXPECT_FALSE(page.get_progress_bar().is_visible());
            EXPECT_TRUE(wizard.get_next_button().is_enabled());
            // Every image a JPEG file; the slot after the colour images stays empty.
            const auto& images = page.get_images();
            // A filter without surface channels: the nine colour images and the empty slot.
            ASSERT_EQ(images.size(), 10u);
            for (std::size_t slot = 0; slot < 9; ++slot)
            {
                ASSERT_GT(images[slot].size(), 2u) << slot;
                // The bytes FF D8 open every JPEG file, so two bytes are enough to tell that the
                // slot holds one.
                EXPECT_EQ(images[slot][0], 0xFF) << slot;
                EXPECT_EQ(images[slot][1], 0xD8) << slot;
            }
            EXPECT_TRUE(images[9].empty());
            next(wizard);
        }),
        act([](auto& wizard) {
            expect_page(wizard, wizard.m_ready_page);
            // The name is shown as it stands: neither a format nor mark-up.
            EXPECT_NE(shown_text(wizard.m_ready_page->get_text()).find(L"your filter Copper 100%s [b]Rays to the"),
                      std::wstring::npos)
                << Zelk::Strings::to_utf8(shown_text(wizard.m_ready_page->get_text()));
            // A failed submission stays here, and Next sends the same images again.
            next(wizard);
            // The service answered Error: the page stays, and nothing is rendered again before the
            // second Next.
            expect_page(wizard, wizard.m_ready_page);
            next(wizard);
        }),
        act([](auto& wizard) {
            expect_page(wizard, wizard.m_finish_page);
            EXPECT_EQ(wizard.m_finish_page->get_title(), L"Submit successful");
            EXPECT_FALSE(wizard.get_back_button().is_enabled());
            EXPECT_FALSE(wizard.get_cancel_button().is_enabled());
            EXPECT_EQ(wizard.get_next_button().get_text(), L"Finish");
            next(wizard);
        }),
    });
    EXPECT_TRUE(finished);
    // Guards the index on the next line.
    ASSERT_GT(alerts.messages().size(), alerts_before_wait);
    EXPECT_EQ(alerts.messages()[alerts_before_wait], L"Please wait, while all the required presets are rendered.");
    EXPECT_EQ(requests_of("SubmitFilterEx"), 2u);
    // Category 803 is Sky, the entry the page had selected by itself. Family 0 marks a filter
    // without an original. The values are those of the second request, which overwrote the first.
    EXPECT_EQ(submitted.category_id, 803);
    EXPECT_EQ(submitted.family_id, 0);
    ASSERT_GE(submitted.image_sizes.size(), 10u);
    EXPECT_GT(submitted.image_sizes[0], 2);
    // The upper 32 bits of the signature are the size to expect: a signature whose upper half is
    // 5000 gives 5000 after the shift, whatever its lower half holds.
    EXPECT_EQ(submitted.main_image_size,
              static_cast<long long>(
                  PVN::get_library_preview_images().at(PVN::get_default_standard_image_id()).image_signature >> 32));
}

TEST_F(FilterSubmitFormTest, AnUpdateNeedsItsNotesAndCarriesTheOriginalsFamily)
{
    const FaultsTold told;
    filter.set_localized_name(Zelk::LocalizedString(L"Copper Rays", Zelk::Languages::get_current_language()));
    // The user's own filter in the library, which the wizard submits through a copy.
    PVNLib::FilterInfo* record = visual->save_filter(PVNLib::clone_filter_info(filter), nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->is_user_filter());
    // Sets the fixture's pointer, so that run_steps builds the wizard over the library's record
    // instead of the fixture's filter.
    submitted = record;
    answer_earlier_submission(L"Copper Rays");
    ScriptedAlerts alerts;
    const auto to_about = std::vector<Step>{
        act([](auto& wizard) { next(wizard); }),
        act([](auto& wizard) {
            accept(wizard);
            next(wizard);
        }),
        act([](auto& wizard) {
            log_in(wizard, LOGIN, PASSWORD);
            next(wizard);
        }),
        act([](auto& wizard) {
            // An earlier submission of the same name: the update is offered and chosen.
            expect_page(wizard, wizard.m_new_update_page);
            EXPECT_FALSE(wizard.m_new_update_page->is_new_filter());
            next(wizard);
        }),
        act([](auto& wizard) {
            expect_page(wizard, wizard.m_update_filter_page);
            ASSERT_EQ(wizard.m_update_filter_page->get_user_filter_list().get_item_count(), 1);
            EXPECT_EQ(wizard.m_update_filter_page->get_selected_user_filter().m_family_id, 900);
            next(wizard);
        }),
    };
    std::vector<Step> steps = to_about;
    steps.push_back(act([this, &alerts, record](auto& wizard) {
        // The type did not change: no category is chosen.
        expect_page(wizard, wizard.m_about_page);
        // Counted first, since the library's own notices may already be in the list; the refused
        // Next must add exactly one.
        const std::size_t before = alerts.messages().size();
        next(wizard);
        expect_page(wizard, wizard.m_about_page);
        ASSERT_EQ(alerts.messages().size(), before + 1);
        EXPECT_EQ(alerts.messages().back(),
                  L"You must provide the update notes so that the users can see what's new in this update.");
        // Inside the edit window: the notes go into the last text field, then OK.
        Zelk::OS::Environment* environment = &application->get_environment();
        // Queued before the click, because the click does not return until the edit window is
        // closed. The timer fires inside that window's own loop, where the running form is the
        // edit window and not the wizard.
        QTimer::singleShot(0, [environment] {
            Controls::Form* editing = Controls::Form::get_running_form(*environment);
            ASSERT_NE(editing, nullptr);
            std::vector<Controls::LocalizedEdit*> edits;
            find_controls(*editing, edits);
            ASSERT_FALSE(edits.empty());
            // The last match is the notes field because find_controls keeps the order of the
            // window; a text field added after it would receive the notes instead.
            edits.back()->set_localized_text(
                Zelk::LocalizedString(L"Brighter rays", Zelk::Languages::get_current_language()));
            static_cast<Controls::PushButton*>(editing->get_default_button())->perform_click();
        });
        // As the user clicks it: the edit is saved over the filter's file at once, and the library's own record of
        // the filter holds it, so that the library shows it and its next save of the filter keeps it.
        click_native(wizard.m_about_page->get_edit_button());
        EXPECT_EQ(record->get_update_notes().get_value(), L"Brighter rays");
        // The wizard edits its own copy, so the notes seen in the record above must have been
        // carried over to it.
        EXPECT_NE(&wizard.get_filter_info(), record);
        const std::wstring path = record->get_path();
        // Saves the record once more from its own contents. Had the notes been written to the file
        // alone, this save would lose them, and the file read back below would show it.
        visual->save_filter(PVNLib::clone_filter_info(*record), record, nullptr);
        PVNLib::FilterInfo saved;
        PVNLib::Version version;
        ASSERT_EQ(saved.load(path, version), PVNLib::FILTER_READ_OK);
        EXPECT_EQ(saved.get_update_notes().get_value(), L"Brighter rays");
    }));
    steps.push_back(act([](auto& wizard) {
        expect_page(wizard, wizard.m_about_page);
        EXPECT_EQ(wizard.get_filter_info().get_update_notes().get_value(), L"Brighter rays");
        // The update keeps the original's family and sends no category.
        const PVN::SubmissionIds ids = wizard.m_ready_page->get_submission_ids();
        EXPECT_EQ(ids.category_id, 0);
        EXPECT_EQ(ids.family_id, 900);
        next(wizard);
    }));
    steps.push_back(act([](auto& wizard) {
        expect_page(wizard, wizard.m_render_page);
        // Back leads to the information page and from there to the original's choice.
        back(wizard);
        expect_page(wizard, wizard.m_about_page);
        back(wizard);
        expect_page(wizard, wizard.m_update_filter_page);
    }));
    // Rendering had begun: leaving asks first, and No stays. Going on again resumes the interrupted image.
    std::vector<std::wstring> questions;
    steps.push_back(act([&questions](auto& wizard) {
        // Answers just the question raised in this step. The texts are copied out before it ends,
        // to be compared after the run.
        ScriptedAlerts answers({L"No"});
        wizard.get_cancel_button().perform_click();
        expect_page(wizard, wizard.m_update_filter_page);
        questions = answers.messages();
        next(wizard);
    }));
    steps.push_back(act([](auto& wizard) {
        expect_page(wizard, wizard.m_about_page);
        next(wizard);
    }));
    steps.push_back([](auto& wizard) { return wizard.m_render_page->get_current_image() > 8; });
    steps.push_back(act([](auto& wizard) {
        // Exactly nine despite the interruption: no image was left out or counted twice.
        EXPECT_EQ(wizard.m_render_page->get_rendered_count(), 9);
        next(wizard);
    }));
    // A full queue is no failure: the finish page says so.
    steps.push_back(act([](auto& wizard) {
        expect_page(wizard, wizard.m_ready_page);
        next(wizard);
    }));
    steps.push_back(act([](auto& wizard) {
        expect_page(wizard, wizard.m_finish_page);
        EXPECT_EQ(wizard.m_finish_page->get_title(), L"Too many filters in the queue");
        EXPECT_FALSE(wizard.get_back_button().is_enabled());
        EXPECT_FALSE(wizard.get_cancel_button().is_enabled());
        EXPECT_EQ(wizard.get_next_button().get_text(), L"Finish");
        next(wizard);
    }));
    // Declared here, after the fixture's pointer was set, because from this line on the name means
    // the local. The steps are only run below, so the answer is in place in time.
    Submitted submitted;
    answer_submission(submitted, {ns1__Result__LimitReached});
    EXPECT_TRUE(run_steps(std::move(steps)));
    EXPECT_EQ(questions, (std::vector<std::wstring>{L"If you cancel the submission process now, the next time you "
                                                    L"decide to submit this filter you will have to re-render all "
                                                    L"the required images from scratch. Cancel anyway?"}));
    // The update is sent without a category and with family 900, the one chosen from the list of
    // earlier submissions.
    EXPECT_EQ(submitted.category_id, 0);
    EXPECT_EQ(submitted.family_id, 900);
}

TEST_F(FilterSubmitFormTest, APageThatCannotBeFilledSaysWhyAndBackLeadsToThePageBefore)
{
    // Lasts for the whole test, since the failure is raised by a click inside the wizard's run.
    const FaultsTold told;
    // The library offers no category for the filter's type.
    answer_categories(false);
    ScriptedAlerts alerts;
    EXPECT_FALSE(run({[](auto& wizard) { next(wizard); },
                      [](auto& wizard) {
                          accept(wizard);
                          next(wizard);
                          log_in(wizard, LOGIN, PASSWORD);
                          next(wizard);
                      },
                      [](auto& wizard) {
                          expect_page(wizard, wizard.m_new_update_page);
                          // As the user clicks it: the failure is told over the window.
                          click_native(wizard.get_next_button());
                      },
                      [](auto& wizard) {
                          // The category page is shown without categories; Back leads to the choice before it.
                          expect_page(wizard, wizard.m_new_filter_page);
                          EXPECT_TRUE(wizard.get_back_button().is_enabled());
                          back(wizard);
                      },
                      [](auto& wizard) {
                          // The failed page left the road behind it intact: the choice is shown
                          // again and the wizard can be left as usual.
                          expect_page(wizard, wizard.m_new_update_page);
                          wizard.get_cancel_button().perform_click();
                      }}));
    const std::vector<std::wstring> messages = alerts.messages();
    // Searched for in the whole list, because the library's notices about the refreshed structure
    // may stand before or after it.
    EXPECT_NE(std::find(messages.begin(), messages.end(), L"Category list is empty."), messages.end());
}

} // namespace
