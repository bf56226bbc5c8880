// Text recognition on this computer: the local engine (scripts/local-engine)
// answers POST /ocr?lang=<packs> with the text Tesseract reads in the PNG or
// BMP of the body, as JSON: {"text": ..., "missing": [packs], "packages":
// [Debian packages of those packs], "ms": engine time}. Not a translator and
// not in the service lists: the program hands it pictures to read.

// Tesseract names its packs by ISO 639-3 code, but Chinese by its script.
Service_LanguageCodes = Core_CodesFor(Core_Iso6393, null, { 11: "chi_sim", 12: "chi_tra" });
Service_AutoDetectCode = "";

function Service_GetId() { return 15; }
function Service_GetVersion() { return "1.0.0"; }
function Service_GetName() { return "Text recognition (local)"; }
function Service_GetHost() { return "127.0.0.1:2737"; }
function Service_GetInfo() {
    return "Reads the text of a picture with Tesseract through the local engine on this computer (port 2737), " +
        "without the Internet. <a href=\"https://github.com/tesseract-ocr/tesseract\">Tesseract</a>";
}

function Service_GetCapabiltyTranslate() { return -1; }
function Service_GetCapabiltyDetectLanguage() { return -1; }
function Service_GetCapabiltyPlayText() { return -1; }
function Service_GetCapabiltyRomanization() { return -1; }
function Service_GetCapabiltyRecognizeText() { return 0; }
function Service_IsVisible() { return false; }

// The packs of the languages asked for, each once, in order; English when
// none of them has one.
function Recognition_Packs(firstLanguage, secondLanguage) {
    var packs = [];
    var languages = [firstLanguage, secondLanguage];
    var i, j, code, seen;
    for (i = 0; i < languages.length; i++) {
        code = Core_LanguageCode(languages[i]);
        seen = false;
        for (j = 0; j < packs.length; j++) {
            seen = seen || packs[j] == code;
        }
        if (code !== "" && !seen) {
            packs.push(code);
        }
    }
    return packs.length > 0 ? packs : ["eng"];
}

function Service_RecognizeTextSendRequest_BuildRequest(format, firstLanguage, secondLanguage) {
    return "/ocr?" + Core_BuildQuery([["lang", Recognition_Packs(firstLanguage, secondLanguage).join("+")]]);
}
function Service_RecognizeTextSendRequest_BuildRequestHeaders(format, firstLanguage, secondLanguage) { return ""; }

// The language asked for whose pack this is; 0 when it is none of them.
function Recognition_LanguageOf(pack, firstLanguage, secondLanguage) {
    var languages = [firstLanguage, secondLanguage];
    var i;
    for (i = 0; i < languages.length; i++) {
        if (Core_IsRealLanguage(languages[i]) && Core_LanguageCode(languages[i]) === pack) {
            return languages[i];
        }
    }
    return 0;
}

// What to install is each missing pack's Debian package, or the pack's own name when the engine names none.
function Service_RecognizeTextBuildResponse(reply, firstLanguage, secondLanguage) {
    var data = Core_ParseJson(reply);
    if (!Core_IsObject(data) || typeof data.text != "string") {
        return null;
    }
    var install = [];
    var unread = 0;
    var packs = Core_IsArray(data.missing) ? data.missing : [];
    var packages = Core_IsArray(data.packages) ? data.packages : [];
    var i, pack;
    for (i = 0; i < packs.length && i < 8; i++) {
        pack = Core_Text(packs[i]);
        install.push(typeof packages[i] == "string" && packages[i] !== "" ? packages[i] : pack);
        if (unread === 0) {
            unread = Recognition_LanguageOf(pack, firstLanguage, secondLanguage);
        }
    }
    return Core_MakeRecognition(data.text, install.join(", "), unread);
}
