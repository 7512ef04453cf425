// How the statistics of both programs write their figures: fixed decimals, halves rounded away from zero.
#pragma once

#include <QString>

// How the statistics of both programs write their figures: fixed decimals, halves rounded away from zero.
namespace stats {

// The value with the given number of decimals ("%.2f"), a half in the last place rounded away from zero. The
// value is taken as the shortest decimal that reads back as the same double, so 0.125 gives "0.13" and 2.675 gives
// "2.68". A value that rounds to zero has no sign; one that is not finite gives the zero figure.
QString formatFixed(double value, int decimals);

// numerator / denominator with the given decimals; "0.00" when the denominator is 0.
QString formatQuotient(double numerator, double denominator, int decimals);

// part / whole as a percentage with two decimals and a "%" sign ("95.00%"); "0.00" (no sign) when whole is 0.
QString formatPercent(double part, double whole);

} // namespace stats
