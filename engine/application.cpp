/*
 * Answers what the game asks about its device (memory, network, quality level), opens web
 * addresses, and passes pause and focus changes to the engine. Memory is measured once at
 * construction, while the network is probed on demand and the answer reused for up to a second;
 * overrides take precedence over both. Setters for outside conditions announce the change through
 * fromOutside before storing it. openURL records each request whether or not it is launched, and
 * the processes it starts stay in children_ until reapChildren collects them.
 */
#include "engine/application.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine {

namespace {
constexpr std::array<std::string_view, 7> kQualityNames = {"Very Low", "Low",   "Medium", "High",
                                                           "Very High", "Ultra", "Maximum"};

// Linux names of mobile-data links (modems, PPP, the radio interfaces of phones).
constexpr std::array<std::string_view, 6> kCarrierPrefixes = {"wwan", "wwp", "ppp", "rmnet", "ccmni", "pdp"};

// `prefix` must be lowercase, as only `text` is lowered.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Addresses of store and policy pages identify the build, so logs show only where a URL goes.
std::string shortForm(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) {
        const auto colon = url.find(':');
        // Without "://", only a scheme of up to 16 characters is shown: "mailto:a@b" becomes
        // "mailto:...". A later colon is taken as part of the content, so nothing of the text is
        // logged.
        return colon == std::string_view::npos || colon > 16 ? std::string("(no scheme)")
                                                             : std::string(url.substr(0, colon)) + ":...";
    }
    std::string_view rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    std::string out = std::string(url.substr(0, sep)) + "://" + std::string(rest);
    if (url.size() > sep + 3 + rest.size()) out += "/...";
    return out;
}

// Falls back to sysconf when /proc/meminfo is absent or cannot be understood; an unreadable file
// simply gives empty text. The product is computed as long long because bytes of memory overflow a
// 32-bit long. 0 means the size is unknown.
int measureMemoryMb() {
    std::ifstream in("/proc/meminfo");
    std::stringstream text;
    text << in.rdbuf();
    if (auto mb = parseMemTotalMb(text.str())) return *mb;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    return 0;
}

std::vector<NetInterface> listInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::map<std::string, NetInterface> byName;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        // getifaddrs lists an interface once per address, so entries are merged by name. An eth0
        // with an IPv4 and an IPv6 address becomes one record, and each flag is kept once any of
        // its entries has set it.
        NetInterface& n = byName[a->ifa_name];
        n.name = a->ifa_name;
        // IFF_UP alone says the interface is enabled; IFF_RUNNING adds that it is operational,
        // which an unplugged cable typically is not.
        n.up = n.up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
        n.loopback = n.loopback || (a->ifa_flags & IFF_LOOPBACK);
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            n.hasAddress = true;
    }
    ::freeifaddrs(list);
    std::vector<NetInterface> out;
    for (auto& [name, n] : byName) out.push_back(std::move(n));
    return out;
}
} // namespace

const char* toString(NetworkReachability r) {
    switch (r) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "?";
}

// A usable link that is not mobile decides the answer at once; a mobile one is only remembered, as
// a later entry may still be local. With rmnet0 and wlan0 both usable the result is the local
// network in either order. This judges links and addresses, not whether a remote host answers.
NetworkReachability reachabilityOf(std::span<const NetInterface> interfaces) {
    bool carrier = false;
    for (const auto& n : interfaces) {
        if (!n.up || n.loopback || !n.hasAddress) continue;
        const bool mobile = std::any_of(kCarrierPrefixes.begin(), kCarrierPrefixes.end(),
                                        [&](std::string_view p) { return startsWithNoCase(n.name, p); });
        if (!mobile) return NetworkReachability::ReachableViaLocalAreaNetwork;
        carrier = true;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

std::optional<int> parseMemTotalMb(std::string_view text) {
    constexpr std::string_view key = "MemTotal:";
    for (std::size_t pos = 0; pos < text.size();) {
        // The min lets a last line without a newline be read; `pos` then passes the end and stops
        // the loop.
        const auto end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        long long kb = 0;
        // from_chars skips no leading blanks, which is why they are stripped above. It reports
        // overflow through `ec`, and `rest` points just past the digits, where the unit begins.
        const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
        if (ec != std::errc() || kb <= 0) return std::nullopt;
        std::string_view unit(rest, static_cast<std::size_t>(line.data() + line.size() - rest));
        while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        if (unit != "kB") return std::nullopt;
        const long long mb = kb / 1024;
        // "MemTotal: 8000000 kB" gives 8000000 / 1024 = 7812. Less than 1024 kB would round to 0,
        // which callers read as unknown, so it yields no value.
        return mb > 0 && mb < (1LL << 31) ? std::optional<int>(static_cast<int>(mb)) : std::nullopt;
    }
    return std::nullopt;
}

bool isWebAddress(std::string_view url) {
    std::size_t prefix = 0;
    if (startsWithNoCase(url, "https://")) prefix = 8;
    else if (startsWithNoCase(url, "http://")) prefix = 7;
    else return false;
    if (url.size() == prefix || url[prefix] == '/' || url[prefix] == '?' || url[prefix] == '#') return false;
    return std::none_of(url.begin(), url.end(), [](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        return u <= 0x20 || u == 0x7f;
    });
}

Application::Application(Engine& engine) : engine_(engine), measuredMemoryMb_(measureMemoryMb()) {
    // The default launcher captures `this`, so it must not be used beyond the life of this object.
    launcher_ = [this](const std::string& url, std::string& error) { return spawnOpener(url, error); };
}

// Collects openers that have already finished; it does not wait for those still running.
Application::~Application() { reapChildren(); }

void Application::openURL(std::string_view url) {
    OpenedUrl record{std::string(url), false, engine_.time().frameCount()};
    const std::string where = shortForm(url);
    if (!isWebAddress(url)) {
        engine_.log().warning("openURL: " + where + " is not an http or https address; not opened");
    } else if (!allowExternalOpen_) {
        engine_.log().info("openURL: " + where + " recorded (opening is off in this mode)");
    } else {
        std::string error;
        // An empty launcher counts as a failure, with an empty error text. `launched` stays false
        // for refused and recorded-only addresses too, so the list alone does not tell these cases
        // apart.
        record.launched = launcher_ && launcher_(record.url, error);
        if (!record.launched) engine_.log().warning("openURL: could not open " + where + ": " + error);
    }
    urls_.push_back(std::move(record));
}

bool Application::spawnOpener(const std::string& url, std::string& error) {
    // argv only, never a shell: the address reaches xdg-open as one argument whatever it contains. Its
    // output goes to standard error, as standard output may be carrying the driver's replies.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    std::string program = "xdg-open";
    // argv needs writable char pointers, hence the local copies of both strings.
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno. A 0 means the process was
    // started, not that a page was shown.
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    children_.push_back(pid);
    return true;
}

// WNOHANG keeps this from blocking. A result of 0 means the child is still running and its pid
// stays; ECHILD means there is nothing left to collect, so the pid is dropped. Finished children
// that are not collected would linger as zombies.
void Application::reapChildren() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

void Application::quit() {
    ++quitCalls_;
    engine_.quit();
}

// The override wins over the configured size, which wins over the measurement; a configured value
// of 0 or less counts as not set.
int Application::systemMemorySize() const {
    if (memoryOverride_) return *memoryOverride_;
    if (engine_.config().memoryMb > 0) return engine_.config().memoryMb;
    return measuredMemoryMb_;
}

NetworkReachability Application::internetReachability() {
    if (reachOverride_) return *reachOverride_;
    if (engine_.config().offline) return NetworkReachability::NotReachable;
    const double now = engine_.time().realtimeSinceStartup();
    // A negative `probedAt_` forces a probe. After one at 10.0 s, a call at 10.9 s reuses the
    // answer and one at 11.0 s probes again. An override or offline mode returns earlier and
    // leaves this cache untouched.
    if (probedAt_ < 0.0 || now - probedAt_ >= 1.0) {
        probed_ = prober_ ? prober_() : reachabilityOf(listInterfaces());
        // Reported at every probe, during frames too: what the device says is outside input.
        if (auto* watcher = engine_.outsideWatcher())
            watcher->outside(OutsideEvent{OutsideEvent::Kind::Probe, {}, static_cast<double>(probed_)});
        probedAt_ = now;
    }
    return probed_;
}

void Application::setInternetReachability(NetworkReachability r) {
    // `outside` is a named local so that whatever fromOutside returns lives until the override has
    // been stored.
    const auto outside = engine_.fromOutside(
        [&] { return OutsideEvent{OutsideEvent::Kind::Reachability, {}, static_cast<double>(r)}; });
    reachOverride_ = r;
}

void Application::clearInternetReachability() {
    // Sends -1 in place of a reachability value, as there is no longer an override to report.
    const auto outside = engine_.fromOutside([] { return OutsideEvent{OutsideEvent::Kind::Reachability, {}, -1.0}; });
    reachOverride_.reset();
}

void Application::setSystemMemorySize(int mb) {
    const auto outside = engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::MemoryMb, {}, static_cast<double>(mb)}; });
    // Zero or a negative size removes the override, while the event above carries the number as it
    // was given.
    memoryOverride_ = mb > 0 ? std::optional<int>(mb) : std::nullopt;
}

void Application::setQualityLevel(int level) {
    // Out-of-range levels are pulled to the nearest end: with seven names, 9 becomes 6 and -1
    // becomes 0.
    quality_ = std::clamp(level, 0, static_cast<int>(kQualityNames.size()) - 1);
}

std::span<const std::string_view> Application::qualityNames() { return kQualityNames; }

void Application::pause(bool paused) {
    // A repeated state returns before the event, so neither the event nor the engine call happens
    // twice. `paused_` is stored before setPaused, so a nested call with the same value ends here
    // as well.
    if (paused == paused_) return;
    const auto outside =
        engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::Pause, {}, paused ? 1.0 : 0.0}; });
    paused_ = paused;
    engine_.setPaused(paused);
}

void Application::focus(bool focused) {
    if (focused == focused_) return;
    const auto outside =
        engine_.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::Focus, {}, focused ? 1.0 : 0.0}; });
    // Stored before the engine is told, in the same order as in pause.
    focused_ = focused;
    engine_.setFocused(focused);
}

} // namespace engine
