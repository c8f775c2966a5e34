// An application fixture that takes the window handlers' failures into a list instead of stopping the program,
// for tests that check what a handler reports.
#pragma once

#include "Application/ApplicationTestSupport.h"

#include "Zelk_Core/HandlerGuard.h"

#include <vector>

namespace ParvaneApplicationTest
{

class ReportedFailuresFixture : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        reported().clear();
        previous = Zelk::OS::install_handler_reporter(&record_report);
        stops = Zelk::OS::set_handler_fault_stops(false);
    }
    void TearDown() override
    {
        Zelk::OS::set_handler_fault_stops(stops);
        Zelk::OS::install_handler_reporter(previous);
        ApplicationFixture::TearDown();
    }
    // The failures reported since the test began, in order.
    static std::vector<Zelk::OS::HandlerFailure>& reported()
    {
        static std::vector<Zelk::OS::HandlerFailure> failures;
        return failures;
    }

private:
    static void record_report(const Zelk::OS::HandlerFailure& failure) { reported().push_back(failure); }

    Zelk::OS::HandlerReporter previous = nullptr;
    bool stops = true;
};

} // namespace ParvaneApplicationTest
