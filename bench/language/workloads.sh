# shellcheck shell=bash
# The sourcing script sets here, calc and before; NetMs is what it reads back.
# shellcheck disable=SC2154,SC2034
# The five workloads of compare.sh and times.sh, sourced by both: the data folder they run
# from, the programs that run them and the processor time of a round of runs.
#
# Sizes of the timed runs: about a second of work for each program, as LuaJIT's interpreter
# takes it. W4 counts passes over its 1000 elements, W5 is the argument of $FIB.
# ZT9_BENCH_SIZES="W1=1000000 W5=25" overrides some of them.
declare -A TimedSize=([W1]=50000000 [W2]=20000000 [W3]=50000000 [W4]=20000 [W5]=36)
for size in ${ZT9_BENCH_SIZES:-}; do
    TimedSize[${size%%=*}]=${size#*=}
done
unset size
Workloads=(W1 W2 W3 W4 W5)

lua=$(command -v lua5.4 || true)
luajit=$(command -v luajit || true)

# A fresh data folder in $data with the macros and the 1000-element array of W4, removed when
# the script ends.
MakeDataFolder() {
    data=$(mktemp -d)
    trap 'rm -rf "$data"' EXIT
    cp "$here/MACRO.DAT" "$data/MACRO.DAT"
    {
        printf '<VAR>\r\n</VAR>\r\n<ARRAY>\r\nA,1000\r\n'
        for ((i = 0; i < 200; i++)); do
            printf '%s\r\n' "0.0,0.0,0.0,0.0,0.0"
        done
        printf '</ARRAY>\r\n'
    } >"$data/SNAPSHOT.DAT"
}

LuaScript() { echo "$here/$(echo "$1" | tr 'W' 'w').lua"; }

# The iterations a run of workload $1 at size $2 makes: W4 runs 1000 per pass; W5 makes
# 2 F($2 + 1) - 1 calls, one of which a run of size 0 makes too.
Iterations() {
    case $1 in
    W4) echo $(($2 * 1000)) ;;
    W5)
        local a=0 b=1 i
        for ((i = 0; i <= $2; i++)); do
            local t=$((a + b))
            a=$b
            b=$t
        done
        echo $((2 * a - 2))
        ;;
    *) echo "$2" ;;
    esac
}

# ZT9_BENCH_CPU=N runs every timed program on core N alone.
Pinned() {
    if [[ -n ${ZT9_BENCH_CPU:-} ]]; then
        taskset -c "$ZT9_BENCH_CPU" "$@"
    else
        "$@"
    fi
}

# Program $1 (zt9, before, lua or luajit) on workload $2 at size $3; the zt9-calc builds are
# $calc and $before.
RunWorkload() {
    case $1 in
    zt9) printf 'N=%s\n$%s\n' "$3" "$2" | Pinned "$calc" --data "$data" ;;
    before) printf 'N=%s\n$%s\n' "$3" "$2" | Pinned "$before" --data "$data" ;;
    lua) Pinned "$lua" "$(LuaScript "$2")" "$3" ;;
    luajit) Pinned "$luajit" -joff "$(LuaScript "$2")" "$3" ;;
    esac
}

# Milliseconds of processor time (user and system) of one run, its output dropped.
CpuMs() {
    local TIMEFORMAT='%3U %3S' t
    t=$({ time RunWorkload "$@" >/dev/null 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%.1f\n", (p[1] + p[2]) * 1000 }'
}

Median() {
    tr ' ' '\n' | grep . | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Fills NetMs[program,workload] with the median of $1 runs at the timed size less the median
# of as many runs at size 0, for the programs named after it. Within each round every program
# runs each workload once at either size, in turn, so that a change in the machine's load falls
# on all of them alike. A build before calls of macros answers W5 at once and gets no figure.
declare -A NetMs=()
MeasureTimes() {
    local runs=$1 r p w
    shift
    local -A full=() empty=()
    for w in "${Workloads[@]}"; do
        for ((r = 0; r < runs; r++)); do
            for p in "$@"; do
                if [[ $p == before && $w == W5 ]] &&
                    [[ $(RunWorkload before W5 2 | tail -n 1) != 1 ]]; then
                    continue
                fi
                full[$p,$w]+="$(CpuMs "$p" "$w" "${TimedSize[$w]}") "
                empty[$p,$w]+="$(CpuMs "$p" "$w" 0) "
            done
        done
        for p in "$@"; do
            if [[ -z ${full[$p,$w]:-} ]]; then
                NetMs[$p,$w]=-
                continue
            fi
            NetMs[$p,$w]=$(awk -v f="$(Median <<<"${full[$p,$w]}")" \
                -v e="$(Median <<<"${empty[$p,$w]}")" 'BEGIN { printf "%.1f", f - e }')
        done
    done
}

Ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

LoadAverage() { cut -d' ' -f1-3 /proc/loadavg; }
