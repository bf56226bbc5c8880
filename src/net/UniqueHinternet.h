#pragma once
#include <windows.h>
#include <wininet.h>

#include "utils/UniqueHandle.h"

namespace net {

using UniqueHinternet = utils::UniqueHandle<HINTERNET, &InternetCloseHandle>;

} // namespace net
