#pragma once

#include <windows.h>

namespace script {

// Class ids of the system's script engines; no SDK header names them.
extern const CLSID kClsidJScript;
extern const CLSID kClsidVBScript;

} // namespace script
