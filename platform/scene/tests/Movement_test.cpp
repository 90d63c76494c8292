/*
 * Checks that a movement behaviour carries its object along paths of nodes on the time a cadencer
 * hands out, and that the cadencer passes this time down a scene. The first two tests build a
 * ManualStage, add paths to its movement, pick the active one, start the travel and then step the
 * clock by hand with Progress. The handlers write to local counters or lists, which show the order
 * and number of the events. Later parts switch the cadencer to run by itself and wait with
 * WaitFor, since events must then be processed for time to pass.
 */
#include "platform/app/Waits.h"
#include "platform/scene/Cadencer.h"
#include "platform/scene/Movement.h"
#include "platform/scene/Objects.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

using namespace gls;

namespace {

// Processes events until done() or a program-clock time-out.
template <class F> bool WaitFor(F done, uint32_t ms) {
    // The condition is tested once more on return, so one that comes true during the last delay
    // still counts as met.
    const uint64_t end = vcl::GetTickCount64() + ms;
    while (!done() && vcl::GetTickCount64() < end)
        vcl::Delay(5);
    return done();
}

// A cube with a movement in a scene on a manual cadencer of fixed steps (left off).
struct ManualStage {
    // The scene is declared before the cadencer that points to it, so it is destroyed after it.
    TGLScene scene;
    TGLCadencer cadencer;
    TGLCube* part;
    TGLMovement* mv;
    explicit ManualStage(double step) {
        cadencer.Scene = &scene;
        cadencer.SetMode(cmManual);
        cadencer.FixedDeltaTime = step;
        part = scene.Objects().AddNewChild<TGLCube>();
        mv = part->GetOrCreateBehaviour<TGLMovement>();
    }
};

} // namespace

TEST(Movement, TwoPathDoorTravelsByTheCadencersTimeSteps) {
    ManualStage s(0.25);
    TGLCadencer& cadencer = s.cadencer;
    TGLCube* door = s.part;
    TGLMovement* mv = s.mv;
    auto& closing = mv->AddPath();
    // Both nodes share one position and only the turn changes, 90 degrees at 45 a second, so this
    // path takes 2 seconds.
    closing.Nodes = {{{0, 0, 0}, 0, 90, 0, 45}, {{0, 0, 0}, 0, 0, 0, 45}};
    auto& opening = mv->AddPath();
    // A leg runs at the speed of the node it starts from: 100 units at 100 a second, then 90
    // degrees at 45 a second, 1 + 2 = 3 seconds.
    opening.Nodes = {{{0, 0, 0}, 0, 0, 0, 100}, {{100, 0, 0}, 0, 0, 0, 45}, {{100, 0, 0}, 0, 90, 0, 45}};
    EXPECT_DOUBLE_EQ(opening.Duration(), 3.0);
    std::vector<std::string> events;
    mv->OnPathTravelStop = [&](void*, TGLMovementPath* p, bool&) {
        events.push_back(p == &mv->Paths[1] ? "path 1 end" : "path 0 end");
    };
    mv->OnTravelStop = [&](void*) { events.push_back("stop"); };
    mv->OnAllPathTravelledOver = [&](void*) { events.push_back("all"); };

    // The active path is chosen before the start, because StartPathTravel takes no path of its
    // own.
    mv->SetActivePathIndex(1);
    mv->StartPathTravel();
    EXPECT_TRUE(mv->InTravel());
    // However long the program waits, a cadencer that is off holds the travel where it stands.
    vcl::Delay(30);
    cadencer.Progress();
    EXPECT_FLOAT_EQ(door->Position().X, 0);
    // Each step moves the door by exactly the stepped time: a quarter second at 100 a second.
    cadencer.SetEnabled(true);
    cadencer.Progress();
    EXPECT_FLOAT_EQ(door->Position().X, 25);
    cadencer.Progress();
    EXPECT_FLOAT_EQ(door->Position().X, 50);
    // A faster clock moves it the farther: 1.5 seconds a step, a second into the turn (45 of 90).
    cadencer.FixedDeltaTime = 1.5;
    cadencer.Progress();
    EXPECT_FLOAT_EQ(door->Position().X, 100);
    EXPECT_NEAR(door->TurnAngle(), 45, 1e-3);
    EXPECT_DOUBLE_EQ(mv->TravelTime(), 2.0);
    EXPECT_TRUE(events.empty());
    // The clock would reach 3.5 seconds, past the path's 3, so the travel ends on the last node
    // and does not turn beyond 90.
    cadencer.Progress();
    EXPECT_FALSE(mv->InTravel());
    EXPECT_NEAR(door->TurnAngle(), 90, 1e-3);
    EXPECT_EQ(events, (std::vector<std::string>{"path 1 end", "stop", "all"}));

    // On an as-soon-as-possible cadencer the travel runs by itself (20 cadencer seconds a second).
    events.clear();
    // With no fixed step the cadencer goes by real time; the 2-second path at 20 times the speed
    // needs about a tenth of a second.
    cadencer.FixedDeltaTime = 0;
    cadencer.TimeMultiplier = 20;
    mv->SetActivePathIndex(0);
    mv->StartPathTravel();
    cadencer.SetMode(cmASAP);
    ASSERT_TRUE(WaitFor([&] { return !mv->InTravel(); }, 5000));
    EXPECT_NEAR(door->TurnAngle(), 0, 1e-3);
    // No "all" here: path 0 is not the last one, whereas the end of path 1 brought it.
    EXPECT_EQ(events, (std::vector<std::string>{"path 0 end", "stop"}));
    // Turned off before the locals go, as the handlers hold references to them.
    cadencer.SetEnabled(false);
}

TEST(Movement, ALoopedPathStartsAgainUntilItsHandlerEndsIt) {
    ManualStage s(0.5);
    TGLCadencer& cadencer = s.cadencer;
    TGLCube* part = s.part;
    TGLMovement* mv = s.mv;
    cadencer.SetEnabled(true);
    mv->TimeMultiplier = 2; // two path seconds each cadencer second
    // 20 units at 10 a second make 2 path seconds. A step of 0.5 doubled by the multiplier is 1
    // path second, so a round takes two advances.
    mv->AddPath().Nodes = {{{0, 0, 0}, 0, 0, 0, 10}, {{20, 0, 0}, 0, 0, 0, 10}};
    mv->Paths[0].Looped = true;
    mv->SetActivePathIndex(0);
    int rounds = 0, stops = 0;
    // The handler's flag overrules Looped for this round: the first end gives 1 < 2 and goes on,
    // the second gives 2 < 2 and stops.
    mv->OnPathTravelStop = [&](void*, TGLMovementPath*, bool& looped) { looped = ++rounds < 2; };
    mv->OnTravelStop = [&](void*) { ++stops; };
    mv->StartPathTravel();
    cadencer.Progress();
    EXPECT_FLOAT_EQ(part->Position().X, 10);
    cadencer.Progress(); // the end of the first round
    EXPECT_EQ(rounds, 1);
    EXPECT_TRUE(mv->InTravel());
    // The new round starts from the first node, so one step in the part is at 10 again.
    cadencer.Progress();
    EXPECT_FLOAT_EQ(part->Position().X, 10);
    cadencer.Progress();
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(mv->InTravel());
    // A finished travel ignores further time and leaves the part on the last node.
    cadencer.Progress();
    EXPECT_FLOAT_EQ(part->Position().X, 20);
}

TEST(Movement, StoppingEndsTheTravelWhereItStandsAndCopiesDoNotTravel) {
    TGLCube part;
    auto* mv = part.GetOrCreateBehaviour<TGLMovement>();
    mv->AddPath().Nodes = {{{0, 0, 0}, 0, 0, 0, 1}, {{1000, 0, 0}, 0, 0, 0, 1}};
    mv->SetActivePathIndex(0);
    int stops = 0;
    mv->OnTravelStop = [&](void*) { ++stops; };
    mv->StartPathTravel();
    // The second stop finds no travel running and must not raise the event again.
    mv->StopPathTravel();
    mv->StopPathTravel();
    EXPECT_EQ(stops, 1);
    // The path is 1000 units long, so a small X shows that stopping does not jump to the end.
    EXPECT_LT(part.Position().X, 10);
    auto copy = part.Clone();
    auto* mv2 = copy->FindBehaviour<TGLMovement>();
    ASSERT_NE(mv2, nullptr);
    EXPECT_NE(mv2, mv);
    // The copied behaviour must belong to the copied object, or it would move the original.
    EXPECT_EQ(mv2->OwnerBaseSceneObject(), copy.get());
    EXPECT_FALSE(mv2->InTravel());
    EXPECT_EQ(mv2->Paths.size(), 1u);
}

TEST(Cadencer, ProgressGoesToEveryObjectScaledByTheMultiplier) {
    TGLScene scene;
    TGLCadencer cadencer;
    cadencer.Scene = &scene;
    cadencer.TimeMultiplier = 2;
    auto* a = scene.Objects().AddNewChild<TGLCube>();
    auto* b = a->AddNewChild<TGLCube>();
    double total = 0;
    int calls = 0;
    a->OnProgress = [&](void*, double dt, double) { total += dt; };
    // This cube is a child of the first, so its count shows that progress reaches below the top
    // level.
    b->OnProgress = [&](void*, double, double) { ++calls; };
    cadencer.Progress(); // a disabled cadencer stands still
    EXPECT_EQ(calls, 0);
    cadencer.SetMode(cmManual);
    cadencer.SetEnabled(true);
    vcl::Delay(50);
    cadencer.Progress();
    // 50 ms doubled is 0.1 seconds; the bound leaves room for a coarse clock.
    EXPECT_GE(total, 0.09);
    EXPECT_EQ(calls, 1);
    cadencer.SetMode(cmASAP);
    ASSERT_TRUE(WaitFor([&] { return calls > 3; }, 2000));
    cadencer.SetEnabled(false);
}
