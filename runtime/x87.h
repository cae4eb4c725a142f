// The x87 unit's fault settings: which faults stop the run, and arithmetic
// done with every fault masked.
#pragma once

namespace rt {

// Unmasks the invalid-operation, division-by-zero and overflow faults;
// denormal operand, underflow and inexact result stay masked.
void UnmaskStoppingFaults();

// a * b, or a / b when divide is set, computed with every x87 fault masked,
// so that a reader can report an answer beyond the extended range as a bad
// answer instead of stopping on the fault. False when the result is not
// finite.
bool MaskedScale(long double a, long double b, bool divide, long double& result);

// The double nearest to x, rounded with every fault masked: beyond the
// double range it is an infinity, with no stop.
double NearestDouble(long double x);

}  // namespace rt
