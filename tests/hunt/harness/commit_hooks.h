#pragma once
// Hooks on every SQLite connection the process opens, registered before the
// database opens: a crash inside a chosen commit (that commit never lands,
// every earlier one has), and a trace of the tables each commit changed.

namespace vardant::hunt::harness {

// `crash_at`: 0 for none; the process ends with _Exit(86) inside the
// `crash_at`-th commit that changes one of the hunt tables.
void install_commit_hooks(int crash_at, bool trace);

}  // namespace vardant::hunt::harness
