// Runs one engine workload once and prints its answer: the subject of instructions.sh, which
// counts machine instructions per loop iteration with callgrind.
//
//   engine_loop_run Arithmetic|Intrinsics|Array iterations

#include "engine_workloads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s workload iterations\n", argv[0]);
        return 2;
    }
    for (const REngineWorkload& w : EngineWorkloads::All) {
        if (std::strcmp(w.Name, argv[1]) != 0)
            continue;
        REquationEval e(1);
        w.Build(e, std::atof(argv[2]));
        e.Run();
        std::printf("%.15g\n", e.Stack[0]);
        return 0;
    }
    std::fprintf(stderr, "unknown workload %s\n", argv[1]);
    return 2;
}
