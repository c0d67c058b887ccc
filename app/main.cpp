// pounce: the game's executable. Log lines go to standard error; standard output is the driver's and the
// summary's alone.
#include "app/modes.h"
#include "app/options.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    // A reader that goes away must end the driver with an error, not kill it mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    // A file size limit must fail the store's write, which keeps it pending, not kill the game.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    auto parsed = app::parseOptions(argc, argv, std::cout, std::cerr);
    if (!parsed.options) return parsed.exitCode;
    return app::run(*parsed.options, std::cin, std::cout, std::cerr);
}
