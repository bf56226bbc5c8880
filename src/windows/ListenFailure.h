#pragma once
#include <windows.h>

#include "services/ITranslateService.h"

namespace windows {

// Tells the user why a text could not be spoken (nothing for a success), in a
// message box over `owner`.
void ReportListenFailure(HWND owner, services::ResultCode code);

} // namespace windows
