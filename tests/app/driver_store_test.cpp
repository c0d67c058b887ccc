// What the driver and the executable answer when the store cannot save a write.
#include "driver_fixture.h"

#include "engine/engine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace {

using nlohmann::json;

// Another process's connection holding the write lock, as a second game or a sqlite shell would.
class LockHolder {
public:
    // BEGIN EXCLUSIVE takes the lock at once, while a plain BEGIN would wait for the first
    // statement that needs it. EXPECT is used because the fatal ASSERT macros cannot be used in a
    // constructor.
    explicit LockHolder(const std::filesystem::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~LockHolder() { sqlite3_close(db_); } // closing rolls back and releases the lock
    // A copy would close the same connection twice.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// Returns normally whether or not the value reached the file, so a "not ok" reply to this
// operation has to come from the driver's own look at the store.
int writeCoins(int coins) {
    engine::Engine::current().prefs().setInt("coins", coins);
    return coins;
}
int echo(int value) { return value; }

class DriverStoreTest : public testing_support::DriverFixture {
protected:
    DriverStoreTest() {
        engine().operations().staticOp("Store.WriteCoins", &writeCoins);
        engine().operations().staticOp("Store.Echo", &echo);
    }
    static bool mentions(const json& reply, const std::string& text) {
        return reply.value("error", "").find(text) != std::string::npos;
    }
};

TEST_F(DriverStoreTest, AWriteTheStoreCannotSaveAnswersNotOkAndLandsAtAFrameEndOnceItCan) {
    {
        // The inner scope sets how long the lock lasts: it is released at the closing brace,
        // before the step that must succeed in saving.
        LockHolder other(engine().prefs().file());
        const json set = send(R"({"cmd":"set_prefs","prefs":{"name":{"type":"string","value":"Tig"}}})");
        EXPECT_EQ(set["ok"], false);
        EXPECT_TRUE(mentions(set, "not saved") && mentions(set, "locked")) << set.dump();
        EXPECT_EQ(ok(R"({"cmd":"prefs"})")["prefs"]["name"]["value"], "Tig") << "reads see the pending write";

        const json call = send(R"({"cmd":"call","op":"Store.WriteCoins","args":[7]})");
        EXPECT_EQ(call["ok"], false);
        EXPECT_TRUE(mentions(call, "Store.WriteCoins") && mentions(call, "not saved")) << call.dump();
        EXPECT_EQ(ok(R"({"cmd":"call","op":"Store.Echo","args":[1]})")["result"], 1)
            << "an operation that wrote nothing is not blamed for earlier writes";
        // The step itself is answered with ok while the lock is held, and both writes, "name" and
        // "coins", stay pending instead of being lost.
        ok(R"({"cmd":"step","frames":2})");
        EXPECT_EQ(engine().prefs().pendingCount(), 2u);
    }
    ok(R"({"cmd":"step"})");
    EXPECT_TRUE(engine().prefs().allSaved());
    ok(R"({"cmd":"set_prefs","prefs":{"name":{"type":"string","value":"Leo"}}})");
    ok(R"({"cmd":"quit"})");
    // Reads after a restart show what was really stored: "Leo" replaced "Tig", and the 7 is the
    // value whose call was answered as not saved.
    restart();
    EXPECT_EQ(engine().prefs().getString("name"), "Leo");
    EXPECT_EQ(engine().prefs().getInt("coins"), 7);
}

TEST_F(DriverStoreTest, QuitWithWritesStillUnsavedSaysSoAndStillQuits) {
    // Held until the test ends, so the quit cannot save its one pending change.
    LockHolder other(engine().prefs().file());
    EXPECT_EQ(send(R"({"cmd":"set_prefs","prefs":{"coins":{"type":"int","value":3}}})")["ok"], false);
    const json quit = send(R"({"cmd":"quit"})");
    EXPECT_EQ(quit["ok"], false);
    EXPECT_TRUE(mentions(quit, "1 change") && mentions(quit, "not saved")) << quit.dump();
    EXPECT_TRUE(driver.quitRequested());
}

} // namespace
