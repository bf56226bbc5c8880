#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "services/TranslateData.h"

namespace services {

// Capability bits of a service.
inline constexpr uint32_t CapabilityTranslate = 1;
inline constexpr uint32_t CapabilityDetectLanguage = 2;
inline constexpr uint32_t CapabilityPlayText = 4;
inline constexpr uint32_t CapabilityRomanization = 8;

// Result codes of the network operations; GetErrorText gives their messages.
inline constexpr int kResultSuccess = 0;
inline constexpr int kResultNoRecord = 1;
inline constexpr int kResultNoConnection = 2;
inline constexpr int kResultOffline = 3;
inline constexpr int kResultNoReply = 4;
inline constexpr int kResultEmptyTranslation = 5;
inline constexpr int kResultEmptyText = 6;
inline constexpr int kResultNoCapability = 7;
inline constexpr int kResultCantPlayAudio = 8;
inline constexpr int kResultAudioUnsupported = 9;
inline constexpr int kResultScriptError = 10;
inline constexpr int kResultCantDetect = 11;
inline constexpr int kResultSourceUnsupported = 12;
inline constexpr int kResultTargetUnsupported = 13;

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
    [[nodiscard]] virtual bool Connect() = 0;
    // May be called from any thread; the connection is closed and reopened by
    // the next network operation, on the thread that makes it.
    virtual void Disconnect() = 0;
    [[nodiscard]] virtual int Translate(TranslateData* record) = 0;
    [[nodiscard]] virtual int DetectLanguage(const std::wstring& text, int& language) = 0;
    [[nodiscard]] virtual int PlayText(const std::wstring& text, int language) = 0;
    [[nodiscard]] virtual bool IsLanguageSupported(int language) const = 0;
    [[nodiscard]] virtual int CodeFromLanguage(int language, std::wstring& code) = 0;
    [[nodiscard]] virtual std::wstring GetErrorText(int code) const = 0;
    [[nodiscard]] virtual bool UseAutoDetectCode() = 0;
    // Binds the delegates and fills the language-support table; once, after every service is loaded.
    virtual bool ResolveCapabilities() = 0;
    // The service that does the work of capability bit 1, 2 or 4 for this one, or null.
    [[nodiscard]] virtual ITranslateService* GetDelegate(uint32_t capability) const = 0;
};

} // namespace services
