#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "services/RecognizeData.h"
#include "services/TranslateData.h"

namespace services {

// Capability bits of a service.
inline constexpr uint32_t CapabilityTranslate = 1;
inline constexpr uint32_t CapabilityDetectLanguage = 2;
inline constexpr uint32_t CapabilityPlayText = 4;
inline constexpr uint32_t CapabilityRomanization = 8;
// Reading the text of a picture; never handed to another service.
inline constexpr uint32_t CapabilityRecognizeText = 16;

// The result of a service operation; GetErrorText gives its message. The
// numbers are fixed: they cross threads in window messages.
enum class ResultCode : int {
    Success = 0,
    NoRecord = 1,
    NoConnection = 2,
    Offline = 3,
    NoReply = 4,
    EmptyTranslation = 5,
    EmptyText = 6,
    NoCapability = 7,
    CantPlayAudio = 8,
    AudioUnsupported = 9,
    ScriptError = 10,
    CantDetect = 11,
    SourceUnsupported = 12,
    TargetUnsupported = 13,
    // The reply could not be read: too large, nested too deep, or a compressed stream that breaks.
    UnreadableReply = 14,
    // The service answered with a status other than 200.
    HttpError = 15,
    // The service's script overran its time limit: the service is off until the program ends.
    StoppedResponding = 16,
    // The server refused or reset the connection.
    ConnectionClosed = 17,
    // The recognizer read no text in the picture.
    NoTextFound = 18,
    // The recognizer has the pack of none of the languages asked for; the error text names them.
    RecognitionPackMissing = 19,
    // The picture has more pixels than the recognizer takes.
    PictureTooLarge = 20,
};

// A translation service as the rest of the program sees it. The descriptive
// operations (id to visibility, language support) are fixed once the services
// are resolved and may be read from any thread; the network operations run on
// the thread that owns the service (the worker, or the spell checker for its
// own temporary service).
class ITranslateService {
public:
    virtual ~ITranslateService() = default;

    [[nodiscard]] virtual int GetId() const = 0;
    [[nodiscard]] virtual const std::wstring& GetVersion() const = 0;
    [[nodiscard]] virtual const std::wstring& GetName() const = 0;
    [[nodiscard]] virtual const std::wstring& GetHost() const = 0;
    [[nodiscard]] virtual const std::wstring& GetInfo() const = 0;
    // True when any bit of `mask` is a capability of the service.
    [[nodiscard]] virtual bool HasCapability(uint32_t mask) const = 0;
    // Owned by the service; null when it has none.
    [[nodiscard]] virtual HICON GetIcon() const = 0;
    [[nodiscard]] virtual bool IsVisible() const = 0;
    // Whether the service stopped responding (its script overran its time
    // limit); it is then invisible, can do nothing and stays so until the end.
    [[nodiscard]] virtual bool HasStopped() const { return false; }
    [[nodiscard]] virtual bool Connect() = 0;
    // May be called from any thread; the connection is closed and reopened by
    // the next network operation, on the thread that makes it.
    virtual void Disconnect() = 0;
    [[nodiscard]] virtual ResultCode Translate(TranslateData* record) = 0;
    [[nodiscard]] virtual ResultCode DetectLanguage(const std::wstring& text, int& language) = 0;
    [[nodiscard]] virtual ResultCode PlayText(const std::wstring& text, int language) = 0;
    // Reads the text of record->picture into record->text (and record->missing).
    [[nodiscard]] virtual ResultCode RecognizeText(RecognizeData* record) { return ResultCode::NoCapability; }
    [[nodiscard]] virtual bool IsLanguageSupported(int language) const = 0;
    [[nodiscard]] virtual ResultCode CodeFromLanguage(int language, std::wstring& code) = 0;
    [[nodiscard]] virtual std::wstring GetErrorText(ResultCode code) const = 0;
    [[nodiscard]] virtual bool UseAutoDetectCode() = 0;
    // Binds the delegates and fills the language-support table; once, after every service is loaded.
    virtual bool ResolveCapabilities() = 0;
    // The service that does the work of capability bit 1, 2 or 4 for this one, or null.
    [[nodiscard]] virtual ITranslateService* GetDelegate(uint32_t capability) const = 0;
    // After a translation whose source this service failed to detect itself:
    // what failed and which other service detected it instead (or that none
    // could); empty otherwise.
    [[nodiscard]] virtual std::wstring DetectionNote() const { return {}; }
};

} // namespace services
