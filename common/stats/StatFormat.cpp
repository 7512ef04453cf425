/*
 * Writes numbers as fixed-point text without going through printf-style rounding of the binary
 * value. formatFixed takes the shortest decimal that reads back as the double, cuts it to the
 * wanted decimals, and rounds the kept digits up by hand when the first dropped digit is 5 or
 * more. formatQuotient and formatPercent guard a zero divisor, then hand the quotient to
 * formatFixed.
 */
#include "common/stats/StatFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace stats {

QString formatFixed(double value, int decimals) {
    // A negative count is taken as 0 decimals: 2.5 then gives "3".
    decimals = qMax(0, decimals);
    if (!std::isfinite(value))
        value = 0;
    // The shortest fixed-point text that reads back as the value: the decimal the figure stands for.
    char buffer[400];
    // The magnitude is written and the sign is added at the end, so rounding works on digits
    // alone; 400 chars hold the 309 integer digits of the largest double.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    std::string digits(buffer, error == std::errc() ? end : buffer);
    const size_t point = digits.find('.');
    std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    if (whole.empty())
        whole = "0";
    bool roundUp = false;
    if (int(fraction.size()) > decimals) {
        // Only the first dropped digit decides: "675" with 2 decimals keeps "67" and rounds up,
        // since '5' >= '5'.
        roundUp = fraction[size_t(decimals)] >= '5';
        fraction.resize(size_t(decimals));
    }
    fraction.append(size_t(decimals) - fraction.size(), '0');
    std::string number = whole + fraction; // all digits, the point left out
    if (roundUp) {
        // A carry through trailing nines: 9.995 with 2 decimals gives "999", becomes "000", and
        // the leading '1' makes "1000", read as "10.00".
        int i = int(number.size()) - 1;
        while (i >= 0 && number[size_t(i)] == '9')
            number[size_t(i--)] = '0';
        if (i < 0)
            number.insert(number.begin(), '1');
        else
            ++number[size_t(i)];
    }
    const size_t wholeDigits = number.size() - size_t(decimals);
    std::string text = number.substr(0, wholeDigits);
    if (decimals > 0)
        text += '.' + number.substr(wholeDigits);
    // -0.001 with 2 decimals gives "000", so no minus sign is written: "0.00".
    const bool zero = number.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        text.insert(text.begin(), '-');
    return QString::fromStdString(text);
}

QString formatQuotient(double numerator, double denominator, int decimals) {
    if (denominator == 0)
        return QStringLiteral("0.00");
    return formatFixed(numerator / denominator, decimals);
}

QString formatPercent(double part, double whole) {
    if (whole == 0)
        return QStringLiteral("0.00");
    return formatFixed(part * 100 / whole, 2) + '%';
}

} // namespace stats
