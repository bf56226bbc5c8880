// Lingva Translate, an open-source front end to Google Translate that keeps
// the user's address and cookies away from Google.
//
// GET /api/v1/{source|auto}/{target}/{text} with the text as one path segment
// answers {"translation":"...","info":{"pronunciation":{"query":"...",
// "translation":"..."},"detectedSource":"en",...}}; unknown languages and
// routes are answered with HTTP 404, other failures with {"error":"..."}.
// Its audio route returns the sound as a JSON list of numbers, not as a file
// the program can play, so this service does not speak.

var Lingva_Name = "Lingva";
// Any public Lingva instance will do.
var Lingva_Host = "https://lingva.ml";

Service_LanguageCodes = Core_CodesFor(Core_Iso6391, null, { 12: "zh_HANT" });
Service_AutoDetectCode = "auto";
Service_CodeAliases = { "zh-cn": 11, "zh-tw": 12, "zh_hant": 12, "iw": 26, "fil": 20, "nb": 41 };

function Service_GetId() { return 7; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return Lingva_Name; }
function Service_GetHost() { return Lingva_Host; }
function Service_GetInfo() {
    return "Google's translations through an open-source front end. " +
        "<a href=\"https://github.com/thedaviddelta/lingva-translate\">Lingva Translate</a>";
}

function Service_GetCapabiltyTranslate() { return 0; }
function Service_GetCapabiltyDetectLanguage() { return 0; }
function Service_GetCapabiltyPlayText() { return -1; }
function Service_GetCapabiltyRomanization() { return 0; }
function Service_IsVisible() { return true; }

function Lingva_Path(text, sourceCode, targetCode) {
    return "/api/v1/" + Core_EncodePathSegment(sourceCode) + "/" + Core_EncodePathSegment(targetCode) + "/" +
        Core_EncodePathSegment(text);
}

function Service_TranslateSendRequest_GetMethod() { return 0; }

function Service_TranslateSendRequest_BuildRequest(text, sourceLang, translationLang) {
    return Lingva_Path(text, Core_RequireCode(sourceLang), Core_RequireCode(translationLang));
}

function Service_TranslateSendRequest_BuildRequestHeaders() { return ""; }
function Service_TranslateSendRequest_BuildRequestPost(text, sourceLang, translationLang) { return ""; }

function Service_TranslateBuildResponse(reply, sourceLang, translationLang) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || data.hasOwnProperty("error")) {
        return Core_NoResult(sourceLang, translationLang);
    }
    var translation = Core_TextOf(data, "translation");
    var info = Core_IsObject(data.info) ? data.info : {};
    var romanization = "";
    if (Core_IsObject(info.pronunciation)) {
        romanization = Core_TextOf(info.pronunciation, "translation");
        if (romanization === "") {
            romanization = Core_TextOf(info.pronunciation, "query");
        }
    }
    var source = sourceLang;
    if (!Core_IsRealLanguage(source)) {
        source = Core_LanguageFromCode(Core_TextOf(info, "detectedSource"));
    }
    return Core_MakeResult(translation, source, translationLang, romanization);
}

function Service_DetectLanguageSendRequest_GetMethod() { return 0; }

function Service_DetectLanguageSendRequest_BuildRequest(text) {
    return Lingva_Path(text, "auto", "en");
}

function Service_DetectLanguageSendRequest_BuildRequestHeaders() { return ""; }
function Service_DetectLanguageSendRequest_BuildRequestPost(text) { return ""; }

function Service_DetectLanguageBuildResponse(reply) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || !Core_IsObject(data.info)) {
        return 0;
    }
    return Core_LanguageFromCode(Core_TextOf(data.info, "detectedSource"));
}
