#include "support/GdiObjects.h"

#include <windows.h>
#include <winternl.h>

namespace testing_support {

namespace {

// An entry of the process's GDI handle table (x64), which Wine lays out as Windows does.
struct GdiHandleEntry {
    UINT64 object;
    ULONG owner;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    UINT64 user;
};
static_assert(sizeof(GdiHandleEntry) == 24);

constexpr size_t kGdiHandleCount = 0x10000;
// PEB::GdiSharedHandleTable on x64.
constexpr size_t kHandleTableOffset = 0xF8;

} // namespace

size_t CountGdiObjects() {
    // Windows counts them; Wine's GetGuiResources answers 0, and there the table is read.
    if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); count != 0) {
        return count;
    }
    PROCESS_BASIC_INFORMATION process{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof(process), nullptr) !=
        0) {
        return 0;
    }
    const auto* block = reinterpret_cast<const BYTE*>(process.PebBaseAddress);
    const auto* table = *reinterpret_cast<const GdiHandleEntry* const*>(block + kHandleTableOffset);
    if (table == nullptr) {
        return 0;
    }
    size_t count = 0;
    for (size_t i = 0; i < kGdiHandleCount; ++i) {
        if (table[i].type != 0 && table[i].object != 0) {
            ++count;
        }
    }
    return count;
}

} // namespace testing_support
