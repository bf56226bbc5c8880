#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "services/ITranslateService.h"
#include "services/TranslateData.h"

namespace worker {

// What the worker is asked to do.
enum class Action {
    Popup,            // translate, for the popup
    WebSearch,        // search the web, for the popup
    Listen,           // speak the text with the current service
    CopyTranslation,  // translate the selection onto the clipboard
    ReplaceSelection, // translate the selection over itself
    Capture,          // only capture the selection (the icon strip shows what it got)
    MainWindow,       // capture and translate for the main window
    Translate,        // translate the main window's text
    BackTranslate,    // translate the main window's translation back
    CopyText,         // put the given text on the clipboard
    Render,           // hand the given record back, in turn with the other requests
    RecognizeText,    // read the text of the request's picture, then translate it
};

// Where the text comes from.
enum class TextSource {
    Given,     // the request's record.text
    Selection, // captured from the program in the foreground
};

// Where a popup shows the result.
enum class Placement {
    Default, // where the popup stands, or its default place
    AtCursor,
    AtPoint,    // at `point`
    BesideRect, // next to `beside` without covering it
};

// One request of a window. Everything the worker needs travels in it, the
// languages the settings chose included, so the worker never reads the
// settings while the user-interface thread may change them.
struct Request {
    Action action = Action::Popup;
    TextSource source = TextSource::Given;
    // The text and languages to work on (for Listen, sourceLang is the language spoken).
    services::TranslateData record;
    Placement placement = Placement::Default;
    POINT point{};
    // The asker's own, handed back unread (the main window's flags, for one).
    int tag = 0;
    // For RecognizeText: the bytes of a BMP or PNG file (shared, so that the
    // request and its reply copy no pixels), its media type (services::kBmpFormat
    // or kPngFormat) and the service that reads it (the settings' choice).
    std::shared_ptr<const std::string> picture;
    std::wstring pictureFormat;
    int recognizerId = 0;
    // For RecognizeText: false when the asker translates the text read itself (the compare rows, the main
    // window's field): the worker then only reads.
    bool translateRead = true;
    // For RecognizeText: the automatic pair as the asker has it, the two languages the picture is read in
    // when the source language is not a real one.
    int pairFirst = 0;
    int pairSecond = 0;
    // For Placement::BesideRect: the screen rectangle the popup stands next to (a region read).
    RECT beside{};
};

// The languages of a picture to read, as the asking window has them: read in `source` when it is real, else
// in the automatic pair's two; the text read is translated from `source` to `translation`.
struct PictureLanguages {
    int source = 0;
    int translation = 0;
    int pairFirst = 0;
    int pairSecond = 0;
};

// A request to read the text of `picture` and translate it.
inline Request MakeRecognizeRequest(std::shared_ptr<const std::string> picture, std::wstring format, int recognizerId,
                                    const PictureLanguages& languages) {
    Request request;
    request.action = Action::RecognizeText;
    request.record.sourceLang = languages.source;
    request.record.translationLang = languages.translation;
    request.pairFirst = languages.pairFirst;
    request.pairSecond = languages.pairSecond;
    request.picture = std::move(picture);
    request.pictureFormat = std::move(format);
    request.recognizerId = recognizerId;
    return request;
}

// A request to work on `text` (none for the selection), from and to the languages given.
inline Request MakeRequest(Action action, TextSource source, std::wstring text, int sourceLang = 0,
                           int translationLang = 0) {
    Request request;
    request.action = action;
    request.source = source;
    request.record.text = std::move(text);
    request.record.sourceLang = sourceLang;
    request.record.translationLang = translationLang;
    return request;
}

// What comes back to the window that asked, as UWM_REQUEST_DONE.
struct Reply {
    Request request;
    // The record after the work: the captured text, the translation or its message.
    services::TranslateData record;
    services::ResultCode code = services::ResultCode::Success;
    // False when there was nothing to work on (no text, no service that can).
    bool worked = false;
    // RecognizeText: the text was read from the picture (record.text holds it, the code is the
    // translation's); false with the recognizer's code and message when it was not.
    bool recognized = false;
    // RecognizeText: what the recognizer lacked for some of the languages though it read the text (what to
    // install), and the language it could not read for want of it (0 when it names none of those asked).
    std::wstring missingPacks;
    int unreadLanguage = 0;
};

// Posted to the window that asked, with a token for its Reply (utils::TakePosted).
constexpr UINT UWM_REQUEST_DONE = WM_USER + 350; // 1374

// How a window hands requests to the worker: given to each window when it is made.
class RequestQueue {
public:
    virtual ~RequestQueue() = default;
    // Hands the request over; its Reply is posted to `replyTo` (none for a null
    // window). False, and the request is dropped, while the worker is busy.
    virtual bool Submit(const Request& request, HWND replyTo) = 0;
    // Whether a request would be taken now.
    [[nodiscard]] virtual bool IsIdle() const = 0;
};

} // namespace worker
