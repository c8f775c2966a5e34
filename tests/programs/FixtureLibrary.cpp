// Writes the small example filter library of the tests into a data folder, for the sessions that start the
// program on it.
//
//   parvane_fixture_library data-folder
#include "support/FixtureLibrary.h"

#include "Zelk_Core/Strings.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s data-folder\n", argv[0]);
        return 2;
    }
    try
    {
        ParvaneTest::write_fixture_library(Zelk::Strings::from_utf8(argv[1]), PARVANE_EXAMPLES_DIR);
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%ls\n", error.get_message().c_str());
        return 1;
    }
    return 0;
}
