#include "windows/ListenFailure.h"

#include <string>

#include "services/ServicesFactory.h"

namespace windows {

void ReportListenFailure(HWND owner, services::ResultCode code) {
    if (code == services::ResultCode::Success) {
        return;
    }
    const services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    if (service == nullptr) {
        return;
    }
    const std::wstring text = service->GetErrorText(code);
    MessageBoxW(owner, text.c_str(), L"Linguarist", MB_OK | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
}

} // namespace windows
