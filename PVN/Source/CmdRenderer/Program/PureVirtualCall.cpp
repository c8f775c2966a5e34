// The slot of every pure virtual function in the renderer's virtual tables, as the C++ runtime's own does it: a
// message on the standard error, then std::terminate. Defined in the program, which is linked at a fixed address,
// the linker fills the some 12,000 slots itself; the runtime's definition would leave each to the dynamic loader
// at every start, writing to most pages of the tables.
#include <exception>

#include <unistd.h>

extern "C" [[noreturn]] void __cxa_pure_virtual()
{
    static const char message[] = "pure virtual method called\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    std::terminate();
}
