// A refresh killed while it writes icons leaves every icon whole: the old bytes or the new, never a mix.
#include "engine/files.h"
#include "promo/promo_utils.h"
#include "promo_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <span>
#include <string>
#include <thread>

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(PromoIconKill, AWriterKilledAtAnyMomentLeavesEachIconTheOldOrTheNewBytes) {
    testing_support::TempDir dir("pounce-promo-kill");
    const engine::Files files(dir.path());
    // Big enough that a write takes a while; different sizes, so a torn file cannot pass for either.
    const std::string oldBytes = testing_support::promoIconPng(300, 200, 1);
    const std::string newBytes = testing_support::promoIconPng(200, 300, 2) + testing_support::noise(50'000);
    constexpr int kIcons = 4;
    auto name = [](int i) { return promo::cache::iconName(promo::kSelfCrossPromoFiles, i); };

    std::mt19937 rng(13);
    for (int round = 0; round < 25; ++round) {
        for (int i = 0; i < kIcons; ++i) ASSERT_TRUE(files.writeBytes(name(i), bytesOf(oldBytes)));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n) (void)files.writeBytes(name(n % kIcons), bytesOf(n % 2 ? oldBytes : newBytes));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 20'000)(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        for (int i = 0; i < kIcons; ++i) {
            auto got = files.readText(name(i));
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_TRUE(*got == oldBytes || *got == newBytes) << "round " << round << " icon " << i << ": "
                                                              << got->size() << " bytes";
        }
    }
}

} // namespace
