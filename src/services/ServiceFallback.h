#pragma once
#include <vector>

#include "services/ITranslateService.h"
#include "services/ServicesFactory.h"

namespace services {

// Result codes after which another service may still answer: the connection
// could not be opened, there is no network, no reply came in time, or the
// server refused or reset the connection.
[[nodiscard]] bool IsConnectionFailure(ResultCode code);

// The services to try, in list order, when `failed` could not be reached:
// visible ones that can translate, are not in `disabledServices` (the
// DisabledServices setting) and take the languages given (a language that is
// not a real one is left to the service to find), `failed` left out, and any
// whose translation goes through the same service as that of `failed`.
[[nodiscard]] std::vector<ITranslateService*> FallbackServices(const ServicesFactory& factory,
                                                               const std::vector<int>& disabledServices,
                                                               const ITranslateService* failed, int sourceLang,
                                                               int translationLang);

} // namespace services
