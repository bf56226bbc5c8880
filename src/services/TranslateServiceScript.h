#pragma once
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/ScriptHost.h"
#include "services/TranslateServiceImpl.h"
#include "utils/UniqueHandle.h"
#include "utils/Version.h"

namespace services {

class ServicesFactory;

// A service described by a script: Core.js followed by the service's
// Service.js, run in an engine of its own. Its script calls and network
// operations belong to the thread that initialised it.
class TranslateServiceScript : public TranslateServiceImpl {
public:
    // The program version handed to the scripts.
    static constexpr wchar_t kProgramVersion[] = LINGUARIST_VERSION_WIDE;
    // The longest reply handed to a script, in characters (2 MiB of text).
    static constexpr size_t kMaxScriptReplyLength = 1024 * 1024;
    // The most languages read from a detection's array: more than there are.
    static constexpr size_t kMaxDetectedLanguages = 64;

    // `registry` is where ResolveCapabilities looks for delegates; null means the process-wide one.
    explicit TranslateServiceScript(const ServicesFactory* registry = nullptr);
    ~TranslateServiceScript() override;

    // Clears the service, then loads `script` and reads the description.
    // `folder` is the service's folder, ending with a backslash.
    [[nodiscard]] bool Initialize(const std::wstring& folder, const std::wstring& script);
    // Back to the state of a new service; also empties the shared audio buffer.
    void Clear();

    [[nodiscard]] int GetId() const override { return id_; }
    [[nodiscard]] const std::wstring& GetVersion() const override { return version_; }
    [[nodiscard]] const std::wstring& GetName() const override { return name_; }
    [[nodiscard]] const std::wstring& GetHost() const override { return host_; }
    [[nodiscard]] const std::wstring& GetInfo() const override { return info_; }
    [[nodiscard]] bool HasCapability(uint32_t mask) const override {
        return !HasStopped() && (capabilities_ & mask) != 0;
    }
    [[nodiscard]] HICON GetIcon() const override { return icon_.Get(); }
    [[nodiscard]] bool IsVisible() const override { return visible_ && !HasStopped(); }
    [[nodiscard]] bool HasStopped() const override { return script_.Stopped(); }
    [[nodiscard]] bool IsLanguageSupported(int language) const override;
    [[nodiscard]] ResultCode CodeFromLanguage(int language, std::wstring& code) override;
    [[nodiscard]] bool UseAutoDetectCode() override;
    bool ResolveCapabilities() override;

    [[nodiscard]] ResultCode SendTranslateRequest(TranslateData* record, std::wstring& reply) override;
    [[nodiscard]] ResultCode BuildTranslateResponse(const std::wstring& reply, TranslateData* record) override;
    [[nodiscard]] ResultCode SendDetectLanguageRequest(const std::wstring& text, std::wstring& reply) override;
    // The script's one language, or its array of them, best first; none that is real gives code 11.
    [[nodiscard]] ResultCode BuildDetectLanguageResponse(const std::wstring& reply, std::vector<int>& ranked) override;
    [[nodiscard]] ResultCode SendPlayTextRequest(const std::wstring& text, int language) override;
    // POSTs the picture's bytes as they are, with its format as the Content-Type before the script's headers.
    [[nodiscard]] ResultCode SendRecognizeRequest(const RecognizeData& record, std::wstring& reply) override;
    // The script's object: its text, or why there is none (codes 18 and 19; null is code 5).
    [[nodiscard]] ResultCode BuildRecognizeResponse(const std::wstring& reply, RecognizeData& record) override;
    // The URL is the host (its own scheme kept, else "http://") followed by the path.
    [[nodiscard]] virtual ResultCode PlayUrl(const std::wstring& path);
    // Playing downloaded audio is not supported: always code 8.
    [[nodiscard]] virtual ResultCode PlayBuffer(const std::string& bytes);

    [[nodiscard]] const std::wstring& GetFolder() const { return folder_; }
    // The ids of the services the script hands a capability to, as it told at set-up.
    // The ids of the services this one hands the capabilities in `capabilities` to.
    [[nodiscard]] std::vector<int> DelegatedIds(uint32_t capabilities = ~0u) const;
    // The script host's description of the last failed call.
    [[nodiscard]] const std::wstring& ScriptErrorText() const { return script_.ErrorText(); }

private:
    // The script functions of one kind of request.
    struct RequestFunctions {
        const wchar_t* getMethod;
        const wchar_t* buildRequest;
        const wchar_t* buildHeaders;
        const wchar_t* buildPost;
    };
    struct RequestParts {
        int method = 0;
        std::wstring path;
        std::wstring headers;
    };

    // Calls `name` with the text followed by the language numbers; the text result.
    [[nodiscard]] bool CallWithText(const wchar_t* name, const std::wstring& text, std::initializer_list<int> languages,
                                    std::wstring& result);
    // GetMethod, BuildRequest (text and `languages`) and BuildRequestHeaders; false when any call fails.
    [[nodiscard]] bool PrepareRequest(const RequestFunctions& functions, const std::wstring& text,
                                      std::initializer_list<int> languages, RequestParts& parts);
    // Converts the POST body of `functions` to UTF-8 and sends it; false when the script call fails.
    [[nodiscard]] bool SendPost(const RequestFunctions& functions, const RequestParts& parts, const std::wstring& text,
                                std::initializer_list<int> languages);
    // Reads a 200 reply into `reply` after the request went out, within the caps a script's reply has.
    [[nodiscard]] ResultCode ReadScriptReply(std::wstring& reply);
    // A translation or detection request and its reply text.
    [[nodiscard]] ResultCode SendScriptRequest(const RequestFunctions& functions, const std::wstring& text,
                                               std::initializer_list<int> languages, std::wstring& reply);

    const ServicesFactory* registry_;
    script::ScriptHost script_;
    int id_ = 0;
    std::wstring folder_;
    std::wstring version_;
    std::wstring name_;
    std::wstring host_;
    std::wstring info_;
    uint32_t capabilities_ = 0;
    // Capability bit and the id it is handed to.
    std::vector<std::pair<uint32_t, int>> delegations_;
    utils::UniqueIcon icon_;
    bool visible_ = true;
    std::unordered_map<int, bool> languages_;
};

} // namespace services
