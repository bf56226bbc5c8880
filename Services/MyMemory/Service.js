// MyMemory, a translation memory with machine translation behind it.
//
// GET /get?q=...&langpair=en|it answers
// {"responseData":{"translatedText":"...","match":0.98},"quotaFinished":false,
//  "responseStatus":200,"matches":[...]}. Failures come in the same shape with
// another responseStatus (429 once the daily quota is used up, 403 for a bad
// language pair or an over-long text) and a message in translatedText, which
// must not be shown as a translation. The text may be at most 500 bytes.
// Apostrophes, quotation marks and ampersands come as character references
// ("it&#39;s"), which are decoded before the text is shown.
// MyMemory cannot detect languages: detection goes to Google Translate (id 1).

var MyMemory_Name = "MyMemory";
var MyMemory_Host = "https://api.mymemory.translated.net";
var MyMemory_MaxTextBytes = 500;
// An e-mail address raises the free daily quota from about 5,000 to 50,000
// characters. It is sent with every request when it is not empty.
var MyMemory_Email = "";

Service_LanguageCodes = Core_CodesFor(Core_Iso6391, null, { 11: "zh-CN", 12: "zh-TW" });
Service_AutoDetectCode = "";
Service_CodeAliases = { "iw": 26, "nb": 41 };

function Service_GetId() { return 9; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return MyMemory_Name; }
function Service_GetHost() { return MyMemory_Host; }
function Service_GetInfo() {
    return "Translation memory with machine translation, about 5,000 free characters a day. " +
        "<a href=\"https://mymemory.translated.net\">mymemory.translated.net</a>";
}

function Service_GetCapabiltyTranslate() { return 0; }
function Service_GetCapabiltyDetectLanguage() { return 1; }
function Service_GetCapabiltyPlayText() { return -1; }
function Service_GetCapabiltyRomanization() { return -1; }
function Service_IsVisible() { return true; }

function Service_TranslateSendRequest_GetMethod() { return 0; }

// A longer text is refused here rather than sent to be refused by the server.
function Service_TranslateSendRequest_BuildRequest(text, sourceLang, translationLang) {
    if (Core_Utf8Length(text) > MyMemory_MaxTextBytes) {
        throw new Error("MyMemory translates at most " + MyMemory_MaxTextBytes + " bytes of text.");
    }
    var query = [["q", text], ["langpair", Core_RequireCode(sourceLang) + "|" + Core_RequireCode(translationLang)]];
    if (MyMemory_Email !== "") {
        query.push(["de", MyMemory_Email]);
    }
    return "/get?" + Core_BuildQuery(query);
}

function Service_TranslateSendRequest_BuildRequestHeaders() { return ""; }
function Service_TranslateSendRequest_BuildRequestPost(text, sourceLang, translationLang) { return ""; }

function Service_TranslateBuildResponse(reply, sourceLang, translationLang) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || Number(data.responseStatus) != 200 || data.quotaFinished === true ||
        !Core_IsObject(data.responseData)) {
        return Core_NoResult(sourceLang, translationLang);
    }
    var translation = Core_TextOf(data.responseData, "translatedText");
    if (/^\s*MYMEMORY WARNING/.test(translation)) {
        return Core_NoResult(sourceLang, translationLang);
    }
    return Core_MakeResult(Core_DecodeEntities(translation), sourceLang, translationLang, "");
}
