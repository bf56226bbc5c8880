// Apertium through its public server at apertium.org, whose API lives under /apy.
//
// GET /apy/translate?langpair=eng|spa&q=...&markUnknown=no answers
// {"responseData":{"translatedText":"..."},"responseStatus":200}; a pair the
// server does not have is answered with HTTP 400 and a JSON error. Detection is
// GET /apy/identifyLang?q=..., answered with a score per language code. Apertium
// has no code for "detect the source", so detection always runs first.

var Apertium_Name = "Apertium";
var Apertium_Host = "https://apertium.org";
var Apertium_PathPrefix = "/apy";

// Languages of the public server's pairs (ISO 639-3 codes; Norwegian is
// Bokmal). A pair is between two of them, not every two: the server answers a
// missing pair with HTTP 400.
var Apertium_Languages = [2, 5, 7, 8, 9, 10, 15, 16, 17, 21, 22, 27, 29, 31, 38, 40, 41, 44, 46, 50, 52, 55, 56, 58];

Service_LanguageCodes = Core_CodesFor(Core_Iso6393, Apertium_Languages, { 41: "nob" });
Service_AutoDetectCode = "";
Service_CodeAliases = { "nno": 41, "nor": 41 };

function Service_GetId() { return 12; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return Apertium_Name; }
function Service_GetHost() { return Apertium_Host; }
function Service_GetInfo() {
    return "Rule-based translation by the public Apertium server, between closely related languages. " +
        "<a href=\"https://www.apertium.org\">www.apertium.org</a>";
}

function Service_GetCapabiltyTranslate() { return 0; }
function Service_GetCapabiltyDetectLanguage() { return 0; }
function Service_GetCapabiltyPlayText() { return -1; }
function Service_GetCapabiltyRomanization() { return -1; }
function Service_IsVisible() { return true; }

function Service_TranslateSendRequest_GetMethod() { return 0; }

function Service_TranslateSendRequest_BuildRequest(text, sourceLang, translationLang) {
    return Core_ApertiumTranslatePath(Apertium_PathPrefix, text, sourceLang, translationLang);
}

function Service_TranslateSendRequest_BuildRequestHeaders() { return ""; }
function Service_TranslateSendRequest_BuildRequestPost(text, sourceLang, translationLang) { return ""; }

function Service_TranslateBuildResponse(reply, sourceLang, translationLang) {
    return Core_ApertiumTranslation(reply, sourceLang, translationLang);
}

function Service_DetectLanguageSendRequest_GetMethod() { return 0; }

function Service_DetectLanguageSendRequest_BuildRequest(text) {
    return Core_ApertiumDetectPath(Apertium_PathPrefix, text);
}

function Service_DetectLanguageSendRequest_BuildRequestHeaders() { return ""; }
function Service_DetectLanguageSendRequest_BuildRequestPost(text) { return ""; }

function Service_DetectLanguageBuildResponse(reply) {
    return Core_ApertiumDetectedLanguage(reply);
}
