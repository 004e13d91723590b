# Each phase prints its wall time and the CPU time (user + sys) of the
# programs it ran, so a slow run shows where its time went.
phase_file="$(mktemp)"
# Sets cpu_now to the CPU seconds of every finished child so far; `times`
# runs in this shell, since a subshell starts with none.
read_cpu() {
  times >"$phase_file"
  cpu_now=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } }
                 END { printf "%.1f", s }' "$phase_file")
}
phase_line() {
  awk -v n="$1" -v w="$2" -v a="$3" -v b="$4" \
    'BEGIN { printf "phase: %-24s %6d s wall %7.1f CPU-min\n", n, w, (b - a) / 60 }'
}
read_cpu
run_wall=$SECONDS run_cpu=$cpu_now phase_name=""
phase() {
  read_cpu
  [[ -z "$phase_name" ]] || phase_line "$phase_name" $((SECONDS - phase_wall)) "$phase_cpu" "$cpu_now"
  phase_name="$1" phase_wall=$SECONDS phase_cpu=$cpu_now
}
phases_done() {
  phase ""
  phase_line total $((SECONDS - run_wall)) "$run_cpu" "$cpu_now"
}
