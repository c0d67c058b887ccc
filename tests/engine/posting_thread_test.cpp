#include "engine_fixture.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using PostingTest = testing_support::EngineTest;

TEST_F(PostingTest, ActionsPostedFromOtherThreadsRunInOrderOnTheNextFrame) {
    std::vector<int> seen;
    std::atomic<int> posted{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 100; ++i) {
                engine().post([&seen, w, i] { seen.push_back(w * 1000 + i); });
                ++posted;
            }
        });
    // The main thread keeps running frames while the workers post.
    while (posted.load() < 400) engine().frame(1.0 / 60);
    for (auto& t : workers) t.join();
    engine().frame(1.0 / 60);
    ASSERT_EQ(seen.size(), 400u);
    for (int w = 0; w < 4; ++w) {
        std::vector<int> mine;
        for (int v : seen)
            if (v / 1000 == w) mine.push_back(v);
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end())) << "one thread's actions keep their order";
    }
}

TEST_F(PostingTest, NothingRunsBeforeTheNextFrame) {
    bool ran = false;
    std::thread([&] { engine().post([&] { ran = true; }); }).join();
    EXPECT_FALSE(ran);
    engine().frame(1.0 / 60);
    EXPECT_TRUE(ran);
}

// An action posted from a worker that throws something that is not a std::exception is logged like any other
// failure; the frame still ends (its destroys run) and hands the thread's current engine back.
TEST_F(PostingTest, AnActionThatThrowsAnythingIsLoggedAndTheFrameStillEnds) {
    bool after = false;
    std::thread([&] {
        engine().post([] { throw 42; });
        engine().post([] { throw std::runtime_error("network gone"); });
        engine().post([&] { after = true; });
    }).join();
    testing_support::TempDir otherDir;
    engine::Engine other(engine::EngineConfig{otherDir.path(), 1, engine::LogLevel::Off}); // now current
    engine::Ref<engine::GameObject> doomed = engine().createObject("doomed");
    engine().destroy(*doomed);

    engine().frame(1.0 / 60);
    EXPECT_TRUE(after) << "the actions after a failing one still run";
    EXPECT_FALSE(doomed) << "the end-of-frame destroys ran";
    EXPECT_EQ(&engine::Engine::current(), &other);
    EXPECT_TRUE(engine().log().contains("posted action failed: an exception that is not a std::exception",
                                        engine::LogLevel::Error));
    EXPECT_TRUE(engine().log().contains("posted action failed: network gone", engine::LogLevel::Error));
}

} // namespace
