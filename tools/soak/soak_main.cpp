// pounce_soak: kills the game at random moments, again and again, and checks that nothing it had reported
// saved is lost and no file it keeps is torn. `make soak` runs it; see tools/soak/soak_run.h.
#include "promo_server.h"
#include "soak_run.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;

// Exit status: 0 when the run was clean and made as many kills as asked, 1 when something was
// found or the kills fell short, 2 when the soak could not run.
int main(int argc, char** argv) {
    // A game that dies while a request is on its way must not take the soak with it.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App cli{"pounce_soak: kills pounce with SIGKILL at random moments of scripted play and checks that every "
                 "write it acknowledged survives, the store passes its integrity check and no cache file is torn",
                 "pounce_soak"};
    soak::SoakOptions options;
    // build/<preset>/tools/pounce_soak -> build/<preset>/app/pounce
    std::string pounce = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "pounce").string();
    std::string workDir;
    bool keep = false;
    cli.add_option("--pounce", pounce, "The game's executable")->capture_default_str();
    // The lower bound of 1 matters: with zero kills the loop would never start, and a soak that
    // tested nothing would count as clean.
    cli.add_option("--kills", options.kills, "Kills to make")->capture_default_str()->check(CLI::Range(1, 1'000'000));
    cli.add_option("--seed", options.seed, "Seed of the kill moments and the scripted play")->capture_default_str();
    cli.add_option("--max-delay", options.maxDelay, "Latest moment of a random kill, in seconds after the start")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 600.0));
    cli.add_option("--work-dir", workDir, "Directory for the data, traces and the game's log (default: a fresh one "
                                          "under the temporary directory, removed when the soak is clean)");
    cli.add_flag("--keep", keep, "Keep the work directory even when the soak is clean");
    cli.add_flag("--verbose", options.verbose, "A line after every kill");
    cli.add_flag("--echo", options.echo, "Every driver command and the start of its reply");
    // The options above are bound by reference, so their values hold only from here on. The macro
    // returns from main by itself on --help or a bad argument.
    CLI11_PARSE(cli, argc, argv);

    options.pounce = pounce;
    bool fresh = false;
    if (workDir.empty()) {
        // mkdtemp replaces the six X characters in place, so afterwards the string holds the name
        // of the directory it made.
        std::string pattern = (fs::temp_directory_path() / "pounce-soak-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::cerr << "pounce_soak: cannot make a work directory under " << fs::temp_directory_path() << "\n";
            return 2;
        }
        workDir = pattern;
        // Only a directory made here may be deleted at the end; one given with --work-dir stays,
        // even after a clean soak.
        fresh = true;
    }
    options.workDir = workDir;
    try {
        // Every placement downloads from here; half the starts find a newer version to refresh their cache with.
        soak::PromoServer promo;
        fs::create_directories(options.workDir);
        const fs::path settings = options.workDir / "promo-settings.json";
        promo.writeSettings(settings);
        options.extraArgs = {"--settings", settings.string()};
        // The hooks capture promo by reference, and promo lives only inside this try block. They
        // must not be called once runSoak has returned, although options itself lives longer.
        options.cacheRules = [&] { return promo.cacheRules(); };
        options.mismatched = [&](const fs::path& data) { return promo.staleIcons(data); };
        options.beforeRun = [&](std::mt19937_64& random) {
            if (std::bernoulli_distribution(0.5)(random)) promo.bump();
        };
        options.report = [&] {
            return fmt::format("promotion refreshes: {} (descriptor downloads of a newer version); {} descriptor and "
                               "{} icon downloads\n",
                               promo.refreshes(), promo.descriptorRequests(), promo.iconRequests());
        };
        const soak::SoakCounts counts = soak::runSoak(options, std::cout);
        // The count of kills is compared as well, because runSoak gives up after a limited number
        // of runs: 150 kills of 200 without a finding still end with status 1.
        const bool clean = counts.clean() && counts.kills == options.kills;
        if (fresh && clean && !keep) fs::remove_all(options.workDir);
        else std::cout << "work directory kept: " << options.workDir.string() << "\n";
        return clean ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "pounce_soak: " << e.what() << "\n";
        return 2;
    }
}
