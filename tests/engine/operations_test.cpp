/*
 * Checks the registry that lets text such as "Counter.Bump" call C++ methods and free functions
 * with a list of values. The fixture registers a small component and a few static functions, then
 * makes one inactive and one active instance. A call splits the name into type and operation,
 * picks the overload by argument count, converts the arguments, and runs on a live instance or as
 * a static function. Failures come back as an OperationError, and the tests compare its text,
 * since the wording has to tell the caller what was wrong.
 */
#include "engine_fixture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The methods leave results that tell them apart: Set(3, 4) stores 34, a value that shows which
// overload ran and that the arguments arrived in order.
struct Counter : Component {
    int count = 0;
    float scale = 1.0f;
    void Bump() { ++count; }
    void Set(int n) { count = n; }
    void Set(int a, int b) { count = a * 10 + b; }
    void Scale(float s) { scale = s; }
    int Count() const { return count; }
    std::string Say(std::string word, bool loud) { return loud ? word + "!" : word; }
};
// Has a Bump of its own, to show that equal names on two types stay separate, and a two-argument
// Add that clashes with the static Calc.Add.
struct Other : Component {
    void Bump() {}
    void Add(int, int) {}
};
// Stays without a registration, for the cases where a component is unknown to the registry.
struct Unregistered : Component {};

int add(int a, int b) { return a + b; }
float half(float x) { return x / 2.0f; }
int zero() { return 0; }
// Takes no arguments, so it collides with Counter.Bump when registered under that name.
void nothing() {}

class OperationsTest : public testing_support::EngineTest {
protected:
    OperationsTest() {
        // Set is overloaded, so its address is ambiguous without the casts. The registry tells the
        // two apart by their number of arguments.
        ops().type<Counter>("Counter")
            .op("Bump", &Counter::Bump)
            .op("Set", static_cast<void (Counter::*)(int)>(&Counter::Set))
            .op("Set", static_cast<void (Counter::*)(int, int)>(&Counter::Set))
            .op("Scale", &Counter::Scale)
            .op("Count", &Counter::Count)
            .op("Say", &Counter::Say);
        ops().staticOp("Calc.Add", &add);
        ops().staticOp("Calc.Half", &half);
        ops().staticOp("Calc.Half", &zero); // an overload by arity
        // An inactive Counter made first: calls by type go to the first live one.
        auto& sleeping = engine().createObject("sleeping");
        // Were the inactive instance chosen, the checks on counter would see no change.
        sleeping.addComponent<Counter>();
        sleeping.setActive(false);
        counter = &engine().createObject("counter").addComponent<Counter>();
    }
    Operations& ops() { return engine().operations(); }
    Value call(std::string_view op, std::vector<Value> args = {}) { return ops().call(engine(), op, args); }
    // Points at the active instance, which belongs to the engine.
    Counter* counter;
};

TEST_F(OperationsTest, CallsFindTheOverloadByArityAndCheckTheArguments) {
    struct Case {
        const char* op;
        std::vector<Value> args;
        Value result;                       // on success
        std::function<bool()> effect;       // on success
        std::optional<std::string> error;   // a fragment of the OperationError
    };
    // The cases share one counter and run in order: Count expects the 34 left by the Set before
    // it. An int is accepted where a float is wanted, but 1.5 is refused for an int and 1 for a
    // bool. When no overload fits the argument count, the message describes the one-argument Set,
    // which was registered first.
    const std::vector<Case> cases = {
        {"Counter.Bump", {}, {}, [&] { return counter->count == 1; }, {}},
        {"Counter.Set", {7}, {}, [&] { return counter->count == 7; }, {}},
        {"Counter.Set", {3, 4}, {}, [&] { return counter->count == 34; }, {}},
        {"Counter.Count", {}, Value(34), {}, {}},
        {"Counter.Scale", {2}, {}, [&] { return counter->scale == 2.0f; }, {}},
        {"Counter.Scale", {0.5f}, {}, [&] { return counter->scale == 0.5f; }, {}},
        {"Counter.Say", {std::string("go"), true}, Value(std::string("go!")), {}, {}},
        {"Calc.Add", {2, 3}, Value(5), {}, {}},
        {"Calc.Half", {3}, Value(1.5f), {}, {}},
        {"Calc.Half", {}, Value(0), {}, {}},
        {"Counter.Set", {1, 2, 3}, {}, {}, "Counter.Set(int) takes 1 argument, got 3"},
        {"Counter.Set", {1.5f}, {}, {}, "Counter.Set(int): argument 1 must be int, got 1.5"},
        {"Counter.Say", {std::string("go"), 1}, {}, {}, "argument 2 must be bool, got 1"},
        {"Calc.Add", {1}, {}, {}, "Calc.Add(int, int) takes 2 arguments, got 1"},
        {"Counter.Nope", {}, {}, {}, "unknown operation 'Counter.Nope'"},
        {"Calc.Nope", {}, {}, {}, "unknown operation 'Calc.Nope'"},
        {"Countr.Bump", {}, {}, {}, "unknown operation 'Countr.Bump': no type 'Countr' is registered"},
        {"CounterBump", {}, {}, {}, "operation names are Type.Operation"},
        {"Counter.", {}, {}, {}, "operation names are Type.Operation"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.op) + " with " + std::to_string(c.args.size()) + " argument(s)";
        try {
            const Value result = call(c.op, c.args);
            // The streamed text is evaluated only if the expectation fails, so the optional is
            // read only when it holds a message.
            EXPECT_FALSE(c.error) << what << " should fail with " << *c.error;
            EXPECT_EQ(result, c.result) << what;
            if (c.effect) {
                EXPECT_TRUE(c.effect()) << what;
            }
        } catch (const OperationError& e) {
            // An assertion rather than an expectation, because the next line reads the optional
            // and must not run when it is empty.
            ASSERT_TRUE(c.error) << what << " failed: " << e.what();
            EXPECT_NE(std::string(e.what()).find(*c.error), std::string::npos) << what << ": " << e.what();
        }
    }
}

TEST_F(OperationsTest, InstanceCallsNeedALiveInstanceAndReachItsOwnOperationsOnly) {
    counter->gameObject().setActive(false);
    // The inner handler checks the exact text and then throws again, so the outer macro still
    // fails the test if nothing was thrown at all.
    EXPECT_THROW(
        {
            try {
                call("Counter.Bump");
            } catch (const OperationError& e) {
                EXPECT_STREQ(e.what(), "no live Counter for Counter.Bump");
                throw;
            }
        },
        OperationError);
    counter->gameObject().setActive(true);

    ops().type<Other>("Other").op("Bump", &Other::Bump);
    auto& other = counter->gameObject().addComponent<Other>();
    // callOn takes the operation name without its type, since the component passed in already
    // decides where to look.
    ops().callOn(other, "Bump", {});
    EXPECT_EQ(counter->count, 0) << "an operation of the same name on another type is that type's own";
    ops().callOn(*counter, "Bump", {});
    EXPECT_EQ(counter->count, 1);

    auto& stranger = counter->gameObject().addComponent<Unregistered>();
    // Without a registered name, the name of the C++ type is used.
    EXPECT_EQ(ops().typeNameOf(stranger), "Unregistered");
    try {
        ops().callOn(stranger, "Bump", {});
        FAIL() << "an unregistered component has no operations";
    } catch (const OperationError& e) {
        EXPECT_STREQ(e.what(), "no operation 'Bump' on Unregistered");
    }
    try {
        // Asks for an overload without running it; with no arguments neither Set fits, and the
        // error quotes the one-argument version.
        ops().find(*counter, "Set", 0);
        FAIL() << "no Set without arguments";
    } catch (const OperationError& e) {
        EXPECT_NE(std::string(e.what()).find("takes 1 argument, got 0"), std::string::npos) << e.what();
    }
}

TEST_F(OperationsTest, AnUnregisteredTypeIsLoggedOnceByName) {
    // Counts warnings that contain the name in single quotes, so a longer name that merely
    // includes it is not counted.
    const auto warningsAbout = [&](const std::string& name) {
        int n = 0;
        for (const auto& line : engine().log().lines())
            if (line.level == LogLevel::Warning && line.text.find("'" + name + "'") != std::string::npos) ++n;
        return n;
    };
    EXPECT_THROW(call("Countr.Bump"), OperationError);
    EXPECT_THROW(call("Countr.Set", {1}), OperationError);
    // This is the third mention of Countr, after two failed calls, and together they must leave a
    // single warning.
    EXPECT_FALSE(ops().expectType("Countr"));
    EXPECT_FALSE(ops().expectType("AdsManager"));
    EXPECT_EQ(warningsAbout("Countr"), 1);
    EXPECT_EQ(warningsAbout("AdsManager"), 1);
    EXPECT_TRUE(ops().expectType("Counter"));
    EXPECT_TRUE(ops().expectType("Calc")) << "a class of static operations is a type too";
    EXPECT_THROW(call("Counter.Nope"), OperationError);
    EXPECT_EQ(warningsAbout("Counter"), 0) << "a registered type with an unknown operation is not a missing type";
}

TEST_F(OperationsTest, RegisteringAnOperationTwiceFailsAtRegistration) {
    struct Case {
        const char* what;
        std::function<void()> reg;
        std::optional<std::string> error; // none: allowed
    };
    // A clash is decided by the number of arguments, not their types: Scale takes a float, yet it
    // collides with Set(int). Static and instance operations share the same names, so either one
    // can block the other.
    const std::vector<Case> cases = {
        {"instance op again", [&] { ops().type<Counter>("Counter").op("Bump", &Counter::Bump); },
         "Counter.Bump with 0 arguments is registered twice"},
        {"overload again", [&] { ops().type<Counter>("Counter").op("Set", &Counter::Scale); },
         "Counter.Set with 1 argument is registered twice"},
        {"static op again", [&] { ops().staticOp("Calc.Add", &add); }, "Calc.Add with 2 arguments is registered twice"},
        {"static over an instance op", [&] { ops().staticOp("Counter.Bump", &nothing); },
         "Counter.Bump with 0 arguments is registered twice"},
        {"instance op over a static one", [&] { ops().type<Other>("Calc").op("Add", &Other::Add); },
         "Calc.Add with 2 arguments is registered twice"},
        {"the same type under a second name", [&] { ops().type<Counter>("Tally"); },
         "one component type registered as 'Counter' and as 'Tally'"},
        {"a second type under a taken name", [&] { ops().type<Unregistered>("Counter"); },
         "two component types registered as 'Counter'"},
        {"a new operation of a registered type", [&] { ops().type<Counter>("Counter").op("Reset", &Counter::Bump); },
         {}},
        {"a new overload by arity", [&] { ops().staticOp("Calc.Add", &half); }, {}},
    };
    for (const auto& c : cases) {
        try {
            c.reg();
            EXPECT_FALSE(c.error) << c.what << " should fail with " << *c.error;
        } catch (const OperationError& e) {
            ASSERT_TRUE(c.error) << c.what << ": " << e.what();
            // Compares the whole message, not a fragment as in the call tests.
            EXPECT_EQ(std::string(e.what()), *c.error) << c.what;
        }
    }
    // What was allowed works; what was refused left the first registration in place.
    call("Counter.Reset");
    // Reset was registered with the address of Bump, so one call adds one.
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(call("Calc.Add", {4, 5}), Value(9));
    // One argument now reaches half, giving 4 / 2 = 2.0, while two arguments still reach add.
    EXPECT_EQ(call("Calc.Add", {4}), Value(2.0f));
    // The refused attempt to register the type as "Tally" must not have changed its name.
    EXPECT_EQ(ops().typeNameOf(*counter), "Counter");
}

} // namespace
