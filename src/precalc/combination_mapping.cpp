/*
 * Raises the rightmost element still below its limit n-k+i and refills the tail: n=5, {0,3,4}
 * gives {1,2,3}.
 */
#include "precalc/combination_mapping.h"

bool NextCombination(unsigned n, unsigned k, uint8_t* a) {
    int i = int(k) - 1;
    for (; i >= 0; --i) {
        if (a[i] < n - k + unsigned(i)) break;
        a[i] = 0;
    }
    if (i < 0) return false;
    ++a[i];
    for (unsigned j = unsigned(i) + 1; j < k; ++j)
        if (a[j] <= a[j - 1]) a[j] = uint8_t(a[j - 1] + 1);
    return true;
}
