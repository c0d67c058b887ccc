/*
 * Builds small grounds out of flat boxes in the engine's mesh, then checks point sampling, routes
 * and walking agents against answers worked out by hand or by an independent search. The mesh is
 * the state shared by sampling, routing and agents, so a test lays its ground first and asks
 * afterwards. Sampling is tried on its own, then routes as lists of corners, then agents that take
 * a destination and move along the route as frames are stepped. The last test feeds the mesh from
 * scene objects instead of direct calls.
 */
#include "engine_fixture.h"

#include "engine/game_object.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using namespace platform::nav;

namespace {

class NavTest : public testing_support::EngineTest {
protected:
    // Looked up on each call rather than stored, so calls made after restart() do not go through a
    // reference taken before it.
    NavMesh& mesh() { return engine().service<NavMesh>(); }
    AreaMask walkable() { return mesh().areaMask("Walkable"); }

    // A 3 x 3 field of 2 x 2 cells with water in the middle one.
    void pond() {
        // The water covers 2 to 4 on both axes in a field of 0 to 6. Neighbouring cells share an
        // edge and do not overlap, so a route across the field depends on the mesh joining regions
        // that merely touch.
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z)
                mesh().addBox({2.0f * x, 2.0f * z}, {2.0f * x + 2, 2.0f * z + 2}, 0.0f,
                              x == 1 && z == 1 ? "Water" : "Walkable");
    }
    // The bounds are pulled in by 0.01 so that a route touching the bank, say at the corner (2, 0,
    // 2), does not count as wet. Height is ignored.
    static bool inPond(const Vec3& p) { return p.x > 2.01f && p.x < 3.99f && p.z > 2.01f && p.z < 3.99f; }

    // The position is set before the component is added, so the agent starts out where the test
    // wants it. The object name matters: a later test searches the log for 'walker'.
    NavAgent& agentAt(const Vec3& p) {
        auto& o = engine().createObject("walker");
        o.transform().setPosition(p);
        return o.addComponent<NavAgent>();
    }
};

TEST_F(NavTest, SamplePositionFindsTheNearestGroundWithinTheRadius) {
    mesh().addBox({0, 0}, {4, 4}, 0.0f);
    mesh().addBox({10, 0}, {14, 4}, 0.0f, "Road");
    struct Case {
        Vec3 point;
        float radius;
        AreaMask mask;
        bool found;
        Vec3 at;
    };
    // Asked for after the Road box exists, because a name the mesh does not know yields 0 and a
    // zero mask matches no ground.
    const AreaMask road = mesh().areaMask("Road");
    // The radius limits the distance in three dimensions, height included. Off the corner, (-1, 0,
    // -1) is about 1.41 from (0, 0, 0) and so within 1.5. From (8, 0, 2) the road is 2 away and
    // the field 4, so a radius of 2.5 reaches the road alone. A negative radius or a NaN
    // coordinate gives no hit.
    const std::vector<Case> cases{
        {{2, 0, 2}, 0.1f, walkable(), true, {2, 0, 2}},       // on the ground
        {{2, 1.5f, 2}, 2.0f, walkable(), true, {2, 0, 2}},    // above it
        {{5.5f, 0, 2}, 2.0f, walkable(), true, {4, 0, 2}},    // beside it, within reach
        {{5.5f, 0, 2}, 1.0f, walkable(), false, {}},          // beside it, out of reach
        {{-1, 0, -1}, 1.5f, walkable(), true, {0, 0, 0}},     // off a corner
        {{2, 3.0f, 2}, 2.0f, walkable(), false, {}},          // too high above
        {{11, 0, 2}, 0.5f, walkable(), false, {}},            // road ground, but not in the mask
        {{11, 0, 2}, 0.5f, road, true, {11, 0, 2}},
        {{8, 0, 2}, 2.5f, kAllAreas, true, {10, 0, 2}},       // nearer the road than the field
        {{2, 0, 2}, -1.0f, kAllAreas, false, {}},
        {{NAN, 0, 2}, 5.0f, kAllAreas, false, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto hit = mesh().samplePosition(c.point, c.radius, c.mask);
        // Has to be an assertion that ends the test: the lines below dereference the hit and
        // compare it with a position that is filled in just for the found cases.
        ASSERT_EQ(hit.has_value(), c.found) << "case " << i;
        if (!hit) continue;
        EXPECT_NEAR(glm::distance(hit->position, c.at), 0.0f, 1e-4f) << "case " << i;
        EXPECT_NEAR(hit->distance, glm::distance(c.point, c.at), 1e-4f) << "case " << i;
    }
    EXPECT_EQ(mesh().areaMask("Walkable"), 1u);
    EXPECT_EQ(mesh().areaMask("Lava"), 0u) << "an unknown area matches nothing";
}

// The straight line from start to end crosses the water between x = 2 and x = 4, so the mask alone
// decides between a detour and a direct route.
TEST_F(NavTest, RouteGoesAroundRegionsOutsideTheMaskAndStraightThroughThemOtherwise) {
    pond();
    const Vec3 from{1, 0, 3}, to{5, 0, 3};

    const NavPath around = mesh().calculatePath(from, to, walkable());
    ASSERT_EQ(around.status, PathStatus::Complete);
    // Passing the pond at z = 2 or at z = 4 is equally long, so the test checks the corner count
    // and the length but not the side. The length is a diagonal of about 1.41, then 2 along the
    // bank, then another diagonal, about 4.83.
    ASSERT_EQ(around.corners.size(), 4u) << "start, two banks of the pond, end";
    EXPECT_EQ(around.corners.front(), from);
    EXPECT_EQ(around.corners.back(), to);
    EXPECT_NEAR(around.length(), 2.0f + 2.0f * std::sqrt(2.0f), 1e-3f) << "hugs the pond's corners";
    // Right corners do not prove that the legs between them are dry, so points along each leg are
    // sampled, at most about 0.1 units apart.
    for (std::size_t i = 1; i < around.corners.size(); ++i)
        for (float t = 0; t <= 1.0f; t += 0.05f)
            EXPECT_FALSE(inPond(glm::mix(around.corners[i - 1], around.corners[i], t))) << "leg " << i;

    const NavPath across = mesh().calculatePath(from, to, kAllAreas);
    EXPECT_EQ(across.status, PathStatus::Complete);
    // The line runs through three cells, yet the borders between them must leave no extra corners.
    EXPECT_EQ(across.corners, (std::vector<Vec3>{from, to})) << "one straight line when nothing is in the way";
}

TEST_F(NavTest, RouteThroughANarrowDoorTurnsAtTheDoorPost) {
    mesh().addBox({0, 0}, {10, 10}, 0.0f);
    mesh().addBox({10, 4}, {12, 5}, 0.0f); // the door
    mesh().addBox({12, 0}, {22, 10}, 0.0f);
    // The direct line rises 0.4 in z per unit of x, so it would leave the door at (12, 5.4), past
    // the post at z = 5. Bending at that post is enough: the line from the start to it enters the
    // door at about z = 4.27, clear of the other side.
    const Vec3 from{1, 0, 1}, to{21, 0, 9}, post{12, 0, 5};
    const NavPath p = mesh().calculatePath(from, to, walkable());
    ASSERT_EQ(p.status, PathStatus::Complete);
    ASSERT_EQ(p.corners.size(), 3u);
    EXPECT_NEAR(glm::distance(p.corners[1], post), 0.0f, 1e-4f);
    EXPECT_NEAR(p.length(), glm::distance(from, post) + glm::distance(post, to), 1e-3f);
}

TEST_F(NavTest, OverlappingRegionsJoinThroughTheirOverlap) {
    mesh().addBox({0, 0}, {10, 2}, 0.0f);
    mesh().addBox({8, 0}, {10, 10}, 0.0f); // an L, the corner square in both
    const NavPath p = mesh().calculatePath({1, 0, 1}, {9, 0, 9}, walkable());
    ASSERT_EQ(p.status, PathStatus::Complete);
    // Both legs, from (1, 1) to (8, 2) and from (8, 2) to (9, 9), span 7 by 1 units, hence twice
    // the root of 50.
    EXPECT_NEAR(p.length(), 2.0f * std::sqrt(50.0f), 1e-3f) << "round the inner corner (8, 2)";
    // The slack of 0.001 keeps rounding at the inner corner from failing a point that lies right
    // on the edge.
    auto onL = [](const Vec3& q) { return (q.z <= 2.001f && q.x >= -0.001f) || q.x >= 7.999f; };
    for (std::size_t i = 1; i < p.corners.size(); ++i)
        for (float t = 0; t <= 1.0f; t += 0.02f) EXPECT_TRUE(onL(glm::mix(p.corners[i - 1], p.corners[i], t)));
}

TEST_F(NavTest, EndsOffTheGroundOrOutOfReach) {
    mesh().addBox({0, 0}, {4, 4}, 0.0f);
    // Shares the line x = 4 with the field when seen from above, but the height difference of 3
    // keeps the two from joining.
    mesh().addBox({4, 0}, {8, 4}, 3.0f);  // a ledge too high to climb
    mesh().addBox({20, 0}, {24, 4}, 0.0f); // an island
    struct Case {
        Vec3 from, to;
        PathStatus status;
        Vec3 end;
    };
    // An end beside the ground is moved onto it and the route still counts as Complete. An end on
    // ground that cannot be reached gives Partial, and the route stops at the reachable point
    // nearest to it. A start 1 unit off is accepted, one 5 units off is Invalid.
    const std::vector<Case> cases{
        {{1, 0, 1}, {3, 0, 3}, PathStatus::Complete, {3, 0, 3}},
        {{-1, 0, 1}, {3, 0, 3}, PathStatus::Complete, {3, 0, 3}},    // start just off the edge is put on it
        {{1, 0, 1}, {5, 0, 2}, PathStatus::Complete, {4, 0, 2}},     // end just off the edge
        {{1, 0, 1}, {22, 0, 2}, PathStatus::Partial, {4, 0, 2}},     // the island: as near as the field goes
        {{1, 0, 1}, {6, 3, 2}, PathStatus::Partial, {4, 0, 2}},      // the ledge
        {{-5, 0, 1}, {3, 0, 3}, PathStatus::Invalid, {}},            // start far off the ground
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const NavPath p = mesh().calculatePath(c.from, c.to, walkable());
        ASSERT_EQ(p.status, c.status) << "case " << i;
        // Invalid routes have no corners, so the loop must move on before back() is called on an
        // empty vector.
        if (c.status == PathStatus::Invalid) {
            EXPECT_TRUE(p.corners.empty());
            continue;
        }
        EXPECT_NEAR(glm::distance(p.corners.back(), c.end), 0.0f, 1e-4f) << "case " << i;
    }
}

// Compares the router with a plain flood fill over the same grid, which settles independently
// whether two cells are connected.
TEST_F(NavTest, RoutesThroughRandomMazesStayOnTheGroundAndReachWhatIsConnected) {
    constexpr int n = 8;
    // The fixed seed repeats the same mazes on each run, which keeps the totals checked at the end
    // stable. It is created outside the loop so that the mazes differ from one another.
    Random rng(11);
    int routes = 0, partial = 0;
    for (int maze = 0; maze < 30; ++maze) {
        // Clears the ground of the previous maze, which would otherwise bridge cells that are
        // closed in this one.
        restart();
        bool open[n][n];
        // A cell stays closed when the draw from 0 to 3 gives 0, so roughly a quarter of the grid
        // is missing.
        for (int x = 0; x < n; ++x)
            for (int z = 0; z < n; ++z)
                if ((open[x][z] = rng.range(0, 4) != 0)) mesh().addBox({1.0f * x, 1.0f * z}, {x + 1.0f, z + 1.0f}, 0);
        // The bounds are tested before the array is read, so callers may pass neighbours outside
        // the grid.
        auto ground = [&](int x, int z) { return x >= 0 && z >= 0 && x < n && z < n && open[x][z]; };
        auto onGround = [&](const Vec3& p) { // a point on a cell border belongs to both cells
            // Both sides of the coordinate are tried: 3.0 gives cells 2 and 3, while 3.5 gives
            // cell 3 twice. Routes turn at cell corners, where a single floor could pick the
            // closed side.
            const int x0 = int(std::floor(p.x - 1e-3f)), x1 = int(std::floor(p.x + 1e-3f));
            const int z0 = int(std::floor(p.z - 1e-3f)), z1 = int(std::floor(p.z + 1e-3f));
            return ground(x0, z0) || ground(x0, z1) || ground(x1, z0) || ground(x1, z1);
        };
        for (int k = 0; k < 12; ++k) {
            const int ax = rng.range(0, n), az = rng.range(0, n), bx = rng.range(0, n), bz = rng.range(0, n);
            if (!open[ax][az] || !open[bx][bz]) continue;
            // Spreads over the four side neighbours and leaves out diagonals, since cells that
            // meet at just a corner do not count as connected. Cells are marked when they are
            // queued, so none is queued twice.
            bool seen[n][n] = {};
            std::vector<std::pair<int, int>> todo{{ax, az}};
            seen[ax][az] = true;
            while (!todo.empty()) {
                // Takes a copy, because a reference into the vector would dangle after pop_back().
                const auto [x, z] = todo.back();
                todo.pop_back();
                for (const auto& [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (ground(x + dx, z + dz) && !seen[x + dx][z + dz])
                        seen[x + dx][z + dz] = true, todo.emplace_back(x + dx, z + dz);
            }
            // Staying 0.1 away from the borders puts each end in exactly one cell, the one the
            // flood fill used.
            const Vec3 from{ax + rng.range(0.1f, 0.9f), 0, az + rng.range(0.1f, 0.9f)};
            const Vec3 to{bx + rng.range(0.1f, 0.9f), 0, bz + rng.range(0.1f, 0.9f)};
            const NavPath p = mesh().calculatePath(from, to, walkable());
            SCOPED_TRACE("maze " + std::to_string(maze) + " route " + std::to_string(k));
            ++routes;
            partial += p.status == PathStatus::Partial;
            ASSERT_EQ(p.status, seen[bx][bz] ? PathStatus::Complete : PathStatus::Partial);
            if (p.status == PathStatus::Complete) {
                EXPECT_EQ(p.corners.back(), to);
            }
            // Partial routes are checked as well: they too must stay on open cells up to where
            // they stop.
            for (std::size_t i = 1; i < p.corners.size(); ++i)
                for (float t = 0; t <= 1.0f; t += 0.02f)
                    ASSERT_TRUE(onGround(glm::mix(p.corners[i - 1], p.corners[i], t))) << "leg " << i;
        }
    }
    // Guards against a run that passes because little was tested. Of 360 draws, those with a
    // closed end are skipped, which leaves about 200 on average.
    EXPECT_GT(routes, 150);
    EXPECT_GT(partial, 5) << "the mazes should also hold some cut-off cells";
}

TEST_F(NavTest, AgentWalksTheRouteAndStopsWithinItsStoppingDistance) {
    pond();
    NavAgent& agent = agentAt({1, 0, 3});
    agent.speed = 2.0f;
    agent.stoppingDistance = 0.5f;
    // Set before the destination, because the route is already there when setDestination()
    // returns, as the checks below show.
    agent.areaMask = walkable();
    const Vec3 goal{5, 0, 3};
    ASSERT_TRUE(agent.setDestination(goal));
    EXPECT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    // Measured along the route, about 4.83, not as the straight 4 units to the goal.
    EXPECT_NEAR(agent.remainingDistance(), 2.0f + 2.0f * std::sqrt(2.0f), 1e-3f);

    bool wet = false;
    for (int i = 0; i < 60; ++i) {
        stepFrames(1);
        wet = wet || inPond(agent.transform().position());
    }
    EXPECT_FALSE(agent.hasArrived()) << "4.3 units at 2 units a second take more than a second";
    EXPECT_GT(glm::length(agent.velocity()), 0.5f);
    // The walk is 4.83 less the stopping distance of 0.5, so about 4.33 units or 2.2 seconds at
    // this speed. These frames leave ample time for the rest of it.
    for (int i = 0; i < 240; ++i) {
        stepFrames(1);
        wet = wet || inPond(agent.transform().position());
    }
    EXPECT_FALSE(wet) << "the agent keeps to the route around the pond";
    ASSERT_TRUE(agent.hasArrived());
    // The distance left stays at the stopping distance after arrival and does not drop to zero.
    // The last leg is about 1.41 long, more than 0.5, so the route distance and the straight
    // distance agree here.
    EXPECT_NEAR(agent.remainingDistance(), 0.5f, 0.01f);
    EXPECT_NEAR(glm::distance(agent.transform().position(), goal), 0.5f, 0.01f) << "the last leg is straight";
    const Vec3 rest = agent.transform().position();
    stepSeconds(1.0);
    EXPECT_EQ(agent.transform().position(), rest);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    // The last leg runs diagonally, so its x part is about 0.71 whichever side of the pond was
    // taken.
    EXPECT_GT(agent.transform().forward().x, 0.5f) << "faces the way it walked";
}

TEST_F(NavTest, DisabledStoppedOrFrozenAgentsStandStill) {
    mesh().addBox({0, 0}, {20, 20}, 0.0f);
    NavAgent& agent = agentAt({1, 0, 1});
    ASSERT_TRUE(agent.setDestination({15, 0, 1}));

    agent.isStopped = true;
    stepSeconds(0.5);
    EXPECT_EQ(agent.transform().position(), Vec3(1, 0, 1)) << "stopped";
    EXPECT_TRUE(agent.hasPath()) << "a stopped agent keeps its route";

    // No new destination is given after either pause, so the movement checked below also shows
    // that the route survived both.
    agent.isStopped = false;
    engine().time().setTimeScale(0.0f);
    stepSeconds(0.5);
    EXPECT_EQ(agent.transform().position(), Vec3(1, 0, 1)) << "frozen game clock";
    engine().time().setTimeScale(1.0f);
    stepSeconds(0.5);
    const Vec3 moved = agent.transform().position();
    EXPECT_GT(moved.x, 1.1f);

    agent.setEnabled(false);
    stepSeconds(0.5);
    EXPECT_EQ(agent.transform().position(), moved) << "disabled";
    // Unlike isStopped, disabling loses the route, and a destination is refused until the agent is
    // enabled again.
    EXPECT_FALSE(agent.hasPath()) << "disabling drops the route";
    EXPECT_FALSE(agent.setDestination({15, 0, 15}));
    agent.setEnabled(true);
    EXPECT_TRUE(agent.setDestination({15, 0, 15}));
}

TEST_F(NavTest, AgentOffTheGroundIsRefusedOnceLoudlyAndWarpPutsItBack) {
    mesh().addBox({0, 0}, {10, 10}, 0.0f);
    NavAgent& agent = agentAt({30, 0, 30});
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.setDestination({5, 0, 5}));
    EXPECT_FALSE(agent.setDestination({5, 0, 5}));
    // Two refusals must leave one line in the log, so that an agent asking repeatedly does not
    // flood it.
    int lines = 0;
    for (const auto& l : engine().log().lines())
        lines += l.text.find("'walker' is not on the walkable ground") != std::string::npos;
    EXPECT_EQ(lines, 1);

    // The nearest ground is about 14 units away, so the warp fails and leaves the agent where it
    // was. The next one lands 1 unit off the edge and is moved onto it, at x = 10.
    EXPECT_FALSE(agent.warp({20, 0, 20}));
    EXPECT_EQ(agent.transform().position(), Vec3(30, 0, 30));
    EXPECT_TRUE(agent.warp({11, 0, 5}));
    EXPECT_EQ(agent.transform().position(), Vec3(10, 0, 5));
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_TRUE(agent.setDestination({5, 0, 5}));
}

TEST_F(NavTest, SceneRegionsJoinWhileEnabledAndBadOutlinesAreReported) {
    auto& field = engine().createObject("field");
    field.transform().setPosition({10, 1, 0});
    auto& region = field.addComponent<NavRegion>();
    // The outline is centred on the object: at (10, 1, 0) it covers x from 8 to 12 and z from -1
    // to 1 at height 1. The new size takes effect without a call to rebake().
    region.setSize({4, 2});
    EXPECT_TRUE(mesh().samplePosition({11.9f, 1, 0.9f}, 0.01f, walkable()));
    EXPECT_FALSE(mesh().samplePosition({12.1f, 1, 0}, 0.05f, walkable()));
    field.transform().setPosition({30, 1, 0});
    EXPECT_TRUE(mesh().samplePosition({10, 1, 0}, 0.01f, walkable())) << "baked where it stood";
    region.rebake();
    EXPECT_FALSE(mesh().samplePosition({10, 1, 0}, 1.0f, walkable()));
    EXPECT_TRUE(mesh().samplePosition({30, 1, 0}, 0.01f, walkable()));
    // Moved back without a rebake. The ground is found here again after the object is switched off
    // and on, so activation bakes at the current position.
    field.transform().setPosition({10, 1, 0});

    field.setActive(false);
    EXPECT_FALSE(mesh().samplePosition({10, 1, 0}, 1.0f, walkable()));
    field.setActive(true);
    EXPECT_TRUE(mesh().samplePosition({10, 1, 0}, 0.01f, walkable()));
    engine().destroy(field);
    // A frame runs before the count, so the test does not depend on destroy() taking effect at
    // once.
    stepFrames(1);
    EXPECT_EQ(mesh().regionCount(), 0u);

    auto& bent = engine().createObject("bent");
    // The third point, (1, 1), lies inside the triangle of the other three and dents the outline.
    bent.addComponent<NavRegion>().setOutline({{0, 0}, {4, 0}, {1, 1}, {0, 4}});
    auto& flat = engine().createObject("flat");
    // Three points on one line enclose no area. Like the bent one, this outline adds no region,
    // and the error names the object it came from.
    flat.addComponent<NavRegion>().setOutline({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(mesh().regionCount(), 0u);
    EXPECT_TRUE(engine().log().contains("navigation region 'bent' left out: region outline is not convex",
                                        LogLevel::Error));
    EXPECT_TRUE(engine().log().contains("navigation region 'flat' left out", LogLevel::Error));
}

} // namespace
