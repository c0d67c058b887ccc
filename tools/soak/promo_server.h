#pragma once
// The promotion server of the soak, on loopback: the six placements' descriptors and their icons, a new
// version of everything whenever the soak asks (the game then refreshes its cache files at its next start),
// and every body it ever sent, which is what the cache files may hold.
#include "data_checks.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace soak {

class PromoServer {
public:
    PromoServer();
    ~PromoServer();
    PromoServer(const PromoServer&) = delete;
    PromoServer& operator=(const PromoServer&) = delete;

    // A settings file for `pounce --settings` that points every placement here.
    void writeSettings(const std::filesystem::path& file) const;
    // Every descriptor one version up, each listing new icons.
    void bump();
    // What each cache file may hold: one of the bodies sent for it.
    std::vector<CacheRule> cacheRules() const;

    // Icon files of `dataDir` that hold no icon of the game their cached descriptor lists at their place
    // (any version of that game's icon will do): one text each, naming the file and what it holds.
    std::vector<std::string> staleIcons(const std::filesystem::path& dataDir) const;

    // Descriptor downloads that brought a placement a version no earlier download had.
    long refreshes() const;
    long descriptorRequests() const;
    long iconRequests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace soak
