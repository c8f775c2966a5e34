// Process entry of every program built on the framework: the program body runs inside
// initialize; finalize shuts the program object down afterwards.
#include "Zelk_Core/Kernel.h"

int main(int argc, char** argv)
{
    Zelk::Kernel::StartParameters parameters;
    parameters.argument_count = argc;
    parameters.wide_arguments = nullptr;
    parameters.narrow_arguments = argv;
    parameters.quiet = false;
    const bool ran = Zelk::Kernel::initialize(parameters);
    const bool finished = Zelk::Kernel::finalize();
    return ran && finished ? 0 : -1;
}
