#pragma once
// A driver over a fresh engine, with every reply checked for the protocol's shape.
#include "app/driver.h"

#include "engine_fixture.h"

#include <nlohmann/json.hpp>

#include <string>

namespace testing_support {

class DriverFixture : public EngineTest {
protected:
    // Sends one line; the reply must be one line holding one JSON object with a boolean "ok".
    nlohmann::json send(const std::string& line) {
        const std::string text = driver.handle(line);
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        nlohmann::json reply = nlohmann::json::parse(text);
        EXPECT_TRUE(reply.is_object() && reply.contains("ok") && reply["ok"].is_boolean()) << text;
        return reply;
    }
    nlohmann::json ok(const std::string& line) {
        nlohmann::json reply = send(line);
        EXPECT_EQ(reply["ok"], true) << line << " -> " << reply.dump();
        return reply;
    }
    // Sends a line that must be refused with `error` in its text, without running a frame.
    void refused(const std::string& line, const std::string& error) {
        const long before = engine().time().frameCount();
        const nlohmann::json reply = send(line);
        EXPECT_EQ(reply["ok"], false) << line.substr(0, 80);
        EXPECT_NE(reply.value("error", "").find(error), std::string::npos)
            << line.substr(0, 80) << " -> " << reply.value("error", "");
        EXPECT_EQ(engine().time().frameCount(), before) << "a refused command runs no frame: " << line.substr(0, 80);
    }

    // The int the profile holds at `key`, read through the driver; -1 where it holds none.
    int prefInt(const std::string& key) {
        const nlohmann::json prefs = ok(R"({"cmd":"prefs"})")["prefs"];
        return prefs.contains(key) ? prefs[key]["value"].get<int>() : -1;
    }

    app::Driver driver{engine()};
};

} // namespace testing_support
