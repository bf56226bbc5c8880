#pragma once
#include <vector>

#include "services/ITranslateService.h"
#include "services/ServicesFactory.h"

namespace services {

// Result codes after which another service may still answer: the connection
// could not be opened, there is no network, no reply came in time, or the
// server refused or reset the connection.
[[nodiscard]] bool IsConnectionFailure(ResultCode code);

// Whether `service` can be asked for a translation of the languages given:
// visible, able to translate, not in `disabledServices` (the DisabledServices
// setting), and taking the languages (one that is not a real language is left
// to the service to find).
[[nodiscard]] bool IsUsableFor(ITranslateService& service, const std::vector<int>& disabledServices, int sourceLang,
                               int translationLang);

// The services to try, in list order, when `failed` could not be reached: the
// usable ones for the languages given (IsUsableFor), `failed` left out, and
// any whose translation goes through the same service as that of `failed`.
[[nodiscard]] std::vector<ITranslateService*> FallbackServices(const ServicesFactory& factory,
                                                               const std::vector<int>& disabledServices,
                                                               const ITranslateService* failed, int sourceLang,
                                                               int translationLang);

} // namespace services
