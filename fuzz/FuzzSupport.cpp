#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "Zelk_Core/Strings.h"

namespace ParvaneFuzz {

void fail(const Zelk::Exception& exception, const char* why)
{
    const std::string text = Zelk::Strings::to_utf8(Zelk::describe_exception(exception));
    std::fprintf(stderr, "fuzz: %s: %s\n", why, text.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace ParvaneFuzz
