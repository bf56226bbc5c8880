#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "services/ITranslateService.h"

namespace services {

// The flows shared by every service: network checks, translation with its
// language rules, detection, listening, and the connection. The descriptive
// operations and the request/reply operations are left to the concrete service.
class TranslateServiceImpl : public ITranslateService {
public:
    // The flags of every request a service sends.
    static constexpr DWORD kRequestFlags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES;

    TranslateServiceImpl() = default;
    ~TranslateServiceImpl() override;
    TranslateServiceImpl(const TranslateServiceImpl&) = delete;
    TranslateServiceImpl& operator=(const TranslateServiceImpl&) = delete;

    // Copies the connection settings into the client and opens it to GetHost().
    [[nodiscard]] bool Connect() override;
    // Only asks for a reconnection: the user-interface thread calls this while
    // the worker may be sending through the client, so the client is closed and
    // reopened by the next network check, on the thread that uses it.
    void Disconnect() override;
    [[nodiscard]] ResultCode Translate(TranslateData* record) override;
    [[nodiscard]] ResultCode DetectLanguage(const std::wstring& text, int& language) override;
    [[nodiscard]] ResultCode PlayText(const std::wstring& text, int language) override;
    // Checks the capability and the connection, then sends the picture and reads the reply.
    [[nodiscard]] ResultCode RecognizeText(RecognizeData* record) override;
    [[nodiscard]] std::wstring GetErrorText(ResultCode code) const override;
    [[nodiscard]] ITranslateService* GetDelegate(uint32_t capability) const override;
    [[nodiscard]] std::wstring DetectionNote() const override;

    // The detectors asked, in this order, when this service's own detection
    // fails on the way (an error reply, no answer): not owned.
    void SetFallbackDetectors(std::vector<ITranslateService*> detectors);

    // Whether the client has an open connection (a pending reconnection not counted).
    [[nodiscard]] bool IsConnected() const { return client_.IsOpen(); }

    // The default request operations: no request, the reply taken as the translation.
    [[nodiscard]] virtual ResultCode SendTranslateRequest(TranslateData* record, std::wstring& reply);
    [[nodiscard]] virtual ResultCode BuildTranslateResponse(const std::wstring& reply, TranslateData* record);
    [[nodiscard]] virtual ResultCode SendDetectLanguageRequest(const std::wstring& text, std::wstring& reply);
    // The languages the reply names, best first (real language numbers only).
    [[nodiscard]] virtual ResultCode BuildDetectLanguageResponse(const std::wstring& reply, std::vector<int>& ranked);
    [[nodiscard]] virtual ResultCode SendPlayTextRequest(const std::wstring& text, int language);
    // A recognition's request with the picture as its body, and its reply's text.
    [[nodiscard]] virtual ResultCode SendRecognizeRequest(const RecognizeData& record, std::wstring& reply);
    // The text read (or why there is none) from the reply.
    [[nodiscard]] virtual ResultCode BuildRecognizeResponse(const std::wstring& reply, RecognizeData& record);

protected:
    // The flows themselves; the public operations add that a service which
    // stopped responding on the way reports that.
    [[nodiscard]] ResultCode TranslateFlow(TranslateData* record);
    [[nodiscard]] ResultCode DetectFlow(const std::wstring& text, int& language);
    [[nodiscard]] ResultCode PlayFlow(const std::wstring& text, int language);
    // Checks made before any request: text present, network up, connection open.
    [[nodiscard]] ResultCode CheckNetwork(const std::wstring& text);
    // The network and connection part of CheckNetwork.
    [[nodiscard]] ResultCode CheckConnection();
    // The languages of a translation: detection of the source and the target from the first/second pair.
    [[nodiscard]] ResultCode ResolveLanguages(TranslateData& record);
    // The source language of a translation: this service's detection, then the fallback detectors.
    [[nodiscard]] ResultCode DetectSource(const std::wstring& text, int& language);

    // Bit 1, 2 or 4; other values are ignored.
    void SetDelegate(uint32_t capability, ITranslateService* service);
    void ClearDelegates();
    // Closes the connection now; only on the thread that uses the client.
    void CloseConnection();
    // The result of a delegate's work; a failure's text is then the delegate's.
    [[nodiscard]] ResultCode Delegated(const ITranslateService* delegate, ResultCode code);
    // The result code of a reply the client read; remembers its HTTP status for the error text.
    [[nodiscard]] ResultCode ReplyCode(net::ReplyResult result);
    // "name:port" of GetHost() when that is this computer; false for any other host.
    [[nodiscard]] bool AddressOnThisComputer(std::wstring& address) const;

    net::HttpClient& Client() { return client_; }

private:
    net::HttpClient client_;
    // Not owned.
    ITranslateService* translateDelegate_ = nullptr;
    ITranslateService* detectDelegate_ = nullptr;
    ITranslateService* playDelegate_ = nullptr;
    std::atomic<bool> reconnectRequested_{false};
    // The status of the last reply, for the text of ResultCode::HttpError, which any thread may ask for.
    std::atomic<unsigned long> lastHttpStatus_{0};
    // The delegate whose failure the last operation reported, or null.
    std::atomic<const ITranslateService*> failedDelegate_{nullptr};
    std::vector<ITranslateService*> fallbackDetectors_;
    // What the last source detection that needed the fallback detectors found;
    // written by the thread that translates, read by any.
    mutable SRWLOCK noteLock_ = SRWLOCK_INIT;
    std::wstring detectionNote_;
    // What the last recognition that found no pack lacked, for its error text; under noteLock_.
    std::wstring missingPacks_;
};

} // namespace services
