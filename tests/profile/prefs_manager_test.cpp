/*
 * These tests check the saved profile from two sides: through PrefsManager's static calls and
 * through the raw key store beneath them. PrefsManager takes no engine argument, so what it writes
 * is looked up in the store of the fixture's current engine. Key names are tested literally,
 * because a renamed key would leave saved progress unread. The last test takes the same values
 * through a restart and through the operations table, where calls are made by name.
 */
#include "engine_fixture.h"
#include "profile/operations.h"
#include "profile/prefs_manager.h"

#include <limits>

using namespace profile;

namespace {

class PrefsManagerTest : public testing_support::EngineTest {
protected:
    // Raw access to the keys, to tell a stored value from a default that merely reads the same.
    engine::Prefs& store() { return engine().prefs(); }
};

// Defaults are not uniform: ability status starts at 1 while ability state starts at 0, and levels
// and sound start at 1. The check for an empty store has to stay last, since it covers every read
// before it.
TEST_F(PrefsManagerTest, FreshInstallReadsAsTheDefaultsAndCreatesNothing) {
    EXPECT_EQ(PrefsManager::GetCurrentLevel(), 1);
    EXPECT_EQ(PrefsManager::GetGameMode(), "free");
    EXPECT_EQ(PrefsManager::GetLevelMode(), 1);
    EXPECT_EQ(PrefsManager::GetLevelLocking(), 1);
    EXPECT_EQ(PrefsManager::GetSnowLevelLocking(), 1);
    EXPECT_EQ(PrefsManager::GetDesertLevelLocking(), 1);
    EXPECT_EQ(PrefsManager::GetCoinsValue(), 0);
    EXPECT_EQ(PrefsManager::GetSelectedPlayerValue(), 0);
    EXPECT_EQ(PrefsManager::GetGameQuality(), 6);
    EXPECT_FLOAT_EQ(PrefsManager::GetSound(), 1.0f);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(PrefsManager::GetAbilityStatus(n), 1) << "slot " << n;
    for (int n = 0; n < 5; ++n) EXPECT_EQ(PrefsManager::GetAbilityState(n), 0) << "ability " << n;
    for (int n = 1; n < 8; ++n) EXPECT_EQ(PrefsManager::GetPlayerState(n), 0) << "animal " << n;
    // Six flags in one check: the sum is 0 when each of them is, given that none is negative.
    EXPECT_EQ(PrefsManager::GetTutorial() + PrefsManager::GetPrivacyPolicy() + PrefsManager::GetRateUs() +
                  PrefsManager::GetTryAnimal() + PrefsManager::GetFreeModeStatus() + PrefsManager::GetFirstTimeGame(),
              0);
    EXPECT_TRUE(store().entries().empty()) << "reads never create keys";
}

TEST_F(PrefsManagerTest, SetPlayerStateAlwaysRecordsTheLastUnlocked) {
    // The state written is 0, yet animal 5 is still recorded as the last one. hasKey() is needed
    // here, because an animal that was never written reads as 0 too.
    PrefsManager::SetPlayerState(5, 0);
    EXPECT_TRUE(store().hasKey("player5"));
    EXPECT_EQ(PrefsManager::GetPlayerState(5), 0);
    EXPECT_EQ(PrefsManager::GetLastUnlockPlayer(), 5);
}

TEST_F(PrefsManagerTest, UnLockAllVehicleUnlocksBelowTheCountAndRefusesCountsNoRosterHas) {
    struct Case {
        int total;
        int lastUnlocked; // -1: refused, nothing written
        int playerKeys;
    };
    // A count of 8 writes player1 to player7 and records 7 as the last. A count of 1 writes no
    // player key but is accepted, with 0 as the last. The maximum itself is allowed, and one more
    // is refused. The extreme ints show that the range is checked before any loop or subtraction.
    const Case cases[] = {{8, 7, 7},
                          {1, 0, 0},
                          {PrefsManager::kMaxUnlockCount, PrefsManager::kMaxUnlockCount - 1,
                           PrefsManager::kMaxUnlockCount - 1},
                          {PrefsManager::kMaxUnlockCount + 1, -1, 0},
                          {std::numeric_limits<int>::max(), -1, 0},
                          {0, -1, 0},
                          {std::numeric_limits<int>::min(), -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // The cases share one store, so keys left by the previous count would be counted again.
        store().deleteAll();
        PrefsManager::UnLockAllVehicle(c.total);
        // Wiping the store does not clear the log, so the text searched for includes the count;
        // otherwise one refusal would be found again by later cases.
        const bool refusal = engine().log().contains(
            "UnLockAllVehicle: " + std::to_string(c.total) + " animals is outside", engine::LogLevel::Error);
        int keys = 0;
        // rfind with position 0 matches only at the start of the key. "UnlockLastPlayer" is
        // therefore not counted as an animal.
        for (const auto& e : store().entries())
            if (e.key.rfind("player", 0) == 0) {
                ++keys;
                EXPECT_EQ(std::get<int>(e.value), 1) << e.key;
            }
        EXPECT_EQ(keys, c.playerKeys);
        EXPECT_FALSE(store().hasKey("player0")) << "animal 0 is never written";
        if (c.lastUnlocked < 0) {
            EXPECT_TRUE(store().entries().empty());
            EXPECT_TRUE(refusal);
        } else {
            EXPECT_EQ(PrefsManager::GetLastUnlockPlayer(), c.lastUnlocked);
            EXPECT_FALSE(refusal);
        }
    }
    EXPECT_TRUE(engine().log().contains("Call Unlock All vehicle", engine::LogLevel::Debug));
}

TEST_F(PrefsManagerTest, KeyFamiliesAndCaseAreKeptApart) {
    // Both calls use number 3 but land under different keys, AbilityNo3 and Ability3. If they
    // shared one, the second write would turn 4 charges into 1.
    PrefsManager::SetAbalityStatus(3, 4);  // venom charges
    PrefsManager::SetAbilityState(3, 1);   // the tornado flag
    EXPECT_EQ(store().getInt("AbilityNo3", -1), 4);
    EXPECT_EQ(store().getInt("Ability3", -1), 1);

    PrefsManager::SetSound(0.0f);
    PrefsManager::SetLevelMode(0);
    PrefsManager::SetFreeModeStatus(1);
    PrefsManager::SetLastUnlockPlayer(2);
    PrefsManager::SetSelectedPlayerValue(4);
    for (const char* key : {"sounds", "selectMode", "FreeModeunlock", "UnlockLastPlayer", "SELECTEDPlayer"})
        EXPECT_TRUE(store().hasKey(key)) << key;
    // The same names with one or two letters in the other case. The store tells case apart, so a
    // corrected spelling would be a new, empty key.
    for (const char* key : {"Sounds", "SelectMode", "FreeModeUnlock", "unlockLastPlayer", "SelectedPlayer"})
        EXPECT_FALSE(store().hasKey(key)) << key;
    // Both of these default to 1, so a stored 0 has to be told apart from a missing key.
    EXPECT_FLOAT_EQ(PrefsManager::GetSound(), 0.0f);
    EXPECT_EQ(PrefsManager::GetLevelMode(), 0);
}

TEST_F(PrefsManagerTest, WritesSurviveARestartAndReachTheOperationsTable) {
    profile::registerOperations(engine().operations());
    // As in the direct call, 8 is a count and not an index: animals 1 to 7 are unlocked, which the
    // checks after the restart rely on.
    const engine::Value eight[] = {8};
    engine().operations().call(engine(), "PrefsManager.UnLockAllVehicle", eight);
    const engine::Value mode[] = {std::string("challange")};
    engine().operations().call(engine(), "PrefsManager.SetGameMode", mode);
    restart();
    EXPECT_EQ(PrefsManager::GetGameMode(), "challange");
    EXPECT_EQ(PrefsManager::GetPlayerState(7), 1);
    // The restart brings a new engine whose operations table has to be filled again; only the
    // stored values carry over.
    profile::registerOperations(engine().operations());
    EXPECT_EQ(std::get<int>(engine().operations().call(engine(), "PrefsManager.GetLastUnlockPlayer", {})), 7);
    // Text where a number is expected and a name nobody registered both end in an OperationError,
    // so a caller has one type to catch.
    const engine::Value wrong[] = {std::string("x")};
    EXPECT_THROW(engine().operations().call(engine(), "PrefsManager.SetCoinsValue", wrong), engine::OperationError);
    EXPECT_THROW(engine().operations().call(engine(), "PrefsManager.NoSuchKey", {}), engine::OperationError);
}

} // namespace
