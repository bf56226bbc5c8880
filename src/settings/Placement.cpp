#include "settings/Placement.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace settings {

namespace {

constexpr size_t kPlacementBytes = 44;
constexpr size_t kPlacementDigits = kPlacementBytes * 2;
constexpr size_t kPlacementWords = kPlacementBytes / 4;

// Both functions name the fields one by one, so a record of another size must stop the build.
static_assert(sizeof(WINDOWPLACEMENT) == kPlacementBytes, "the stored placement is the system's 44-byte record");

uint32_t Nibble(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return static_cast<uint32_t>(c - L'0');
    }
    if (c >= L'A' && c <= L'F') {
        return static_cast<uint32_t>(c - L'A' + 10);
    }
    if (c >= L'a' && c <= L'f') {
        return static_cast<uint32_t>(c - L'a' + 10);
    }
    return 0;
}

} // namespace

std::wstring PlacementToText(const WINDOWPLACEMENT& placement) {
    const std::array<uint32_t, kPlacementWords> words = {
        placement.length,
        placement.flags,
        placement.showCmd,
        static_cast<uint32_t>(placement.ptMinPosition.x),
        static_cast<uint32_t>(placement.ptMinPosition.y),
        static_cast<uint32_t>(placement.ptMaxPosition.x),
        static_cast<uint32_t>(placement.ptMaxPosition.y),
        static_cast<uint32_t>(placement.rcNormalPosition.left),
        static_cast<uint32_t>(placement.rcNormalPosition.top),
        static_cast<uint32_t>(placement.rcNormalPosition.right),
        static_cast<uint32_t>(placement.rcNormalPosition.bottom),
    };
    constexpr const wchar_t* kDigits = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(kPlacementDigits);
    for (uint32_t word : words) {
        for (int byte = 0; byte < 4; ++byte) {
            // The lowest byte goes first. A length of 44 is 0x0000002C and becomes "2C000000"; a
            // coordinate of -1 becomes "FFFFFFFF".
            const unsigned value = (word >> (8 * byte)) & 0xFF;
            text.push_back(kDigits[value >> 4]);
            text.push_back(kDigits[value & 0xF]);
        }
    }
    return text;
}

WINDOWPLACEMENT PlacementFromText(std::wstring_view text) {
    WINDOWPLACEMENT placement{};
    // Checked before any indexing: the loop below reads characters 0 to 87 without further tests.
    if (text.size() != kPlacementDigits) {
        return placement;
    }
    std::array<uint32_t, kPlacementWords> words{};
    for (size_t i = 0; i < kPlacementBytes; ++i) {
        // Digit pair i is byte i % 4 of word i / 4. Pair 5, characters 10 and 11, lands in
        // words[1] shifted left by 8. The words start at zero because the bytes are ORed in.
        const uint32_t value = (Nibble(text[2 * i]) << 4) | Nibble(text[2 * i + 1]);
        words[i / 4] |= value << (8 * (i % 4));
    }
    placement.length = words[0];
    placement.flags = words[1];
    placement.showCmd = words[2];
    placement.ptMinPosition = {static_cast<LONG>(words[3]), static_cast<LONG>(words[4])};
    placement.ptMaxPosition = {static_cast<LONG>(words[5]), static_cast<LONG>(words[6])};
    placement.rcNormalPosition = {static_cast<LONG>(words[7]), static_cast<LONG>(words[8]), static_cast<LONG>(words[9]),
                                  static_cast<LONG>(words[10])};
    return placement;
}

int PlacementDpi(int stored) {
    return stored > 0 ? stored : USER_DEFAULT_SCREEN_DPI;
}

WINDOWPLACEMENT PlacementAtDpi(const WINDOWPLACEMENT& saved, int savedDpi, int dpi) {
    const int from = PlacementDpi(savedDpi);
    const int to = PlacementDpi(dpi);
    WINDOWPLACEMENT placement = saved;
    if (from == to) {
        return placement;
    }
    RECT& normal = placement.rcNormalPosition;
    // A damaged file may hold any values: the size is scaled in 64 bits and kept in range.
    const auto scaled = [&](LONG low, LONG high) {
        const long long size = ((static_cast<long long>(high) - low) * to + from / 2) / from;
        return static_cast<LONG>(std::clamp<long long>(low + size, LONG_MIN, LONG_MAX));
    };
    normal.right = scaled(normal.left, normal.right);
    normal.bottom = scaled(normal.top, normal.bottom);
    return placement;
}

} // namespace settings
