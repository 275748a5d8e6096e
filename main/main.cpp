#include "main/GameProgram.h"

#include <cstdint>

int main(int argc, char** argv)
{
    // The static constructors have run before main on the host. Crash reports trace the stack up to the start-up
    // code's call of main.
    return RunGameProgram(argc, argv, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}
