#pragma once
// Application: the device and the process as game code sees them. URLs, quits and device facts are
// recorded so that tests and the driver can read what the game asked for; nothing leaves the process
// unless the window allows it, and then only a web address, handed to xdg-open as one argv entry.
#include "engine/engine.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
const char* toString(NetworkReachability r);

// One network interface as the reachability probe sees it.
struct NetInterface {
    std::string name;
    bool up = false; // up and running
    bool loopback = false;
    bool hasAddress = false; // an IPv4 or IPv6 address
};

// Local network when an interface other than a mobile-data one is usable, mobile data when only such
// interfaces are, otherwise not reachable. Loopback, down and address-less interfaces do not count.
NetworkReachability reachabilityOf(std::span<const NetInterface> interfaces);
// MemTotal of a /proc/meminfo text in MB, or nothing when the line is missing or malformed.
std::optional<int> parseMemTotalMb(std::string_view meminfo);
// An http:// or https:// address with a host and no spaces or control characters.
bool isWebAddress(std::string_view url);

struct OpenedUrl {
    std::string url;
    bool launched = false; // handed to the desktop
    long frame = 0;
};

class Application final : public System {
public:
    explicit Application(Engine& engine);
    ~Application() override;

    // Records `url`; opens it on the desktop only when external opening is allowed and it is a web address.
    void openURL(std::string_view url);
    const std::vector<OpenedUrl>& openedUrls() const { return urls_; }
    // Set for a player at the window; off in tests, the driver, replays, screenshots and autoplay.
    bool allowExternalOpen() const { return allowExternalOpen_; }
    void setAllowExternalOpen(bool allow) { allowExternalOpen_ = allow; }
    // What opens a web address on the desktop; returns false with a reason on failure. Replaceable for tests.
    using Launcher = std::function<bool(const std::string& url, std::string& error)>;
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    // Records the request and quits the engine (components hear onApplicationQuit, the store is saved).
    void quit();
    int quitCalls() const { return quitCalls_; }

    // Device memory in MB: set at run time, else EngineConfig::memoryMb when > 0, else MemTotal.
    int systemMemorySize() const;
    // A value <= 0 goes back to the configured or measured size.
    void setSystemMemorySize(int mb);

    // Set at run time, else not reachable when the engine is offline, else from the network interfaces
    // (probed at most once a second of real time).
    NetworkReachability internetReachability();
    void setInternetReachability(NetworkReachability r);
    void clearInternetReachability();
    // What the device says when probed, in place of its network interfaces (a replay answers as recorded).
    using Prober = std::function<NetworkReachability()>;
    void setProber(Prober prober) { prober_ = std::move(prober); }

    // Level index into qualityNames(), clamped.
    int qualityLevel() const { return quality_; }
    void setQualityLevel(int level);
    static std::span<const std::string_view> qualityNames();

    bool fog() const { return fog_; }
    void setFog(bool on) { fog_ = on; }
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleepSetting = -2;
    // Seconds of no touch before the screen dims, or one of the constants above.
    int sleepTimeout() const { return sleepTimeout_; }
    void setSleepTimeout(int t) { sleepTimeout_ = t; }
    // Frames per second the window aims at; -1 is the platform's default.
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : -1; }

    // Going to the background and back, and focus: components hear of a change (not of a repeat), and the
    // store is saved on pausing.
    void pause(bool paused);
    void focus(bool focused);
    bool isPaused() const { return paused_; }
    bool isFocused() const { return focused_; }

    void frameEnd() override { reapChildren(); }
    void shutdown() override { reapChildren(); }

private:
    bool spawnOpener(const std::string& url, std::string& error);
    void reapChildren();

    Engine& engine_;
    std::vector<OpenedUrl> urls_;
    bool allowExternalOpen_ = false;
    Launcher launcher_;
    std::vector<pid_t> children_;
    int quitCalls_ = 0;
    int measuredMemoryMb_ = 0;
    std::optional<int> memoryOverride_;
    std::optional<NetworkReachability> reachOverride_;
    Prober prober_;
    NetworkReachability probed_ = NetworkReachability::NotReachable;
    double probedAt_ = -1.0;
    int quality_ = 6;
    bool fog_ = false;
    int sleepTimeout_ = kSystemSleepSetting;
    int targetFrameRate_ = -1;
    bool paused_ = false;
    bool focused_ = true;
};

} // namespace engine
