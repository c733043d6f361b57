#pragma once

// The order of section names among siblings: numbers by value, letters by the system's own
// alphabet (Latin before Cyrillic, "Ё" right after "Е"), without regard to case. Qt-free.

#include <string_view>

// 1 when first sorts after second, -1 before, 0 when they count as equal (one runs out of tokens
// before a difference). Texts are Windows-1251. Not a strict weak order: two different tokens with
// the same leading number give 1 both ways, so sort only with stableMergeSort.
int compareSectionNames(std::string_view first, std::string_view second);

// Position of a 1251 byte in the collation string; -1 when the byte has none.
int sectionCollationPosition(unsigned char c);
