// The Trio Ethernet link's costs over loopback to the in-process simulator: one batch round of the
// move thread (a 112-cell SetTable, its read-back and the write index) and the position poll. The
// round must stay well under the thread's 100 ms period.
#include "peers/trio/TrioSim.h"
#include "platform/devices/TrioPC.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Link {
    peers::ControllerModel model;
    peers::TrioSim sim{model};
    std::unique_ptr<dev::ITrioPC> pc = dev::CreateTrioPC();
    Link() {
        sim.SetConsumption(0);
        sim.Listen(0);
        pc->SetHostAddress("127.0.0.1:" + std::to_string(sim.Port()));
        pc->Open(2, 3240);
    }
};

void BM_BatchRound(benchmark::State& state) {
    Link link;
    std::vector<double> batch(112), back;
    for (size_t i = 0; i < batch.size(); ++i)
        batch[i] = static_cast<double>(i % 7 == 0 ? 2 : 1000 + i);
    for (auto _ : state) {
        bool ok = link.pc->SetTable(1000, 112, batch) && link.pc->GetTable(1000, 112, back) &&
                  back == batch && link.pc->SetTable(999, 1, {112});
        if (!ok) state.SkipWithError("the link failed");
    }
}
BENCHMARK(BM_BatchRound)->Unit(benchmark::kMicrosecond);

void BM_PositionPoll(benchmark::State& state) {
    Link link;
    std::vector<double> pos;
    for (auto _ : state)
        if (!link.pc->GetTable(110, 4, pos)) state.SkipWithError("the link failed");
}
BENCHMARK(BM_PositionPoll)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
