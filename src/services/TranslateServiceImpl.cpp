/*
 * Runs translation, language detection, listening and picture recognition as fixed sequences:
 * checks, then a virtual send step, then, except for listening, a virtual step that reads the
 * reply. A concrete service overrides those steps. A public operation forgets the delegate that
 * failed earlier, runs its flow and lets HasStopped() replace the result. Except for recognition,
 * a flow can hand the whole job to a delegate; otherwise it goes through the connection check,
 * which opens the client when needed. GetErrorText later turns a code into text with what the
 * operation left behind: the HTTP status, the failed delegate and the missing packs.
 */
#include "services/TranslateServiceImpl.h"

#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/LanguageDetection.h"
#include "services/NetworkProbe.h"
#include "services/ServiceFallback.h"
#include "services/SettingsCopy.h"
#include "utils/SrwLock.h"
#include "utils/TextFormat.h"

namespace services {
namespace {

// Set while a fallback detector runs, so that its own failure does not start
// another round of fallbacks.
thread_local bool t_inFallbackDetection = false;

// The failures of a detection that say nothing about the text: the request
// did not get a usable answer, so another detector may do better.
bool IsDetectorFailure(ResultCode code) {
    // CantDetect, NoCapability and EmptyText land in the default, so DetectSource returns them at
    // once instead of asking the other detectors.
    switch (code) {
    case ResultCode::HttpError:
    case ResultCode::NoReply:
    case ResultCode::NoConnection:
    case ResultCode::Offline:
    case ResultCode::ConnectionClosed:
    case ResultCode::EmptyTranslation:
    case ResultCode::UnreadableReply:
    case ResultCode::ScriptError:
        return true;
    default:
        return false;
    }
}

// Takes the fields from the local clock and packs them unchanged; a conversion that fails gives 0.
uint64_t LocalFileTimeNow() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    FILETIME stamp{};
    if (!SystemTimeToFileTime(&local, &stamp)) {
        return 0;
    }
    // The cast comes before the shift, because shifting a 32-bit value by 32 is undefined. A high
    // half of 1 and a low half of 5 give 4294967301.
    return (static_cast<uint64_t>(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime;
}

// The text behind an id may hold placeholders, which GetErrorText fills for HttpError,
// StoppedResponding and RecognitionPackMissing. A code without a case, such as NoRecord, gets the
// unknown-error text.
UINT ErrorStringId(ResultCode code) {
    switch (code) {
    case ResultCode::NoConnection:
        return IDS_ERROR_NO_CONNECTION;
    case ResultCode::Offline:
        return IDS_ERROR_OFFLINE;
    case ResultCode::NoReply:
        return IDS_ERROR_TIMEOUT;
    case ResultCode::EmptyTranslation:
        return IDS_ERROR_NO_DATA;
    case ResultCode::EmptyText:
        return IDS_ERROR_NOTHING_TO_TRANSLATE;
    case ResultCode::NoCapability:
        return IDS_ERROR_CAPABILITY;
    case ResultCode::CantPlayAudio:
        return IDS_ERROR_AUDIO_STREAM;
    case ResultCode::AudioUnsupported:
        return IDS_ERROR_AUDIO_UNSUPPORTED;
    case ResultCode::ScriptError:
        return IDS_ERROR_SCRIPT;
    case ResultCode::CantDetect:
        return IDS_ERROR_CANT_DETECT;
    case ResultCode::SourceUnsupported:
        return IDS_ERROR_SOURCE_LANGUAGE;
    case ResultCode::TargetUnsupported:
        return IDS_ERROR_DESTINATION_LANGUAGE;
    case ResultCode::UnreadableReply:
        return IDS_ERROR_UNREADABLE_REPLY;
    case ResultCode::HttpError:
        return IDS_ERROR_HTTP_STATUS;
    case ResultCode::StoppedResponding:
        return IDS_ERROR_SERVICE_STOPPED;
    case ResultCode::ConnectionClosed:
        return IDS_ERROR_CONNECTION_CLOSED;
    case ResultCode::NoTextFound:
        return IDS_ERROR_NO_TEXT_IN_PICTURE;
    case ResultCode::RecognitionPackMissing:
        return IDS_ERROR_INSTALL_PACK;
    case ResultCode::PictureTooLarge:
        return IDS_ERROR_PICTURE_TOO_LARGE;
    default:
        return IDS_ERROR_UNKNOWN;
    }
}

} // namespace

// Closes the client directly: Disconnect would only set a flag, and no later check would come to
// read it.
TranslateServiceImpl::~TranslateServiceImpl() {
    client_.Close();
}

// The settings are read afresh at each connect, so a change takes effect when the connection is
// next opened here, not on one already open.
bool TranslateServiceImpl::Connect() {
    client_.Configure(GetSettingsCopy().connection);
    client_.SetRequestFlags(kRequestFlags);
    return client_.Open(GetHost());
}

void TranslateServiceImpl::Disconnect() {
    reconnectRequested_.store(true);
}

// The close itself fulfils a pending reconnection, so the flag is dropped; the next
// CheckConnection finds the client closed and opens it once.
void TranslateServiceImpl::CloseConnection() {
    reconnectRequested_.store(false);
    client_.Close();
}

// Text is looked at before the network: an empty text while offline reports EmptyText, not
// Offline.
ResultCode TranslateServiceImpl::CheckNetwork(const std::wstring& text) {
    return text.empty() ? ResultCode::EmptyText : CheckConnection();
}

ResultCode TranslateServiceImpl::CheckConnection() {
    // Returning here leaves a pending reconnection in its flag, to be carried out by the first
    // check made with the network up.
    if (!IsNetworkUp()) {
        return ResultCode::Offline;
    }
    // The exchange reads and clears the flag in one step, so a Disconnect that arrives just after
    // it is kept for the next check and not lost.
    if (reconnectRequested_.exchange(false)) {
        client_.Close();
    }
    // An open client is reused. One closed just above, or by an earlier failed reply, is connected
    // again here.
    if (!client_.IsOpen() && !Connect()) {
        return ResultCode::NoConnection;
    }
    return ResultCode::Success;
}

ResultCode TranslateServiceImpl::Translate(TranslateData* record) {
    if (record == nullptr) {
        return ResultCode::NoRecord;
    }
    // Without this, GetErrorText could ask the delegate of an earlier operation about a failure
    // that is this service's own.
    failedDelegate_.store(nullptr);
    const ResultCode code = TranslateFlow(record);
    // A stop noticed during the flow replaces whatever the flow returned, success included.
    return HasStopped() ? ResultCode::StoppedResponding : code;
}

ResultCode TranslateServiceImpl::TranslateFlow(TranslateData* record) {
    // With a delegate set, the record goes to it untouched and none of the steps below run here.
    if (translateDelegate_ != nullptr) {
        return Delegated(translateDelegate_, translateDelegate_->Translate(record));
    }
    // A caller may reuse a record, so the old results are cleared before the first step that can
    // fail; otherwise an error could stand beside an earlier translation.
    record->serviceId = GetId();
    record->translation.clear();
    record->romanization.clear();
    record->time = LocalFileTimeNow();

    // The same real language on both sides makes the text its own translation. This comes before
    // the capability and network checks, so it also works offline, and with an empty text.
    if (languages::IsRealLanguage(record->sourceLang) && record->sourceLang == record->translationLang) {
        record->translation = record->text;
        return ResultCode::Success;
    }
    if (!HasCapability(CapabilityTranslate)) {
        return ResultCode::NoCapability;
    }
    ResultCode code = CheckNetwork(record->text);
    if (code != ResultCode::Success) {
        return code;
    }
    // This may write both languages into the record, so it has to come before the request, which
    // is built from them.
    code = ResolveLanguages(*record);
    if (code != ResultCode::Success) {
        return code;
    }
    std::wstring reply;
    code = SendTranslateRequest(record, reply);
    if (code != ResultCode::Success) {
        return code;
    }
    return BuildTranslateResponse(reply, record);
}

// Settles the source first, because a missing target is chosen from it. With English and Russian
// as first and second language, an English source gives Russian, while a Russian or French source
// gives English.
ResultCode TranslateServiceImpl::ResolveLanguages(TranslateData& record) {
    if (!languages::IsRealLanguage(record.sourceLang)) {
        // Leaving the source to the service needs a known target. Without one the source has to be
        // detected here, or there would be nothing to choose the target by.
        if (UseAutoDetectCode() && languages::IsRealLanguage(record.translationLang)) {
            record.sourceLang = languages::kLanguageAuto;
        } else if (const ResultCode detection = DetectSource(record.text, record.sourceLang);
                   detection != ResultCode::Success) {
            // A detector that could not be reached says nothing about the text: the user hears what failed.
            return IsConnectionFailure(detection) ? detection : ResultCode::CantDetect;
        }
    }
    if (!languages::IsRealLanguage(record.translationLang)) {
        const SettingsCopy settings = GetSettingsCopy();
        record.translationLang =
            record.sourceLang == settings.languageFirst ? settings.languageSecond : settings.languageFirst;
    }
    // A service that uses an auto-detect code may have kLanguageAuto as the source, so its source
    // is not held against the supported languages; its target still is.
    if (!UseAutoDetectCode() && !IsLanguageSupported(record.sourceLang)) {
        return ResultCode::SourceUnsupported;
    }
    if (!IsLanguageSupported(record.translationLang)) {
        return ResultCode::TargetUnsupported;
    }
    return ResultCode::Success;
}

// Asks this service or its delegate only; the fallback detectors belong to DetectSource. That
// method calls this one on them, so one round of fallbacks does not branch into others.
ResultCode TranslateServiceImpl::DetectLanguage(const std::wstring& text, int& language) {
    failedDelegate_.store(nullptr);
    const ResultCode code = DetectFlow(text, language);
    return HasStopped() ? ResultCode::StoppedResponding : code;
}

ResultCode TranslateServiceImpl::DetectSource(const std::wstring& text, int& language) {
    {
        // Cleared before detecting, so a detection that needs no help does not show the note of an
        // earlier one.
        utils::ExclusiveLock lock(noteLock_);
        detectionNote_.clear();
    }
    const ResultCode own = DetectLanguage(text, language);
    // Own result stands in four cases: it succeeded, this thread is already inside a fallback
    // round, the failure is not a detector failure, or there is nobody else to ask.
    if (own == ResultCode::Success || t_inFallbackDetection || !IsDetectorFailure(own) || fallbackDetectors_.empty()) {
        return own;
    }
    // The other detectors would see the text: for a service that could not be reached, the settings decide.
    if (IsConnectionFailure(own) && !GetSettingsCopy().fallbackToOtherServices) {
        return own;
    }
    // Built before the others are asked, while the HTTP status and failed delegate that
    // GetErrorText reads still belong to this failure.
    const std::wstring failure = GetName() + L" could not detect the language (" + GetErrorText(own) + L")";
    // The note is put together in a local and published once at the end, so noteLock_ is not held
    // while other services send their requests.
    std::wstring note;
    ResultCode code = own;
    t_inFallbackDetection = true;
    for (ITranslateService* other : fallbackDetectors_) {
        // Each detector writes to a variable of its own. The caller's language changes only when a
        // detector succeeds with a real language number.
        int detected = languages::kLanguageUnknown;
        if (other->DetectLanguage(text, detected) == ResultCode::Success && languages::IsRealLanguage(detected)) {
            language = detected;
            note = failure + L"; " + other->GetName() + L" detected it.";
            code = ResultCode::Success;
            break;
        }
    }
    t_inFallbackDetection = false;
    // When nobody succeeded, code still holds this service's own failure, and the caller gets that
    // rather than the last detector's.
    if (code != ResultCode::Success) {
        note = failure + L", and no other service could.";
    }
    {
        utils::ExclusiveLock lock(noteLock_);
        detectionNote_ = note;
    }
    // The failed reply took this service's connection with it; the translation needs it again.
    if (code == ResultCode::Success && !client_.IsOpen() && !Connect()) {
        return ResultCode::NoConnection;
    }
    return code;
}

std::wstring TranslateServiceImpl::DetectionNote() const {
    utils::SharedLock lock(noteLock_);
    return detectionNote_;
}

// Replaces the whole list. DetectSource calls through each pointer as it stands, so none may be
// null and each must stay valid while it is in the list.
void TranslateServiceImpl::SetFallbackDetectors(std::vector<ITranslateService*> detectors) {
    fallbackDetectors_ = std::move(detectors);
}

ResultCode TranslateServiceImpl::DetectFlow(const std::wstring& text, int& language) {
    language = languages::kLanguageUnknown;
    const SettingsCopy settings = GetSettingsCopy();
    // With Russian in the pair, mostly Cyrillic text is taken as Russian with no request, even
    // offline or without the detection capability. With English and German as the pair, the text
    // goes on to the steps below.
    if ((settings.languageFirst == languages::kLanguageRussian ||
         settings.languageSecond == languages::kLanguageRussian) &&
        IsMostlyCyrillic(text)) {
        language = languages::kLanguageRussian;
        return ResultCode::Success;
    }
    if (detectDelegate_ != nullptr) {
        return Delegated(detectDelegate_, detectDelegate_->DetectLanguage(text, language));
    }
    if (!HasCapability(CapabilityDetectLanguage)) {
        return ResultCode::NoCapability;
    }
    ResultCode code = CheckNetwork(text);
    if (code != ResultCode::Success) {
        return code;
    }
    std::wstring reply;
    code = SendDetectLanguageRequest(text, reply);
    if (code != ResultCode::Success) {
        return code;
    }
    std::vector<int> ranked;
    code = BuildDetectLanguageResponse(reply, ranked);
    if (code == ResultCode::Success) {
        // The service's ranking is not the last word: the text and the user's pair take part in
        // the choice. If the reply could not be read, language stays kLanguageUnknown.
        language = ChooseDetectedLanguage(text, ranked, settings.languageFirst, settings.languageSecond);
    }
    return code;
}

ResultCode TranslateServiceImpl::PlayText(const std::wstring& text, int language) {
    failedDelegate_.store(nullptr);
    const ResultCode code = PlayFlow(text, language);
    return HasStopped() ? ResultCode::StoppedResponding : code;
}

ResultCode TranslateServiceImpl::PlayFlow(const std::wstring& text, int language) {
    if (playDelegate_ != nullptr) {
        return Delegated(playDelegate_, playDelegate_->PlayText(text, language));
    }
    if (!HasCapability(CapabilityPlayText)) {
        return ResultCode::NoCapability;
    }
    ResultCode code = CheckNetwork(text);
    if (code != ResultCode::Success) {
        return code;
    }
    // The parameter is a copy, so a detected language serves this request only and the caller's
    // value does not change. The fallback detectors are not asked here.
    if (!languages::IsRealLanguage(language)) {
        code = DetectLanguage(text, language);
        if (code != ResultCode::Success) {
            return code;
        }
    }
    return SendPlayTextRequest(text, language);
}

ResultCode TranslateServiceImpl::RecognizeText(RecognizeData* record) {
    if (record == nullptr) {
        return ResultCode::NoRecord;
    }
    failedDelegate_.store(nullptr);
    // Emptied before the checks, so a refusal does not leave an earlier picture's text in the
    // record.
    record->text.clear();
    record->missing.clear();
    record->unread = 0;
    if (!HasCapability(CapabilityRecognizeText)) {
        return ResultCode::NoCapability;
    }
    // An empty picture shares the code of an empty text, and so its message.
    if (record->picture.empty()) {
        return ResultCode::EmptyText;
    }
    // There is no text to check, so this enters at the connection part of CheckNetwork.
    ResultCode code = CheckConnection();
    if (code == ResultCode::Success) {
        std::wstring reply;
        code = SendRecognizeRequest(*record, reply);
        if (code == ResultCode::Success) {
            code = BuildRecognizeResponse(reply, *record);
        }
    }
    {
        // GetErrorText receives only a code, so the names of the missing packs are kept here for
        // it. Any other result empties them.
        utils::ExclusiveLock lock(noteLock_);
        missingPacks_ = code == ResultCode::RecognitionPackMissing ? record->missing : std::wstring();
    }
    return HasStopped() ? ResultCode::StoppedResponding : code;
}

// Unlike the translation and detection defaults, which succeed, the two recognition defaults
// refuse: a service that offers the capability must override both.
ResultCode TranslateServiceImpl::SendRecognizeRequest(const RecognizeData&, std::wstring& reply) {
    reply.clear();
    return ResultCode::NoCapability;
}

ResultCode TranslateServiceImpl::BuildRecognizeResponse(const std::wstring&, RecognizeData&) {
    return ResultCode::NoCapability;
}

std::wstring TranslateServiceImpl::GetErrorText(ResultCode code) const {
    // A failure that came from the service doing the work for this one is told as that one tells it.
    const ITranslateService* delegate = failedDelegate_.load();
    // The text of these three codes depends on a status, name or address that the delegate holds;
    // the other codes are told with this service's own text.
    if (delegate != nullptr &&
        (code == ResultCode::HttpError || code == ResultCode::StoppedResponding || code == ResultCode::NoConnection)) {
        return delegate->GetErrorText(code);
    }
    // For a server on this computer the message names the service and its address; any other host
    // gets the general no-connection text.
    if (std::wstring address; code == ResultCode::NoConnection && AddressOnThisComputer(address)) {
        return utils::FillPlaceholders(locale::GetString(IDS_ERROR_NOT_ANSWERING), {GetName(), address});
    }
    const std::wstring text = locale::GetString(ErrorStringId(code));
    if (code == ResultCode::HttpError) {
        return utils::FillPlaceholders(text, {std::to_wstring(lastHttpStatus_.load())});
    }
    if (code == ResultCode::StoppedResponding) {
        return utils::FillPlaceholders(text, {GetName()});
    }
    if (code == ResultCode::RecognitionPackMissing) {
        utils::SharedLock lock(noteLock_);
        return utils::FillPlaceholders(text, {missingPacks_});
    }
    return text;
}

// The delegate's call is an argument, so it has finished before this body runs. Success stores
// nothing: the public operation has already set the member to null.
ResultCode TranslateServiceImpl::Delegated(const ITranslateService* delegate, ResultCode code) {
    if (code != ResultCode::Success) {
        failedDelegate_.store(delegate);
    }
    return code;
}

// The address is written only when the result is true. A host parsed as localhost with port 5000
// gives "localhost:5000".
bool TranslateServiceImpl::AddressOnThisComputer(std::wstring& address) const {
    net::HttpHost host;
    if (!net::ParseHttpHost(GetHost(), host) || !net::IsThisComputer(host)) {
        return false;
    }
    address = host.name + L":" + std::to_wstring(host.port);
    return true;
}

ResultCode TranslateServiceImpl::ReplyCode(net::ReplyResult result) {
    // Stored before the switch and for every result, because the HttpError text is built later,
    // possibly on another thread.
    lastHttpStatus_.store(client_.LastStatus());
    switch (result) {
    case net::ReplyResult::Ok:
        return ResultCode::Success;
    case net::ReplyResult::Unreadable:
        return ResultCode::UnreadableReply;
    case net::ReplyResult::HttpError:
        return ResultCode::HttpError;
    case net::ReplyResult::NoReply:
        // The service answered, with nothing in its reply.
        return ResultCode::EmptyTranslation;
    case net::ReplyResult::Refused: {
        // Nothing listens there: on this computer, the server is not running.
        std::wstring address;
        return AddressOnThisComputer(address) ? ResultCode::NoConnection : ResultCode::ConnectionClosed;
    }
    case net::ReplyResult::Closed:
        return ResultCode::ConnectionClosed;
    case net::ReplyResult::Unreachable:
        return ResultCode::Offline;
    // Results without a case of their own are told as a timeout too.
    case net::ReplyResult::TimedOut:
    default:
        return ResultCode::NoReply;
    }
}

// A null result means that this service does the work itself; TranslateServiceScript accepts only
// such services as delegates.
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

// The record still holds the text, so a service that needs no request can override
// BuildTranslateResponse alone.
ResultCode TranslateServiceImpl::SendTranslateRequest(TranslateData*, std::wstring& reply) {
    reply.clear();
    return ResultCode::Success;
}

ResultCode TranslateServiceImpl::BuildTranslateResponse(const std::wstring& reply, TranslateData* record) {
    if (record == nullptr) {
        return ResultCode::NoRecord;
    }
    record->translation = reply;
    return ResultCode::Success;
}

ResultCode TranslateServiceImpl::SendDetectLanguageRequest(const std::wstring&, std::wstring& reply) {
    reply.clear();
    return ResultCode::Success;
}

// Success with an empty ranking leaves ChooseDetectedLanguage only the text and the user's pair to
// go by.
ResultCode TranslateServiceImpl::BuildDetectLanguageResponse(const std::wstring&, std::vector<int>& ranked) {
    ranked.clear();
    return ResultCode::Success;
}

ResultCode TranslateServiceImpl::SendPlayTextRequest(const std::wstring&, int) {
    return ResultCode::Success;
}

} // namespace services
