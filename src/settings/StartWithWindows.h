#pragma once

namespace settings {

// The per-user Run entry "Linguarist" with the program's quoted full path.
// True when the entry names this program file, quoted or not.
bool IsStartWithWindows();
// Writes or removes the entry; removing an entry that is not there succeeds.
[[nodiscard]] bool SetStartWithWindows(bool on);

} // namespace settings
