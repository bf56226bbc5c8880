#include "services/TranslateServiceImpl.h"

#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/LanguageDetection.h"
#include "services/NetworkProbe.h"
#include "services/ServiceSettings.h"

namespace services {
namespace {

uint64_t LocalFileTimeNow() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    FILETIME stamp{};
    if (!SystemTimeToFileTime(&local, &stamp)) {
        return 0;
    }
    return (static_cast<uint64_t>(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime;
}

UINT ErrorStringId(int code) {
    switch (code) {
    case kResultNoConnection:
        return IDS_ERROR_NO_CONNECTION;
    case kResultOffline:
        return IDS_ERROR_OFFLINE;
    case kResultNoReply:
        return IDS_ERROR_TIMEOUT;
    case kResultEmptyTranslation:
        return IDS_ERROR_NO_DATA;
    case kResultEmptyText:
        return IDS_ERROR_NOTHING_TO_TRANSLATE;
    case kResultNoCapability:
        return IDS_ERROR_CAPABILITY;
    case kResultCantPlayAudio:
        return IDS_ERROR_AUDIO_STREAM;
    case kResultAudioUnsupported:
        return IDS_ERROR_AUDIO_UNSUPPORTED;
    case kResultScriptError:
        return IDS_ERROR_SCRIPT;
    case kResultCantDetect:
        return IDS_ERROR_CANT_DETECT;
    case kResultSourceUnsupported:
        return IDS_ERROR_SOURCE_LANGUAGE;
    case kResultTargetUnsupported:
        return IDS_ERROR_DESTINATION_LANGUAGE;
    default:
        return IDS_ERROR_UNKNOWN;
    }
}

} // namespace

TranslateServiceImpl::~TranslateServiceImpl() {
    client_.Close();
}

bool TranslateServiceImpl::Connect() {
    client_.Configure(GetServiceSettings().connection);
    client_.SetRequestFlags(kRequestFlags);
    return client_.Open(GetHost());
}

void TranslateServiceImpl::Disconnect() {
    reconnectRequested_.store(true);
}

void TranslateServiceImpl::CloseConnection() {
    reconnectRequested_.store(false);
    client_.Close();
}

int TranslateServiceImpl::CheckNetwork(const std::wstring& text) {
    if (text.empty()) {
        return kResultEmptyText;
    }
    if (!IsNetworkUp()) {
        return kResultOffline;
    }
    if (reconnectRequested_.exchange(false)) {
        client_.Close();
    }
    if (!client_.IsOpen() && !Connect()) {
        return kResultNoConnection;
    }
    return kResultSuccess;
}

int TranslateServiceImpl::Translate(TranslateData* record) {
    if (record == nullptr) {
        return kResultNoRecord;
    }
    if (translateDelegate_ != nullptr) {
        return translateDelegate_->Translate(record);
    }
    record->serviceId = GetId();
    record->translation.clear();
    record->romanization.clear();
    record->time = LocalFileTimeNow();

    if (languages::IsRealLanguage(record->sourceLang) && record->sourceLang == record->translationLang) {
        record->translation = record->text;
        return kResultSuccess;
    }
    if (!HasCapability(CapabilityTranslate)) {
        return kResultNoCapability;
    }
    int code = CheckNetwork(record->text);
    if (code != kResultSuccess) {
        return code;
    }
    code = ResolveLanguages(*record);
    if (code != kResultSuccess) {
        return code;
    }
    std::wstring reply;
    code = SendTranslateRequest(record, reply);
    if (code != kResultSuccess) {
        return code;
    }
    return BuildTranslateResponse(reply, record);
}

int TranslateServiceImpl::ResolveLanguages(TranslateData& record) {
    if (!languages::IsRealLanguage(record.sourceLang)) {
        if (UseAutoDetectCode() && languages::IsRealLanguage(record.translationLang)) {
            record.sourceLang = languages::kLanguageAuto;
        } else if (DetectLanguage(record.text, record.sourceLang) != kResultSuccess) {
            return kResultCantDetect;
        }
    }
    if (!languages::IsRealLanguage(record.translationLang)) {
        const ServiceSettings settings = GetServiceSettings();
        record.translationLang =
            record.sourceLang == settings.languageFirst ? settings.languageSecond : settings.languageFirst;
    }
    if (!UseAutoDetectCode() && !IsLanguageSupported(record.sourceLang)) {
        return kResultSourceUnsupported;
    }
    if (!IsLanguageSupported(record.translationLang)) {
        return kResultTargetUnsupported;
    }
    return kResultSuccess;
}

int TranslateServiceImpl::DetectLanguage(const std::wstring& text, int& language) {
    language = languages::kLanguageUnknown;
    const ServiceSettings settings = GetServiceSettings();
    if ((settings.languageFirst == languages::kLanguageRussian ||
         settings.languageSecond == languages::kLanguageRussian) &&
        IsMostlyCyrillic(text)) {
        language = languages::kLanguageRussian;
        return kResultSuccess;
    }
    if (detectDelegate_ != nullptr) {
        return detectDelegate_->DetectLanguage(text, language);
    }
    if (!HasCapability(CapabilityDetectLanguage)) {
        return kResultNoCapability;
    }
    int code = CheckNetwork(text);
    if (code != kResultSuccess) {
        return code;
    }
    std::wstring reply;
    code = SendDetectLanguageRequest(text, reply);
    if (code != kResultSuccess) {
        return code;
    }
    return BuildDetectLanguageResponse(reply, language);
}

int TranslateServiceImpl::PlayText(const std::wstring& text, int language) {
    if (playDelegate_ != nullptr) {
        return playDelegate_->PlayText(text, language);
    }
    if (!HasCapability(CapabilityPlayText)) {
        return kResultNoCapability;
    }
    int code = CheckNetwork(text);
    if (code != kResultSuccess) {
        return code;
    }
    if (!languages::IsRealLanguage(language)) {
        code = DetectLanguage(text, language);
        if (code != kResultSuccess) {
            return code;
        }
    }
    return SendPlayTextRequest(text, language);
}

std::wstring TranslateServiceImpl::GetErrorText(int code) const {
    return locale::GetString(ErrorStringId(code));
}

ITranslateService* TranslateServiceImpl::GetDelegate(uint32_t capability) const {
    switch (capability) {
    case CapabilityTranslate:
        return translateDelegate_;
    case CapabilityDetectLanguage:
        return detectDelegate_;
    case CapabilityPlayText:
        return playDelegate_;
    default:
        return nullptr;
    }
}

void TranslateServiceImpl::SetDelegate(uint32_t capability, ITranslateService* service) {
    switch (capability) {
    case CapabilityTranslate:
        translateDelegate_ = service;
        break;
    case CapabilityDetectLanguage:
        detectDelegate_ = service;
        break;
    case CapabilityPlayText:
        playDelegate_ = service;
        break;
    default:
        break;
    }
}

void TranslateServiceImpl::ClearDelegates() {
    translateDelegate_ = nullptr;
    detectDelegate_ = nullptr;
    playDelegate_ = nullptr;
}

int TranslateServiceImpl::SendTranslateRequest(TranslateData*, std::wstring& reply) {
    reply.clear();
    return kResultSuccess;
}

int TranslateServiceImpl::BuildTranslateResponse(const std::wstring& reply, TranslateData* record) {
    if (record == nullptr) {
        return kResultNoRecord;
    }
    record->translation = reply;
    return kResultSuccess;
}

int TranslateServiceImpl::SendDetectLanguageRequest(const std::wstring&, std::wstring& reply) {
    reply.clear();
    return kResultSuccess;
}

int TranslateServiceImpl::BuildDetectLanguageResponse(const std::wstring&, int& language) {
    language = languages::kLanguageUnknown;
    return kResultSuccess;
}

int TranslateServiceImpl::SendPlayTextRequest(const std::wstring&, int) {
    return kResultSuccess;
}

} // namespace services
