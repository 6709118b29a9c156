#include "site/runner/Runner.h"

#include <iostream>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A file that the job opens must not take the number of a closed standard stream, or the log
    // or the verdicts would be written into it. Open only for reading, a stand-in still fails
    // every write, so that a closed standard output is still noticed.
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) < 0)
            open("/dev/null", O_RDONLY);
    }
    return site::RunNandsite({argv + 1, argv + argc}, std::cout, std::cerr, isatty(STDERR_FILENO));
}
