#include "spelling/GoogleSpellThread.h"

#include <msxml2.h>
#include <ole2.h>

#include <climits>
#include <cwchar>
#include <utility>

#include "net/HttpClient.h"
#include "services/ServicesFactory.h"
#include "services/SettingsCopy.h"
#include "services/TranslateServiceScript.h"
#include "settings/Settings.h"
#include "utils/ComPtr.h"
#include "utils/SrwLock.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace spelling {

namespace {

// The version-independent XML DOM document of MSXML.
constexpr CLSID kDomDocumentClass = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

constexpr wchar_t kRequestHeaders[] =
    L"Accept-Encoding: gzip,deflate\r\nAccept-Charset: utf-8\r\nContent-Type: application/x-www-form-urlencoded";
constexpr wchar_t kFallbackLanguage[] = L"en";

std::wstring EscapeXml(const std::wstring& text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The code comes from a service script: it must not be able to add query
// arguments or change the path.
std::wstring EncodeQueryValue(const std::wstring& value) {
    std::wstring encoded;
    static_cast<void>(utils::PercentEncode(value, utils::kUnreservedKeeps, encoded));
    return encoded;
}

// A decimal attribute value; anything else reads as 0, as a missing number would.
int ToInteger(const std::wstring& text) {
    const long long value = wcstoll(text.c_str(), nullptr, 10);
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool AttributeText(IXMLDOMNamedNodeMap* attributes, const wchar_t* name, std::wstring& text) {
    utils::ComPtr<IXMLDOMNode> item;
    BSTR itemName = SysAllocString(name);
    const HRESULT found = attributes->getNamedItem(itemName, item.Put());
    SysFreeString(itemName);
    if (found != S_OK || !item) {
        return false;
    }
    BSTR value = nullptr;
    if (FAILED(item->get_text(&value))) {
        return false;
    }
    text = utils::FromBstr(value);
    SysFreeString(value);
    return true;
}

// Detection and the code of the detected language, from a service that was
// loaded for this check alone.
bool DetectWith(services::ITranslateService& service, const std::wstring& text, std::wstring& code) {
    int language = 0;
    if (service.DetectLanguage(text, language) != services::ResultCode::Success) {
        return false;
    }
    return service.CodeFromLanguage(language, code) == services::ResultCode::Success && !code.empty();
}

} // namespace

GoogleSpellThread::GoogleSpellThread() : shared_(std::make_shared<Shared>()) {}

// A check still running goes on alone: it holds what it uses.
GoogleSpellThread::~GoogleSpellThread() = default;

bool GoogleSpellThread::IsBusy() const {
    return shared_->busy.load();
}

void GoogleSpellThread::CheckText(HWND window, const std::wstring& text) {
    if (shared_->busy.load()) {
        return;
    }
    shared_->busy.store(true);
    ClearResults();
    Job job;
    job.window = window;
    job.text = text;
    job.host = settings::GetSettings().spellHost;
    job.connection = services::GetSettingsCopy().connection;
    // The services are looked up here, on the thread that sees them change;
    // the check loads its own copies from their folders.
    services::ServicesFactory& factory = services::GetServicesFactory();
    if (const services::ITranslateService* detector = factory.FindService(1)) {
        // The folder the service came from; its name is the fallback.
        std::wstring folder = static_cast<const services::TranslateServiceScript*>(detector)->GetFolder();
        while (!folder.empty() && folder.back() == L'\\') {
            folder.pop_back();
        }
        const size_t slash = folder.find_last_of(L"\\/");
        job.detectorFolder = slash == std::wstring::npos ? detector->GetName() : folder.substr(slash + 1);
    }
    const services::ITranslateService* current = factory.CurrentService();
    job.currentServiceId = current != nullptr ? current->GetId() : 0;
    if (!thread_.Start([job, shared = shared_] {
            Check(job, *shared);
            shared->busy.store(false);
            PostMessageW(job.window, spelling::UWM_SPELL_RESULTS, 0, 0);
        })) {
        shared_->busy.store(false);
        PostMessageW(window, spelling::UWM_SPELL_RESULTS, 0, 0);
    }
}

std::vector<SpellResult> GoogleSpellThread::Results() const {
    utils::SharedLock lock(shared_->lock);
    return shared_->results;
}

void GoogleSpellThread::ClearResults() {
    utils::ExclusiveLock lock(shared_->lock);
    shared_->results.clear();
}

void GoogleSpellThread::Check(const Job& job, Shared& shared) {
    // CheckText emptied the results before the check started.
    if (job.text.empty() || job.host.empty()) {
        return;
    }
    const utils::ComApartment com(COINIT_APARTMENTTHREADED);
    std::wstring reply;
    if (!SpellRequest(job, SpellLanguage(job), reply)) {
        return;
    }
    std::vector<SpellResult> found = ParseSpellReply(reply);
    utils::ExclusiveLock lock(shared.lock);
    shared.results = std::move(found);
}

std::wstring GoogleSpellThread::SpellLanguage(const Job& job) {
    std::wstring code;
    if (!job.detectorFolder.empty()) {
        services::TranslateServiceScript detector;
        if (services::GetServicesFactory().LoadServiceFromFolder(detector, job.detectorFolder) &&
            DetectWith(detector, job.text, code)) {
            return code;
        }
    }
    // Offline the detector above has nothing to ask; the current service may
    // detect by itself (a local engine) or through the service it hands detection to.
    std::wstring folder;
    if (job.currentServiceId != 0 && services::GetServicesFactory().ServicesFolder(folder)) {
        services::ServicesFactory own;
        own.SetServicesFolder(folder);
        if (own.StartOneService(job.currentServiceId, services::CapabilityDetectLanguage) &&
            own.CurrentService() != nullptr && DetectWith(*own.CurrentService(), job.text, code)) {
            return code;
        }
    }
    return kFallbackLanguage;
}

void GoogleSpellThread::BuildSpellRequest(const std::wstring& text, const std::wstring& code, std::wstring& path,
                                          std::string& body) {
    path = L"/tbproxy/spell?lang=" + EncodeQueryValue(code);
    const std::wstring xml = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><spellrequest textalreadyclipped=\"0\" "
                             L"ignoredups=\"0\" ignoredigits=\"1\" ignoreallcaps=\"0\"><text>" +
                             EscapeXml(text) + L"</text></spellrequest>";
    body.clear();
    static_cast<void>(utils::WideToCodePage(xml, CP_UTF8, body));
}

bool GoogleSpellThread::SpellRequest(const Job& job, const std::wstring& code, std::wstring& reply) {
    reply.clear();
    net::HttpClient client;
    client.Configure(job.connection);
    client.SetRequestFlags(INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES);
    if (!client.Open(job.host)) {
        return false;
    }
    std::wstring path;
    std::string body;
    BuildSpellRequest(job.text, code, path, body);
    if (body.empty() ||
        !client.SendRequest(L"POST", path, kRequestHeaders, body.data(), static_cast<DWORD>(body.size()))) {
        return false;
    }
    return client.ReadReply(reply) == net::ReplyResult::Ok;
}

std::vector<SpellResult> GoogleSpellThread::ParseSpellReply(const std::wstring& reply) {
    std::vector<SpellResult> results;
    utils::ComPtr<IUnknown> object;
    if (FAILED(CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(object.Put()))) ||
        FAILED(OleRun(object.Get()))) {
        return results;
    }
    utils::ComPtr<IXMLDOMDocument> document;
    if (FAILED(object->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(document.Put())))) {
        return results;
    }
    BSTR source = SysAllocStringLen(reply.data(), static_cast<UINT>(reply.size()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT parsed = document->loadXML(source, &loaded);
    SysFreeString(source);
    utils::ComPtr<IXMLDOMElement> root;
    utils::ComPtr<IXMLDOMNodeList> children;
    if (parsed != S_OK || loaded != VARIANT_TRUE || document->get_documentElement(root.Put()) != S_OK || !root ||
        FAILED(root->get_childNodes(children.Put())) || !children) {
        return results;
    }
    long count = 0;
    if (FAILED(children->get_length(&count))) {
        return results;
    }
    for (long i = 0; i < count; ++i) {
        utils::ComPtr<IXMLDOMNode> node;
        if (children->get_item(i, node.Put()) != S_OK || !node) {
            continue;
        }
        utils::ComPtr<IXMLDOMNamedNodeMap> attributes;
        if (node->get_attributes(attributes.Put()) != S_OK || !attributes) {
            continue; // text nodes and comments have no attributes
        }
        SpellResult result;
        std::wstring value;
        if (AttributeText(attributes.Get(), L"o", value)) {
            result.start = ToInteger(value);
        }
        if (AttributeText(attributes.Get(), L"l", value)) {
            result.end = result.start + ToInteger(value);
        }
        if (AttributeText(attributes.Get(), L"s", value)) {
            result.confidence = ToInteger(value);
        }
        // A range outside the text would select the wrong characters.
        if (result.start < 0 || result.end < result.start) {
            continue;
        }
        BSTR text = nullptr;
        if (SUCCEEDED(node->get_text(&text))) {
            const std::wstring all = utils::FromBstr(text);
            size_t from = 0;
            while (from <= all.size()) {
                const size_t tab = all.find(L'\t', from);
                const size_t to = tab == std::wstring::npos ? all.size() : tab;
                if (to > from) {
                    result.suggestions.push_back(all.substr(from, to - from));
                }
                from = to + 1;
            }
        }
        SysFreeString(text);
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace spelling
