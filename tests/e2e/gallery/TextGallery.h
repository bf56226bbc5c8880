#pragma once
#include <string>

// The text page of the gallery: a hot-key field and a rich text field whose
// spelling marks and completions come from `host` (the spelling and completion
// host, any host form of the HTTP client). Runs until the window is closed.
int RunTextGallery(const std::wstring& host);
