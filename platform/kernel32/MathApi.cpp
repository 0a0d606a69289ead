// MulDiv: the 64-bit multiply-then-divide with rounding that window and drawing code
// uses for dialog units and font heights.
#include <windows.h>

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    int64_t product = (int64_t)nNumber * nNumerator;
    bool negative = (product < 0) != (nDenominator < 0);
    int64_t magnitude = product < 0 ? -product : product;
    int64_t divisor = nDenominator < 0 ? -(int64_t)nDenominator : nDenominator;
    int64_t result = (magnitude + divisor / 2) / divisor;
    if (result > INT32_MAX)
        return -1;
    return (int)(negative ? -result : result);
}
