// linguarist-bench: what the translation engine costs, measured side by side
// with a reference in the same run.
//
//   linguarist-bench [N] [--services FOLDER]
//   linguarist-bench [N] [--services FOLDER] --recognize HOST PICTURE
//
// (a) N translations through Translate of the shipped "Apertium (local)"
//     script, pointed at a local server, against N bare WinInet requests for
//     the same path with the same reply (and N through the engine's HTTP
//     client alone, to tell the layers apart); medians and ratios.
// (b) Loading and resolving 1, 8 and 32 services (StartServices) and the cost
//     per service.
// FOLDER is the shipped Services folder; by default the portable folder's.
// With --recognize, only (c): N recognitions of the BMP file PICTURE through
// RecognizeText of the shipped "Text recognition (local)" script pointed at
// HOST (a running local engine) on one kept-alive connection; the median
// round trip, which bench/ocr_bench.py sets beside its own figures.

#include <windows.h>
#include <objbase.h>
#include <wininet.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "json/TextFile.h"
#include "net/HttpClient.h"
#include "services/ITranslateService.h"
#include "services/RecognizeData.h"
#include "services/ServicesFactory.h"
#include "services/SettingsCopy.h"
#include "services/TranslateData.h"
#include "services/TranslateServiceImpl.h"
#include "support/TempFolder.h"
#include "utils/DataFolder.h"
#include "utils/TextConversion.h"

#include "ReplyServer.h"

namespace {

// With 200, part (a) warms up with 20 calls and part (b) does 10 runs for each folder size.
constexpr int kDefaultCount = 200;
// FindService looks the service up by this number, so it must equal the id the shipped script
// reports. MakeServicesFolder leaves that id alone only when it makes a single copy.
constexpr int kLocalServiceId = 5;
constexpr wchar_t kLocalServiceFolder[] = L"Apertium (local)";
constexpr int kRecognizerId = 15;
constexpr wchar_t kRecognizerFolder[] = L"Text recognition (local)";
constexpr wchar_t kText[] = L"The cat is sleeping on the red chair.";
// The two escapes are the UTF-8 bytes of "á". A hex escape swallows every hex digit after it, and
// "d" is one, so the space before "durmiendo" is what ends it.
constexpr char kReply[] = "{\"responseData\":{\"translatedText\":\"El gato est\xC3\xA1 durmiendo en la silla roja.\"},"
                          "\"responseDetails\":null,\"responseStatus\":200}";
// Keep these ascending and the first different from the last: BenchLoading warms up with the first
// folder and divides by the difference between the last and the first.
constexpr int kServiceCounts[] = {1, 8, 32};
// A share of the reference time: the engine's median may be up to 1.10 times the bare WinInet
// median.
constexpr double kOverheadGoal = 0.10;
constexpr double kLoadGoalMs = 15.0;

// Runs from its construction and has no stop, so where it is declared decides what is timed.
// Milliseconds can be read repeatedly.
class Stopwatch {
public:
    Stopwatch() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double Milliseconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // Multiplying before dividing, in floating point, keeps fractions of a millisecond: 25,000
        // ticks at 10,000,000 per second give 2.5 ms.
        return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_{};
    LARGE_INTEGER start_{};
};

// Takes a copy, so sorting leaves the caller's times in the order they were measured. {4, 1, 3, 2}
// sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5; an empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) {
        sum += value;
    }
    return sum;
}

// Formats wide text, then writes it as UTF-8 bytes, so the translation's accented letters do not
// depend on the C runtime's locale. Wide strings must be passed with %ls. Text that cannot be
// converted is not printed.
void Print(const wchar_t* format, ...) {
    wchar_t buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vswprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), format, arguments);
    va_end(arguments);
    // Ends the text inside the buffer whatever vswprintf left there when the output did not fit,
    // so the conversion below cannot read past it.
    buffer[sizeof(buffer) / sizeof(buffer[0]) - 1] = L'\0';
    std::string bytes;
    if (utils::WideToCodePage(buffer, CP_UTF8, bytes)) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        // Shows each line at once, even when the output is redirected to a file or a pipe.
        std::fflush(stdout);
    }
}

// The same request the client of a service sends, made with WinInet alone:
// one session and connection, then per request open, send, status, read, close.
class BareClient {
public:
    // The connection was made from the session, so it is closed first. Either handle may be null
    // after an Open that failed halfway.
    ~BareClient() {
        if (connection_ != nullptr) {
            InternetCloseHandle(connection_);
        }
        if (session_ != nullptr) {
            InternetCloseHandle(session_);
        }
    }

    // Call once, before Get. For HTTP, InternetConnectW only prepares a handle; the network
    // connection is made by the first request, which is why the caller warms this client up too.
    bool Open(INTERNET_PORT port) {
        session_ = InternetOpenW(L"linguarist-bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        connection_ = session_ != nullptr ? InternetConnectW(session_, L"127.0.0.1", port, nullptr, nullptr,
                                                             INTERNET_SERVICE_HTTP, 0, 0)
                                          : nullptr;
        return connection_ != nullptr;
    }

    // Replaces body with the raw bytes of the reply. It succeeds only for status 200 with a body
    // that is not empty, so a quick error page cannot pass for a good time.
    bool Get(const std::wstring& path, std::string& body) {
        body.clear();
        // WinInet reads this list up to the null pointer, so the last element must stay.
        const wchar_t* accept[] = {L"*/*", nullptr};
        // The flags come from the engine's own constants, so a change made there reaches the
        // reference too and the comparison stays fair.
        HINTERNET request =
            HttpOpenRequestW(connection_, L"GET", path.c_str(), nullptr, nullptr, accept,
                             services::TranslateServiceImpl::kRequestFlags | net::HttpClient::kAlwaysFlags, 0);
        if (request == nullptr) {
            return false;
        }
        bool ok = HttpSendRequestW(request, nullptr, 0, nullptr, 0) != 0;
        DWORD status = 0;
        // Goes in as the size of the buffer; the number flag makes WinInet store the status as a
        // DWORD instead of text.
        DWORD size = sizeof(status);
        ok = ok && HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
             status == HTTP_STATUS_OK;
        char buffer[8192];
        DWORD read = 0;
        // A successful read of zero bytes marks the end of the reply. Reading it all makes the
        // measured time cover the whole transfer.
        while (ok && InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0) {
            body.append(buffer, read);
        }
        InternetCloseHandle(request);
        return ok && !body.empty();
    }

private:
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
};

// Copies a script as text rather than with a file copy, so that overriding functions can be added
// at its end. With nothing to append, it is a plain copy.
bool CopyText(const std::wstring& from, const std::wstring& to, const std::wstring& appended = {}) {
    std::wstring text;
    return json::ReadTextFile(from, text) && json::WriteTextFile(to, text + appended);
}

// A Services folder with the shipped Core.js and `count` copies of the local
// Apertium service, each with an id of its own and the host `host`.
bool MakeServicesFolder(const std::wstring& shipped, const std::wstring& folder, int count, const std::wstring& host) {
    // CreateDirectoryW fails on a folder that exists already, so the target must be new and its
    // parent must exist. A failure later on leaves behind what was made so far.
    if (!CreateDirectoryW(folder.c_str(), nullptr) ||
        !CopyText(utils::JoinPath(shipped, L"Core.js"), utils::JoinPath(folder, L"Core.js"))) {
        return false;
    }
    const std::wstring script = utils::JoinPath(utils::JoinPath(shipped, kLocalServiceFolder), L"Service.js");
    for (int i = 0; i < count; ++i) {
        // The last declaration of a function is the one JScript keeps.
        std::wstring overrides = L"\nfunction Service_GetHost() { return \"" + host + L"\"; }\n";
        std::wstring name = kLocalServiceFolder;
        // A single copy keeps the shipped folder name and id, which FindService relies on. With 8
        // copies the folders end in 1 to 8 and the ids are 1000 to 1007, so no two services
        // collide.
        if (count > 1) {
            name += L" " + std::to_wstring(i + 1);
            overrides += L"function Service_GetId() { return " + std::to_wstring(1000 + i) + L"; }\n";
        }
        const std::wstring serviceFolder = utils::JoinPath(folder, name);
        if (!CreateDirectoryW(serviceFolder.c_str(), nullptr) ||
            !CopyText(script, utils::JoinPath(serviceFolder, L"Service.js"), overrides)) {
            return false;
        }
    }
    return true;
}

bool DefaultServicesFolder(std::wstring& folder) {
    // Beside the benchmark, or the portable folder's when run from the build.
    for (const wchar_t* candidate : {L"Services", L"..\\Linguarist\\Services"}) {
        std::wstring path;
        // A folder counts only if it holds Core.js, the first file MakeServicesFolder copies. The
        // first match wins, and without one the caller's string stays unchanged.
        if (utils::ProgramFolderPath(path, candidate) && utils::FileExists(utils::JoinPath(path, L"Core.js"))) {
            folder = path;
            return true;
        }
    }
    return false;
}

// Builds a new record for every call, so no result of an earlier translation is carried into the
// next. The language numbers are the ones wmain puts into the settings.
services::TranslateData Request() {
    services::TranslateData record;
    record.text = kText;
    record.sourceLang = 17;      // English
    record.translationLang = 50; // Spanish
    return record;
}

// Times three ways of making the same request in one loop: the whole engine, its HTTP client, and
// bare WinInet. The path is taken from what the engine really sent, so the three differ only in
// the layers above the network. Any failure ends the run with 1, because a median over partly
// failed calls would mean nothing.
int BenchTranslation(const std::wstring& shipped, int count) {
    testing_support::ReplyServer server;
    if (!server.Start(kReply, "application/json; charset=utf-8")) {
        Print(L"The local server could not be started.\n");
        return 1;
    }

    // Declared before the factory and so destroyed after it: the folder with the scripts outlives
    // the services loaded from it.
    testing_support::TempFolder temp;
    const std::wstring folder = temp.File(L"Services");
    if (!MakeServicesFolder(shipped, folder, 1, server.Host())) {
        Print(L"The services folder could not be made from %ls.\n", shipped.c_str());
        return 1;
    }
    services::ServicesFactory factory;
    factory.SetServicesFolder(folder);
    if (!factory.StartServices()) {
        Print(L"The services could not be loaded: %ls\n", factory.InitializationError().c_str());
        return 1;
    }
    services::ITranslateService* service = factory.FindService(kLocalServiceId);
    if (service == nullptr) {
        Print(L"The local Apertium service did not load.\n");
        return 1;
    }

    // Warm up the script engine, the connection and the server's threads.
    const int warmUp = std::max(5, count / 10);
    for (int i = 0; i < warmUp; ++i) {
        services::TranslateData record = Request();
        const services::ResultCode code = service->Translate(&record);
        if (code != services::ResultCode::Success) {
            Print(L"Translate failed: %ls (code %d)\n", service->GetErrorText(code).c_str(), static_cast<int>(code));
            return 1;
        }
    }
    // The request target the server received for the last warm-up translation. It has to be read
    // here, after the engine's calls and before the other two clients send anything.
    const std::string target = server.LastTarget();
    std::wstring path;
    if (target.empty() || !utils::Utf8ToWide(target.data(), target.size(), path)) {
        Print(L"The server saw no request.\n");
        return 1;
    }
    BareClient bare;
    if (!bare.Open(server.Port())) {
        Print(L"WinInet could not open a connection.\n");
        return 1;
    }
    // The engine's own HTTP client with the service's settings, without the
    // script and the flow: it tells the two layers' shares apart.
    net::HttpClient client;
    // The timeout and the direct connection repeat what wmain puts into the settings for the
    // engine; change them together.
    client.SetTimeout(10000);
    client.SetRequestFlags(services::TranslateServiceImpl::kRequestFlags);
    client.SetProxy(net::ProxyType::Direct, L"", 0, L"", L"");
    if (!client.Open(server.Host())) {
        Print(L"The HTTP client could not open a connection.\n");
        return 1;
    }
    std::string body;
    std::wstring clientReply;
    // Captures by reference, so each call sends the current path and refills clientReply. The
    // reply arrives as wide text, while the bare client keeps the bytes; that work counts towards
    // this layer.
    const auto clientGet = [&] {
        return client.SendRequest(nullptr, path, nullptr, nullptr, 0) &&
               client.ReadReply(clientReply) == net::ReplyResult::Ok;
    };
    // Both clients make their first requests here, which keeps the cost of opening their
    // connections out of the times.
    for (int i = 0; i < warmUp; ++i) {
        if (!bare.Get(path, body) || !clientGet()) {
            Print(L"A request without the engine failed.\n");
            return 1;
        }
    }

    // times[0] the engine, [1] its HTTP client alone, [2] bare WinInet.
    std::vector<double> times[3];
    std::wstring translation;
    for (int i = 0; i < count; ++i) {
        // Rotating which goes first keeps drifts of the machine out of the ratios.
        for (int turn = 0; turn < 3; ++turn) {
            // Round 0 runs 0, 1, 2, round 1 runs 1, 2, 0, and round 2 runs 2, 0, 1. Over three
            // rounds each way takes every place once.
            const int which = (turn + i) % 3;
            bool ok = true;
            services::TranslateData record = Request();
            services::ResultCode code = services::ResultCode::Success;
            // Starts after the record is built, so preparing the input is not timed.
            const Stopwatch watch;
            if (which == 0) {
                code = service->Translate(&record);
                ok = code == services::ResultCode::Success;
            } else if (which == 1) {
                ok = clientGet();
            } else {
                ok = bare.Get(path, body);
            }
            // Read before the result is checked or copied, so neither adds to the time.
            times[which].push_back(watch.Milliseconds());
            if (!ok) {
                // The second text has no placeholders, and printf-style functions ignore surplus
                // arguments, so one call serves both messages.
                Print(which == 0 ? L"Translate failed: %ls (code %d)\n" : L"A request without the engine failed.\n",
                      service->GetErrorText(code).c_str(), static_cast<int>(code));
                return 1;
            }
            if (which == 0) {
                translation = record.translation;
            }
        }
    }

    // Medians rather than means, so a few calls interrupted by the system do not shift the ratio.
    // With 0.54 ms for the engine and 0.50 ms for the reference the ratio is 1.08, printed as an
    // overhead of +8.0%.
    const double engineMedian = Median(times[0]);
    const double clientMedian = Median(times[1]);
    const double referenceMedian = Median(times[2]);
    const double ratio = referenceMedian > 0 ? engineMedian / referenceMedian : 0;
    const double clientRatio = referenceMedian > 0 ? clientMedian / referenceMedian : 0;
    Print(L"(a) Translation, %d requests each after %d to warm up, on one local server\n", count, warmUp);
    Print(L"    text: \"%ls\" (%u characters) -> \"%ls\"\n", kText, static_cast<unsigned>(std::wcslen(kText)),
          translation.c_str());
    // body still holds the last reply of the bare client, so its size is that of the reply's body
    // as received, without headers.
    Print(L"    request: GET %ls (%u bytes), reply %u bytes\n", path.c_str(), static_cast<unsigned>(path.size()),
          static_cast<unsigned>(body.size()));
    Print(L"                              median       total   ratio\n");
    Print(L"    engine (Translate)     %8.3f ms  %9.1f ms  %6.3f\n", engineMedian, Sum(times[0]), ratio);
    Print(L"    its HTTP client alone  %8.3f ms  %9.1f ms  %6.3f\n", clientMedian, Sum(times[1]), clientRatio);
    Print(L"    bare WinInet           %8.3f ms  %9.1f ms  %6.3f\n", referenceMedian, Sum(times[2]), 1.0);
    Print(L"    engine overhead over bare WinInet: %+.1f%% (goal at most +%.0f%%: %ls)\n", (ratio - 1) * 100,
          kOverheadGoal * 100, ratio <= 1 + kOverheadGoal ? L"met" : L"NOT met");
    factory.DestroyServices();
    return 0;
}

// Makes one folder for each entry of kServiceCounts, then times StartServices on every folder with
// a new factory for each run. Comparing the sizes separates the fixed cost of a start from the
// cost of each further service.
int BenchLoading(const std::wstring& shipped, int runs) {
    testing_support::TempFolder temp;
    std::vector<std::wstring> folders;
    for (int count : kServiceCounts) {
        // Folders are added in the order of kServiceCounts; the timing loop uses one index for
        // both lists.
        folders.push_back(temp.File(L"Services-" + std::to_wstring(count)));
        // Nothing listens there; loading makes no request.
        if (!MakeServicesFolder(shipped, folders.back(), count, L"127.0.0.1:9")) {
            Print(L"The services folders could not be made from %ls.\n", shipped.c_str());
            return 1;
        }
    }

    // The first load also brings in the script engine's code.
    services::ServicesFactory warm;
    warm.SetServicesFolder(folders.front());
    if (!warm.StartServices()) {
        Print(L"The services could not be loaded: %ls\n", warm.InitializationError().c_str());
        return 1;
    }
    warm.DestroyServices();

    Print(L"\n(b) Loading and resolving services (StartServices), median of %d runs\n", runs);
    Print(L"    services       time   per service\n");
    double worst = 0;
    double first = 0;
    double last = 0;
    for (size_t k = 0; k < folders.size(); ++k) {
        const int count = kServiceCounts[k];
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            // A new factory for every run, so each one loads its scripts again instead of finding
            // them loaded.
            services::ServicesFactory factory;
            factory.SetServicesFolder(folders[k]);
            const Stopwatch watch;
            const bool started = factory.StartServices();
            times.push_back(watch.Milliseconds());
            // Has to be counted before DestroyServices, and after the time is taken.
            const size_t loaded = factory.Services().size();
            factory.DestroyServices();
            // A start that loaded fewer services would look fast, so a wrong count ends the
            // benchmark instead of entering the median.
            if (!started || loaded != static_cast<size_t>(count)) {
                Print(L"Loading %d services gave %u.\n", count, static_cast<unsigned>(loaded));
                return 1;
            }
        }
        const double median = Median(times);
        const double perService = median / count;
        // The goal is held against the worst size. A folder with one service bears the whole fixed
        // cost of a start alone, while 32 services share it.
        worst = std::max(worst, perService);
        // first keeps the median of the smallest folder; last is overwritten each time and ends as
        // that of the largest.
        first = k == 0 ? median : first;
        last = median;
        Print(L"    %8d  %8.2f ms  %8.2f ms\n", count, median, perService);
    }
    // 32 - 1 = 31 services. With medians of 6 ms and 99 ms, each further service costs (99 - 6) /
    // 31 = 3 ms; the fixed cost cancels out in the subtraction.
    const int span = kServiceCounts[std::size(kServiceCounts) - 1] - kServiceCounts[0];
    Print(L"    each service beyond the first: %.2f ms\n", (last - first) / span);
    Print(L"    goal at most %.0f ms per service: %ls (worst %.2f ms)\n", kLoadGoalMs,
          worst <= kLoadGoalMs ? L"met" : L"NOT met", worst);
    return 0;
}

int BenchRecognition(const std::wstring& shipped, const std::wstring& host, const std::wstring& picturePath,
                     int count) {
    // Binary mode keeps the picture's bytes as they are, without line-end translation. A file that
    // cannot be opened gives an empty string, which the check below refuses.
    std::ifstream file(std::filesystem::path(picturePath), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string picture((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    testing_support::TempFolder temp;
    const std::wstring folder = temp.File(L"Services");
    // Lies inside the folder MakeServicesFolder creates, so that call must come before this
    // directory is made; the order of the conditions below ensures it.
    const std::wstring serviceFolder = utils::JoinPath(folder, kRecognizerFolder);
    // The registry starts only with a translator among its services: the local Apertium one comes along.
    if (picture.empty() || !MakeServicesFolder(shipped, folder, 1, host) ||
        !CreateDirectoryW(serviceFolder.c_str(), nullptr) ||
        !CopyText(utils::JoinPath(utils::JoinPath(shipped, kRecognizerFolder), L"Service.js"),
                  utils::JoinPath(serviceFolder, L"Service.js"),
                  L"\nfunction Service_GetHost() { return \"" + host + L"\"; }\n")) {
        Print(L"The picture or the services folder could not be read or made.\n");
        return 1;
    }
    services::ServicesFactory factory;
    factory.SetServicesFolder(folder);
    services::ITranslateService* service = factory.StartServices() ? factory.FindService(kRecognizerId) : nullptr;
    if (service == nullptr) {
        Print(L"The text recognition service did not load.\n");
        return 1;
    }
    std::vector<double> times;
    // Declared outside the loop so that the text of the last recognition can be printed at the
    // end.
    services::RecognizeData data;
    // The first ones open the connection and load the engine's packs.
    const int warmUp = 3;
    // Warm-up and timed calls share one loop: with 200 pictures it runs 203 times, and the times
    // of rounds 0 to 2 are dropped.
    for (int i = 0; i < warmUp + count; ++i) {
        // Clears the previous result. The record is filled before the stopwatch starts, so handing
        // over the picture is not timed.
        data = services::RecognizeData{};
        data.picture = picture;
        data.format = services::kBmpFormat;
        data.firstLanguage = 17; // English
        const Stopwatch watch;
        const services::ResultCode code = service->RecognizeText(&data);
        const double elapsed = watch.Milliseconds();
        if (code != services::ResultCode::Success) {
            Print(L"RecognizeText failed: %ls (code %d)\n", service->GetErrorText(code).c_str(),
                  static_cast<int>(code));
            return 1;
        }
        if (i >= warmUp) {
            times.push_back(elapsed);
        }
    }
    Print(L"(c) Recognition through the service, %d pictures of %u bytes on one kept-alive connection\n", count,
          static_cast<unsigned>(picture.size()));
    // max_element needs at least one time to point at. wmain accepts only counts above zero, so
    // the list is not empty here.
    Print(L"    median %.2f ms, longest %.2f ms, read: \"%ls\"\n", Median(times),
          *std::max_element(times.begin(), times.end()), data.text.c_str());
    factory.DestroyServices();
    return 0;
}

// Returns 2, the exit code for a wrong call, which sets it apart from the 1 of a benchmark that
// failed.
int Usage() {
    Print(L"Usage: linguarist-bench [N] [--services FOLDER] [--recognize HOST PICTURE]\n"
          L"  N        translations timed, and as many requests without the engine (default %d)\n"
          L"  FOLDER   the shipped Services folder (default: beside the benchmark, or the portable folder's)\n"
          L"  HOST     a local engine that reads PICTURE, a BMP file, N times through the recognition service\n",
          kDefaultCount);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Keeps Windows from opening error boxes, which would halt an unattended run until someone
    // closed them.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    int count = kDefaultCount;
    std::wstring shipped;
    std::wstring recognizeHost;
    std::wstring picture;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        // Without a value after it, the option falls through to the last branch and the usage text
        // is shown; the same holds for --recognize with fewer than two.
        if (argument == L"--services" && i + 1 < argc) {
            shipped = argv[++i];
        } else if (argument == L"--recognize" && i + 2 < argc) {
            recognizeHost = argv[++i];
            picture = argv[++i];
        } else if (!argument.empty() && argument.find_first_not_of(L"0123456789") == std::wstring::npos &&
                   argument.size() <= 7 && std::stoi(argument) > 0) {
            // The condition admits digits only, at most seven, so the largest value is 9999999:
            // stoi cannot throw and the number fits an int. Zero is refused, and of several
            // numbers the last one counts.
            count = std::stoi(argument);
        } else {
            return Usage();
        }
    }
    if (shipped.empty() && !DefaultServicesFolder(shipped)) {
        Print(L"No Services folder found; give one with --services.\n");
        return 2;
    }

    // Covers the whole life of the services: they are loaded, used and destroyed inside the
    // benchmark functions, which return before CoUninitialize is called.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return 1;
    }
    // Set before any factory starts its services. The values have to match Request and the HTTP
    // client in BenchTranslation, or the layers would no longer be compared under equal
    // conditions.
    services::SettingsCopy values;
    values.languageFirst = 17;
    values.languageSecond = 50;
    values.connection.timeout = 10000;
    values.connection.proxyType = net::ProxyType::Direct; // as the bare requests
    services::SetSettingsCopy(values);

    // The host alone selects the recognition mode, and parts (a) and (b) are then left out.
    if (!recognizeHost.empty()) {
        const int result = BenchRecognition(shipped, recognizeHost, picture, count);
        CoUninitialize();
        return result;
    }
    int result = BenchTranslation(shipped, count);
    // Loading is measured only after the translations succeeded. The run count is a twentieth of N
    // within 1 to 10: 200 gives 10, 40 gives 2, and 10 gives 0, which is raised to 1.
    if (result == 0) {
        // Few runs: each one loads up to 32 scripts.
        result = BenchLoading(shipped, std::clamp(count / 20, 1, 10));
    }
    CoUninitialize();
    // Zero means that the measurements were completed; a missed goal is only printed and does not
    // change the exit code.
    return result;
}
