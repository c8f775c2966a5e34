// A second start of the program in tests: hands its arguments to the running instance over the request
// channel. Arguments: the channel, then what a user would pass (links and files). Prints "forwarded" or
// "nothing" and exits 0, or exits 1 when no instance answered the handshake, 2 on an error.
#include "PVNCommon/RequestChannel.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::vector<std::wstring> arguments;
    for (int i = 2; i < argc; ++i)
        arguments.push_back(Zelk::Strings::from_utf8(argv[i]));
    try
    {
        bool forwarded = false;
        if (!PVNCommon::forward_to_running_instance(forwarded, arguments, Zelk::Strings::from_utf8(argv[1])))
            return 1;
        std::printf("%s\n", forwarded ? "forwarded" : "nothing");
        return 0;
    }
    catch (const Zelk::Exception& error)
    {
        std::printf("error: %s\n", Zelk::Strings::to_utf8(error.get_message()).c_str());
        return 2;
    }
}
