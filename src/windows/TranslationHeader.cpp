/*
 * Builds the lines shown over a translation by filling the locale's strings with language names,
 * in the order source language, translation language, then the service's name where there is one.
 * An unusable service id or language number leads to a plainer text, not to a failure.
 */
#include "windows/TranslationHeader.h"

#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/ServicesFactory.h"
#include "utils/TextFormat.h"

namespace windows {

std::wstring LanguagePairHeader(int from, int to) {
    return utils::FillNumbered(locale::GetString(IDS_HEADER_LANGUAGES),
                               {locale::ShownLanguageName(from), locale::ShownLanguageName(to)});
}

std::wstring TranslationHeader(const services::TranslateData& record) {
    // Only a fallback record is looked up. A null result, from an ordinary record or an id that
    // FindService does not know, gives the plain language pair.
    const services::ITranslateService* service =
        record.fallback ? services::GetServicesFactory().FindService(record.serviceId) : nullptr;
    if (service == nullptr) {
        return LanguagePairHeader(record.sourceLang, record.translationLang);
    }
    return utils::FillNumbered(locale::GetString(IDS_HEADER_OTHER_SERVICE),
                               {locale::ShownLanguageName(record.sourceLang),
                                locale::ShownLanguageName(record.translationLang), service->GetName()});
}

std::wstring PictureHeader(const services::TranslateData& record) {
    return utils::FillNumbered(
        locale::GetString(IDS_HEADER_FROM_PICTURE),
        {locale::ShownLanguageName(record.sourceLang), locale::ShownLanguageName(record.translationLang)});
}

std::wstring MissingPackNote(const std::wstring& missing, int unread) {
    if (missing.empty()) {
        return std::wstring();
    }
    // An `unread` that is no real language has no name to show, so the note then gives only what
    // is missing.
    if (languages::IsRealLanguage(unread)) {
        return utils::FillNumbered(locale::GetString(IDS_NOTE_LANGUAGE_NOT_READ),
                                   {locale::ShownLanguageName(unread), missing});
    }
    return utils::FillNumbered(locale::GetString(IDS_NOTE_TEXT_NOT_READ), {missing});
}

} // namespace windows
