#pragma once
// How long the overlay tests wait for a condition before they fail: long
// enough for a machine busy with other builds and tests, and only ever spent
// when the condition does not come.

namespace vardant::test {

inline constexpr int kWaitMs = 20000;  // ms, for QTest::qWaitFor

}  // namespace vardant::test
