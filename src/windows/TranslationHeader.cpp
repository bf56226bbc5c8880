#include "windows/TranslationHeader.h"

#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/ServicesFactory.h"
#include "utils/TextFormat.h"

namespace windows {

std::wstring TranslationHeader(const services::TranslateData& record) {
    const wchar_t* from = languages::LanguageName(record.sourceLang);
    const wchar_t* to = languages::LanguageName(record.translationLang);
    const std::wstring source = from != nullptr ? from : L"";
    const std::wstring target = to != nullptr ? to : L"";
    const services::ITranslateService* service =
        record.fallback ? services::GetServicesFactory().FindService(record.serviceId) : nullptr;
    if (service == nullptr) {
        return source + L" to " + target;
    }
    return utils::FillPlaceholders(locale::GetString(IDS_HEADER_OTHER_SERVICE), {source, target, service->GetName()});
}

} // namespace windows
