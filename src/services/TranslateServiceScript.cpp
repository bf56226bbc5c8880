/*
 * Makes a service out of a script: its description, its request parts and the reading of its
 * replies come from script functions called by name, while sending, size limits and checks on
 * returned values stay here. Initialize comes first and loads the script; ResolveCapabilities
 * follows once the services it may name can be found in the registry. After that the base class's
 * flows call the Send and Build methods. A Send method collects the method, path and headers from
 * the script and uses the shared client; the matching Build method gives the reply back to the
 * script and checks the result.
 */
#include "services/TranslateServiceScript.h"

#include <algorithm>
#include <string>
#include <vector>

#include "json/Value.h"
#include "languages/Languages.h"
#include "services/AudioBuffer.h"
#include "services/AudioHandOff.h"
#include "services/ServicesFactory.h"
#include "services/SettingsCopy.h"
#include "utils/DataFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace services {
namespace {

// The two numbers a script's GetMethod function may return; any other is answered with
// ScriptError.
constexpr int kMethodGet = 0;
constexpr int kMethodPost = 1;

// A reply property as text. Undefined and null are empty; objects, and
// anything else the variant conversion refuses, are unusable.
bool PropertyText(const VARIANT& value, std::wstring& text) {
    // Objects are turned away before the conversion sees them, and the text is emptied so that no
    // earlier value remains in it.
    if (V_VT(&value) == VT_DISPATCH || V_VT(&value) == VT_UNKNOWN) {
        text.clear();
        return false;
    }
    return script::VariantText(value, text);
}

// A reply property as a real language number; false leaves the record's number as it is.
bool PropertyLanguage(const VARIANT& value, int& language) {
    // Undefined would convert to 0 without an error, and an object through its default property,
    // so these types are refused before any conversion.
    switch (V_VT(&value)) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return false;
    default:
        break;
    }
    utils::UniqueVariant converted;
    // Text that holds a number converts too: "3" becomes 3, and then has to be a real language
    // number. The conversion goes into a variant of its own, so the script's value is left alone.
    if (FAILED(VariantChangeType(converted.Put(), const_cast<VARIANT*>(&value), 0, VT_I4)) ||
        V_VT(&converted.Get()) != VT_I4 || !languages::IsRealLanguage(V_I4(&converted.Get()))) {
        return false;
    }
    language = V_I4(&converted.Get());
    return true;
}

} // namespace

// The registry is not owned and may be null; ResolveCapabilities then takes the one from
// GetServicesFactory().
TranslateServiceScript::TranslateServiceScript(const ServicesFactory* registry) : registry_(registry) {}

TranslateServiceScript::~TranslateServiceScript() {
    Clear();
}

// Brings the object back to its state before Initialize. It closes the client, so it belongs on
// the thread that uses the connection.
void TranslateServiceScript::Clear() {
    version_.clear();
    name_.clear();
    host_.clear();
    info_.clear();
    folder_.clear();
    capabilities_ = 0;
    icon_.Reset();
    script_.Close();
    GetAudioBuffer().Clear();
    // A reloaded service must not keep the previous script's id, delegates,
    // language table or connection.
    id_ = 0;
    delegations_.clear();
    visible_ = true;
    languages_.clear();
    ClearDelegates();
    CloseConnection();
}

// Loads the script, then asks it to describe the service. A failure returns at once and keeps what
// was read so far until the next Clear, so after false the object must not be used as a service.
bool TranslateServiceScript::Initialize(const std::wstring& folder, const std::wstring& script) {
    Clear();
    if (!script_.Load(script)) {
        return false;
    }
    folder_ = folder;

    std::wstring programFolder;
    if (!utils::ProgramFolderPath(programFolder, L"")) {
        return false;
    }
    // Core_InitializeVariables takes these by position, and the count passed below must match the
    // array. It runs before the Service_ functions, so they find the core variables set.
    VARIANT initialize[] = {script::TextArgument(programFolder), script::TextArgument(kProgramVersion),
                            script::TextArgument(folder_), script::IntegerArgument(GetSettingsCopy().languageFirst),
                            script::BooleanArgument(false)};
    std::wstring ignored;
    if (!script_.CallString(L"Core_InitializeVariables", initialize, 5, ignored)) {
        return false;
    }
    // All four are required, and the first call that fails ends the loading.
    if (!script_.CallInteger(L"Service_GetId", id_) || !script_.CallString(L"Service_GetVersion", version_) ||
        !script_.CallString(L"Service_GetName", name_) || !script_.CallString(L"Service_GetHost", host_)) {
        return false;
    }
    // The description is optional: without it the service loads with an empty one.
    if (!script_.CallString(L"Service_GetInfo", info_)) {
        info_.clear();
    }

    // The names must match the script's functions letter by letter, spelling included. A call that
    // fails only leaves that capability out.
    const struct {
        const wchar_t* function;
        uint32_t bit;
    } capabilities[] = {{L"Service_GetCapabiltyTranslate", CapabilityTranslate},
                        {L"Service_GetCapabiltyDetectLanguage", CapabilityDetectLanguage},
                        {L"Service_GetCapabiltyPlayText", CapabilityPlayText},
                        {L"Service_GetCapabiltyRomanization", CapabilityRomanization},
                        {L"Service_GetCapabiltyRecognizeText", CapabilityRecognizeText}};
    for (const auto& capability : capabilities) {
        // 0 means that the service does this work itself, -1 that it does not offer it, and
        // another number is the id of the service to hand it to. If the translation function
        // answers 5, the pair of CapabilityTranslate and 5 is noted. Romanization and picture
        // recognition cannot be handed on, so there another number counts as not offered.
        int value = -1;
        if (!script_.CallInteger(capability.function, value)) {
            continue;
        }
        if (value == 0) {
            capabilities_ |= capability.bit;
        } else if (value != -1 && capability.bit != CapabilityRomanization &&
                   capability.bit != CapabilityRecognizeText) {
            // Only noted: the capability bit is set in ResolveCapabilities, once the other service
            // has been found and can do the work.
            delegations_.emplace_back(capability.bit, value);
        }
    }

    const std::wstring iconPath = folder_ + L"Service.ico";
    if (utils::FileExists(iconPath)) {
        // At the screen's scale: the file's image drawn for that size, not the small one stretched.
        int side = 16;
        if (const utils::ScopedDC screen(nullptr); screen) {
            // USER_DEFAULT_SCREEN_DPI is 96, so a screen at 144 dots per inch gives 16 * 144 / 96
            // = 24 pixels. Without a screen context the side stays 16.
            side = MulDiv(16, GetDeviceCaps(screen.Get(), LOGPIXELSY), USER_DEFAULT_SCREEN_DPI);
        }
        icon_.Reset(static_cast<HICON>(
            LoadImageW(nullptr, iconPath.c_str(), IMAGE_ICON, side, side, LR_LOADFROMFILE | LR_LOADTRANSPARENT)));
    }

    // A script whose visibility call fails counts as visible.
    bool visible = true;
    visible_ = script_.CallBoolean(L"Service_IsVisible", visible) ? visible : true;
    return true;
}

// Connects delegated work to the services that do it, then fills the language table. Returns false
// when the service ends up with no capability, neither its own nor a delegated one.
bool TranslateServiceScript::ResolveCapabilities() {
    const ServicesFactory& registry = registry_ != nullptr ? *registry_ : GetServicesFactory();
    for (const DelegableCapability& capability : kDelegableCapabilities) {
        int value = 0;
        // 0 was already counted as own work by Initialize, and -1 offers nothing, so neither needs
        // a delegate.
        if (!script_.CallInteger(capability.function, value) || value == 0 || value == -1) {
            continue;
        }
        ITranslateService* other = registry.FindService(value);
        // The other service must exist, be a different one, have the capability and do that work
        // itself. The last condition prevents chains and circles: if it hands the work on in its
        // turn, it is not accepted and the capability stays unset here.
        if (other != nullptr && other != this && other->HasCapability(capability.bit) &&
            other->GetDelegate(capability.bit) == nullptr) {
            SetDelegate(capability.bit, other);
            capabilities_ |= capability.bit;
        }
    }
    if (capabilities_ == 0) {
        return false;
    }
    languages_.clear();
    // Only a service that can detect gets a table. For the others it stays empty, which
    // IsLanguageSupported takes as no restriction.
    if (HasCapability(CapabilityDetectLanguage)) {
        for (int language = languages::kLanguageFirstReal; language <= languages::kLanguageLastReal; ++language) {
            VARIANT arguments[] = {script::IntegerArgument(language)};
            bool supported = false;
            // A failed call leaves no entry. As soon as another language has one, the missing
            // entry counts as unsupported.
            if (script_.CallBoolean(L"Core_IsLanguageSupported", arguments, 1, supported)) {
                languages_[language] = supported;
            }
        }
    }
    return true;
}

// Answers from the table that ResolveCapabilities filled, without running the script.
bool TranslateServiceScript::IsLanguageSupported(int language) const {
    if (languages_.empty()) {
        return true;
    }
    const auto found = languages_.find(language);
    return found != languages_.end() && found->second;
}

ResultCode TranslateServiceScript::CodeFromLanguage(int language, std::wstring& code) {
    VARIANT arguments[] = {script::IntegerArgument(language)};
    return script_.CallString(L"Core_CodeFromLanguage", arguments, 1, code) ? ResultCode::Success
                                                                            : ResultCode::ScriptError;
}

// A failed call counts as no, so the source language is then detected before the translation is
// requested.
bool TranslateServiceScript::UseAutoDetectCode() {
    bool use = false;
    return script_.CallBoolean(L"Core_UseAutoDetectCode", use) && use;
}

// The text is the first argument and the languages follow in the order given: {1, 2} calls the
// function with the text, 1 and 2.
bool TranslateServiceScript::CallWithText(const wchar_t* name, const std::wstring& text,
                                          std::initializer_list<int> languages, std::wstring& result) {
    std::vector<VARIANT> arguments;
    // Room for every argument is made before the text's variant exists. A later push_back then
    // cannot fail for lack of memory and lose that text, which a plain VARIANT would not free.
    arguments.reserve(1 + languages.size());
    arguments.push_back(script::TextArgument(text));
    for (int language : languages) {
        arguments.push_back(script::IntegerArgument(language));
    }
    return script_.CallString(name, arguments.data(), static_cast<UINT>(arguments.size()), result);
}

// Stops at the first call that fails. The parts may then be half filled, so callers must drop them
// on false.
bool TranslateServiceScript::PrepareRequest(const RequestFunctions& functions, const std::wstring& text,
                                            std::initializer_list<int> languages, RequestParts& parts) {
    return script_.CallInteger(functions.getMethod, parts.method) &&
           CallWithText(functions.buildRequest, text, languages, parts.path) &&
           script_.CallString(functions.buildHeaders, parts.headers);
}

// False means that the script or the conversion to UTF-8 failed and nothing was sent. True says
// only that sending was tried; the outcome comes from reading the reply.
bool TranslateServiceScript::SendPost(const RequestFunctions& functions, const RequestParts& parts,
                                      const std::wstring& text, std::initializer_list<int> languages) {
    std::wstring body;
    std::string bytes;
    if (!CallWithText(functions.buildPost, text, languages, body) || !utils::WideToCodePage(body, CP_UTF8, bytes)) {
        return false;
    }
    // A send that fails shows as a failed read of the reply, with its cause.
    (void)Client().SendRequest(L"POST", parts.path, parts.headers.empty() ? nullptr : parts.headers.c_str(),
                               bytes.empty() ? nullptr : bytes.data(), static_cast<DWORD>(bytes.size()));
    return true;
}

// The shared path of translation and detection. Listening and recognition go their own ways, since
// one expects audio and the other sends a picture as its body.
ResultCode TranslateServiceScript::SendScriptRequest(const RequestFunctions& functions, const std::wstring& text,
                                                     std::initializer_list<int> languages, std::wstring& reply) {
    reply.clear();
    RequestParts parts;
    if (!PrepareRequest(functions, text, languages, parts)) {
        return ResultCode::ScriptError;
    }
    if (parts.method == kMethodGet) {
        // A request that does not go out shows as a failed read of the reply, with its cause.
        static_cast<void>(Client().SendRequest(nullptr, parts.path,
                                               parts.headers.empty() ? nullptr : parts.headers.c_str(), nullptr, 0));
    } else if (parts.method == kMethodPost) {
        if (!SendPost(functions, parts, text, languages)) {
            return ResultCode::ScriptError;
        }
    } else {
        return ResultCode::ScriptError;
    }
    return ReadScriptReply(reply);
}

ResultCode TranslateServiceScript::ReadScriptReply(std::wstring& reply) {
    // ReplyCode also stores the HTTP status for the error text, so the result of the read has to
    // pass through it, success or not.
    const ResultCode code = ReplyCode(Client().ReadReply(reply));
    if (code != ResultCode::Success) {
        return code;
    }
    // The script engine parses JSON by recursion and keeps what it parses in
    // its own heap: a reply nested deeper than the program's reader would go,
    // or too long, would take its stack or memory.
    if (reply.size() > kMaxScriptReplyLength || json::NestsDeeperThan(reply, json::kMaxNesting)) {
        // The refused reply is emptied, so it does not travel on beside the error code.
        reply.clear();
        return ResultCode::UnreadableReply;
    }
    return ResultCode::Success;
}

ResultCode TranslateServiceScript::SendTranslateRequest(TranslateData* record, std::wstring& reply) {
    // The names fill RequestFunctions by position: method, path, headers, body. Two of them
    // swapped would still compile and call the wrong function.
    static constexpr RequestFunctions kTranslate = {
        L"Service_TranslateSendRequest_GetMethod", L"Service_TranslateSendRequest_BuildRequest",
        L"Service_TranslateSendRequest_BuildRequestHeaders", L"Service_TranslateSendRequest_BuildRequestPost"};
    reply.clear();
    if (record == nullptr) {
        return ResultCode::NoRecord;
    }
    return SendScriptRequest(kTranslate, record->text, {record->sourceLang, record->translationLang}, reply);
}

ResultCode TranslateServiceScript::BuildTranslateResponse(const std::wstring& reply, TranslateData* record) {
    if (record == nullptr) {
        return ResultCode::NoRecord;
    }
    VARIANT arguments[] = {script::TextArgument(reply), script::IntegerArgument(record->sourceLang),
                           script::IntegerArgument(record->translationLang)};
    utils::ComPtr<IDispatch> object;
    if (!script_.CallObject(L"Service_TranslateBuildResponse", arguments, 3, object)) {
        return ResultCode::ScriptError;
    }
    // All four properties are fetched and both texts converted before the record is touched, so a
    // script error leaves the record as it was.
    utils::UniqueVariant translation, sourceLang, translationLang, romanization;
    if (FAILED(script_.GetProperty(object.Get(), L"translation", translation.Put())) ||
        FAILED(script_.GetProperty(object.Get(), L"sourceLang", sourceLang.Put())) ||
        FAILED(script_.GetProperty(object.Get(), L"translationLang", translationLang.Put())) ||
        FAILED(script_.GetProperty(object.Get(), L"romanization", romanization.Put()))) {
        return ResultCode::ScriptError;
    }
    std::wstring translationText;
    std::wstring romanizationText;
    if (!PropertyText(translation.Get(), translationText) || !PropertyText(romanization.Get(), romanizationText)) {
        return ResultCode::ScriptError;
    }
    // A language in the record is replaced only by a real language number from the reply;
    // otherwise the one that was sent remains.
    record->translation = std::move(translationText);
    (void)PropertyLanguage(sourceLang.Get(), record->sourceLang);
    (void)PropertyLanguage(translationLang.Get(), record->translationLang);
    record->romanization = std::move(romanizationText);
    // Checked after the assignments, so the languages and romanization from the reply are in the
    // record even when this code is returned.
    if (record->translation.empty()) {
        return ResultCode::EmptyTranslation;
    }
    // The source was left to the service and the reply did not name it, so it is recorded as
    // automatic.
    if (!languages::IsRealLanguage(record->sourceLang)) {
        record->sourceLang = languages::kLanguageAuto;
    }
    return ResultCode::Success;
}

// The empty list means that the script functions get the text alone.
ResultCode TranslateServiceScript::SendDetectLanguageRequest(const std::wstring& text, std::wstring& reply) {
    static constexpr RequestFunctions kDetect = {L"Service_DetectLanguageSendRequest_GetMethod",
                                                 L"Service_DetectLanguageSendRequest_BuildRequest",
                                                 L"Service_DetectLanguageSendRequest_BuildRequestHeaders",
                                                 L"Service_DetectLanguageSendRequest_BuildRequestPost"};
    return SendScriptRequest(kDetect, text, {}, reply);
}

ResultCode TranslateServiceScript::BuildDetectLanguageResponse(const std::wstring& reply, std::vector<int>& ranked) {
    ranked.clear();
    VARIANT arguments[] = {script::TextArgument(reply)};
    std::vector<int> named;
    // The script's list is read only up to kMaxDetectedLanguages entries.
    if (!script_.CallIntegers(L"Service_DetectLanguageBuildResponse", arguments, 1, kMaxDetectedLanguages, named)) {
        return ResultCode::ScriptError;
    }
    // Keeps the first mention of each real language, in the script's order: 5, 3, 5 becomes 5, 3
    // when both are real. The order matters, as the caller expects the best first.
    for (int language : named) {
        if (languages::IsRealLanguage(language) && std::find(ranked.begin(), ranked.end(), language) == ranked.end()) {
            ranked.push_back(language);
        }
    }
    // An empty list must not pass as success. CantDetect is also not a detector failure, so
    // DetectSource does not ask the fallback detectors after it.
    return ranked.empty() ? ResultCode::CantDetect : ResultCode::Success;
}

ResultCode TranslateServiceScript::SendPlayTextRequest(const std::wstring& text, int language) {
    static constexpr RequestFunctions kPlay = {L"Service_PlayText_GetMethod", L"Service_PlayText_BuildRequest",
                                               L"Service_PlayText_BuildRequestHeaders",
                                               L"Service_PlayText_BuildRequestPost"};
    // A service without a language table passes this check with any language.
    if (!IsLanguageSupported(language)) {
        return ResultCode::AudioUnsupported;
    }
    RequestParts parts;
    if (!PrepareRequest(kPlay, text, {language}, parts)) {
        return ResultCode::ScriptError;
    }
    // A GET does not go through the client: the player is handed the URL itself.
    if (parts.method == kMethodGet) {
        return PlayUrl(parts.path);
    }
    if (parts.method != kMethodPost) {
        return ResultCode::ScriptError;
    }
    // The language has already gone to the function that builds the path, so the one that builds
    // the body gets the text alone.
    if (!SendPost(kPlay, parts, text, {})) {
        return ResultCode::ScriptError;
    }
    std::string bytes;
    // Audio comes as raw bytes, whatever the reply's status says.
    if (Client().ReadReplyBytes(bytes) != net::ReplyResult::Ok || bytes.empty()) {
        // Emptied so that audio from an earlier request is not taken for this text's.
        GetAudioBuffer().Clear();
        return ResultCode::AudioUnsupported;
    }
    GetAudioBuffer().Assign(bytes);
    return PlayBuffer(bytes);
}

ResultCode TranslateServiceScript::PlayUrl(const std::wstring& path) {
    const std::wstring& host = GetHost();
    // A host that names its scheme keeps it; a bare name (with or without a port) is plain HTTP.
    std::wstring url = host.find(L"://") != std::wstring::npos ? host : L"http://" + host;
    // Host and path are joined as they stand, with no slash put between them, so one of the two
    // has to bring it.
    url += path;
    // Until the audio player exists the hand-off refuses every URL, so this answers code 8.
    return PlayAudioUrl(url) ? ResultCode::Success : ResultCode::CantPlayAudio;
}

ResultCode TranslateServiceScript::PlayBuffer(const std::string&) {
    return ResultCode::CantPlayAudio;
}

ResultCode TranslateServiceScript::SendRecognizeRequest(const RecognizeData& record, std::wstring& reply) {
    reply.clear();
    // The asker keeps pictures within the pixel cap; a body beyond what one request carries is refused here too.
    if (record.picture.size() > MAXDWORD) {
        // The length is sent as a DWORD: a picture of 4294967296 bytes would be announced as 0 by
        // the cast below.
        return ResultCode::PictureTooLarge;
    }
    // Each call takes its arguments' text with it: every call gets arguments of its own.
    const auto call = [this, &record](const wchar_t* name, std::wstring& result) {
        VARIANT arguments[] = {script::TextArgument(record.format), script::IntegerArgument(record.firstLanguage),
                               script::IntegerArgument(record.secondLanguage)};
        return script_.CallString(name, arguments, 3, result);
    };
    std::wstring path;
    std::wstring headers;
    if (!call(L"Service_RecognizeTextSendRequest_BuildRequest", path) ||
        !call(L"Service_RecognizeTextSendRequest_BuildRequestHeaders", headers)) {
        return ResultCode::ScriptError;
    }
    // The program names the body's type: a script's headers cannot make it another.
    std::wstring allHeaders = L"Content-Type: " + record.format;
    // The line break is added only when headers follow it, so the block does not end in an empty
    // line.
    if (!headers.empty()) {
        allHeaders += L"\r\n" + headers;
    }
    // A request that does not go out shows as a failed read of the reply, with its cause.
    (void)Client().SendRequest(L"POST", path, allHeaders.c_str(), record.picture.data(),
                               static_cast<DWORD>(record.picture.size()));
    const ResultCode code = ReadScriptReply(reply);
    // The recognizer's own cap, which may be below the program's.
    return code == ResultCode::HttpError && Client().LastStatus() == 413 ? ResultCode::PictureTooLarge : code;
}

ResultCode TranslateServiceScript::BuildRecognizeResponse(const std::wstring& reply, RecognizeData& record) {
    VARIANT arguments[] = {script::TextArgument(reply), script::IntegerArgument(record.firstLanguage),
                           script::IntegerArgument(record.secondLanguage)};
    utils::ComPtr<IDispatch> object;
    bool none = false;
    if (!script_.CallObject(L"Service_RecognizeTextBuildResponse", arguments, 3, object, &none)) {
        return ResultCode::ScriptError;
    }
    // Null: the reply was not one the service sends.
    if (none) {
        return ResultCode::EmptyTranslation;
    }
    // The properties are read and converted before the record changes, so a script error leaves
    // the record as RecognizeText cleared it.
    utils::UniqueVariant text, missing, unread;
    std::wstring textValue, missingValue;
    if (FAILED(script_.GetProperty(object.Get(), L"text", text.Put())) ||
        FAILED(script_.GetProperty(object.Get(), L"missing", missing.Put())) ||
        FAILED(script_.GetProperty(object.Get(), L"unread", unread.Put())) || !PropertyText(text.Get(), textValue) ||
        !PropertyText(missing.Get(), missingValue)) {
        return ResultCode::ScriptError;
    }
    record.text = std::move(textValue);
    record.missing = std::move(missingValue);
    // Only a language that was asked for is named to the user.
    if (PropertyLanguage(unread.Get(), record.unread) && record.unread != record.firstLanguage &&
        record.unread != record.secondLanguage) {
        // If languages 5 and 9 were asked for, an unread 9 is kept and a 7 becomes 0. A reply that
        // names no language leaves the 0 set by RecognizeText.
        record.unread = 0;
    }
    // Text that was read counts as success even if a pack was missing; the record then holds both.
    if (!record.text.empty()) {
        return ResultCode::Success;
    }
    return record.missing.empty() ? ResultCode::NoTextFound : ResultCode::RecognitionPackMissing;
}

// Gives the ids as the script named them in Initialize, whether or not ResolveCapabilities
// accepted them. With the pairs (1, 12), (2, 12) and (4, 9), a mask of 3 gives 12 once, and a mask
// of 6 gives 12 and 9.
std::vector<int> TranslateServiceScript::DelegatedIds(uint32_t capabilities) const {
    std::vector<int> ids;
    for (const auto& [bit, id] : delegations_) {
        if ((bit & capabilities) != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    return ids;
}

} // namespace services
