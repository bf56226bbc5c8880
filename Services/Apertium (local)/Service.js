// Apertium through a translation server (apertium-apy) running on this computer.
//
// GET /translate?langpair=eng|spa&q=...&markUnknown=no answers
// {"responseData":{"translatedText":"..."},"responseStatus":200}; a pair that
// is not installed is answered with HTTP 400 and a JSON error. Detection is
// GET /identifyLang?q=..., answered with a score per language code
// ({"eng":0.93,"spa":0.12}, or {} when the server cannot tell). Apertium has
// no code for "detect the source", so detection always runs first.

var Apertium_Name = "Apertium (local)";
var Apertium_Host = "127.0.0.1:2737";
var Apertium_PathPrefix = "";

// The languages of the pairs installed here (ISO 639-3 codes): English,
// Spanish, Catalan, Galician, French, Portuguese, Italian and Icelandic.
// Keep in step with the installed pairs: a language listed here whose pair is
// missing is answered with HTTP 400.
var Apertium_Languages = [17, 50, 10, 22, 21, 44, 31, 29];

Service_LanguageCodes = Core_CodesFor(Core_Iso6393, Apertium_Languages, null);
Service_AutoDetectCode = "";
Service_CodeAliases = {};

function Service_GetId() { return 5; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return Apertium_Name; }
function Service_GetHost() { return Apertium_Host; }
function Service_GetInfo() {
    return "Rule-based translation by the Apertium server on this computer (port 2737), without the Internet. " +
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
