// LibreTranslate (open-source machine translation), on its public server or a
// server of your own.
//
// POST /translate with the form fields q, source ("auto" lets the server
// detect it), target, format=text answers
// {"translatedText":"...","detectedLanguage":{"confidence":90,"language":"en"}};
// POST /detect with q answers [{"confidence":90,"language":"en"}, ...].
// Errors are {"error":"..."} with a 4xx status. Codes are ISO 639-1.

var LibreTranslate_Name = "LibreTranslate";
// A server of your own, for example "127.0.0.1:5000", goes here.
var LibreTranslate_Host = "https://libretranslate.com";
// The public server only answers requests that carry an API key (see
// libretranslate.com); servers of your own usually need none. Put yours here;
// it is sent only when it is not empty.
var LibreTranslate_ApiKey = "";

// Chinese in traditional script is "zt" on LibreTranslate, Norwegian is Bokmal.
Service_LanguageCodes = Core_CodesFor(Core_Iso6391,
    [3, 4, 5, 7, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 30, 31, 32, 33, 35, 36, 37,
     39, 41, 42, 43, 44, 45, 46, 48, 49, 50, 52, 53, 54, 55, 56],
    { 12: "zt", 41: "nb" });
Service_AutoDetectCode = "auto";
Service_CodeAliases = { "zh-hans": 11, "zh-hant": 12 };

function Service_GetId() { return 13; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return LibreTranslate_Name; }
function Service_GetHost() { return LibreTranslate_Host; }
function Service_GetInfo() {
    return "Open-source machine translation; the public server needs an API key. " +
        "<a href=\"https://libretranslate.com\">libretranslate.com</a>";
}

function Service_GetCapabiltyTranslate() { return 0; }
function Service_GetCapabiltyDetectLanguage() { return 0; }
function Service_GetCapabiltyPlayText() { return -1; }
function Service_GetCapabiltyRomanization() { return -1; }
function Service_IsVisible() { return true; }

function LibreTranslate_Form(fields) {
    if (LibreTranslate_ApiKey !== "") {
        fields.push(["api_key", LibreTranslate_ApiKey]);
    }
    return Core_BuildForm(fields);
}

var LibreTranslate_Headers = "Content-Type: application/x-www-form-urlencoded\r\nAccept: application/json";

function Service_TranslateSendRequest_GetMethod() { return 1; }
function Service_TranslateSendRequest_BuildRequest(text, sourceLang, translationLang) { return "/translate"; }
function Service_TranslateSendRequest_BuildRequestHeaders() { return LibreTranslate_Headers; }

function Service_TranslateSendRequest_BuildRequestPost(text, sourceLang, translationLang) {
    return LibreTranslate_Form([["q", text], ["source", Core_RequireCode(sourceLang)],
                                ["target", Core_RequireCode(translationLang)], ["format", "text"]]);
}

function Service_TranslateBuildResponse(reply, sourceLang, translationLang) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || data.hasOwnProperty("error")) {
        return Core_NoResult(sourceLang, translationLang);
    }
    var source = sourceLang;
    if (!Core_IsRealLanguage(source) && Core_IsObject(data.detectedLanguage)) {
        source = Core_LanguageFromCode(Core_TextOf(data.detectedLanguage, "language"));
    }
    return Core_MakeResult(Core_TextOf(data, "translatedText"), source, translationLang, "");
}

function Service_DetectLanguageSendRequest_GetMethod() { return 1; }
function Service_DetectLanguageSendRequest_BuildRequest(text) { return "/detect"; }
function Service_DetectLanguageSendRequest_BuildRequestHeaders() { return LibreTranslate_Headers; }

function Service_DetectLanguageSendRequest_BuildRequestPost(text) {
    return LibreTranslate_Form([["q", text]]);
}

// The most confident guess that has a language number; 0 when there is none.
function Service_DetectLanguageBuildResponse(reply) {
    var data = Core_ParseJson(reply);
    if (!Core_IsArray(data)) {
        return 0;
    }
    var best = 0;
    var bestConfidence = -1;
    for (var i = 0; i < data.length; i++) {
        var guess = data[i];
        if (!Core_IsObject(guess)) {
            continue;
        }
        var confidence = typeof guess.confidence == "number" ? guess.confidence : 0;
        var language = Core_LanguageFromCode(Core_TextOf(guess, "language"));
        if (language !== 0 && confidence > bestConfidence) {
            best = language;
            bestConfidence = confidence;
        }
    }
    return best;
}
