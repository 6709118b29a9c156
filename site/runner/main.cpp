#include "site/runner/Runner.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    return site::RunNandsite({argv + 1, argv + argc}, std::cout, std::cerr, isatty(STDERR_FILENO));
}
