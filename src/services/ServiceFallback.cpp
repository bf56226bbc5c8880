#include "services/ServiceFallback.h"

#include <algorithm>

#include "languages/Languages.h"

namespace services {
namespace {

// The service that does the translating for `service`.
const ITranslateService* Translator(const ITranslateService* service) {
    const ITranslateService* delegate = service != nullptr ? service->GetDelegate(CapabilityTranslate) : nullptr;
    return delegate != nullptr ? delegate : service;
}

} // namespace

bool IsUsableFor(ITranslateService& service, const std::vector<int>& disabledServices, int sourceLang,
                 int translationLang) {
    if (!service.IsVisible() || !service.HasCapability(CapabilityTranslate) ||
        std::find(disabledServices.begin(), disabledServices.end(), service.GetId()) != disabledServices.end()) {
        return false;
    }
    // As the translation's own checks have it: a service that sends its own detection code needs no source.
    if (languages::IsRealLanguage(sourceLang) && !service.UseAutoDetectCode() &&
        !service.IsLanguageSupported(sourceLang)) {
        return false;
    }
    return !languages::IsRealLanguage(translationLang) || service.IsLanguageSupported(translationLang);
}

bool IsConnectionFailure(ResultCode code) {
    return code == ResultCode::NoConnection || code == ResultCode::Offline || code == ResultCode::NoReply ||
           code == ResultCode::ConnectionClosed;
}

std::vector<ITranslateService*> FallbackServices(const ServicesFactory& factory,
                                                 const std::vector<int>& disabledServices,
                                                 const ITranslateService* failed, int sourceLang, int translationLang) {
    std::vector<ITranslateService*> candidates;
    const ITranslateService* failedTranslator = Translator(failed);
    for (ITranslateService* service : factory.Services()) {
        if (service != failed && Translator(service) != failedTranslator &&
            IsUsableFor(*service, disabledServices, sourceLang, translationLang)) {
            candidates.push_back(service);
        }
    }
    return candidates;
}

} // namespace services
