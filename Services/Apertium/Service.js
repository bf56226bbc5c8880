// Apertium through its public server at apertium.org, whose API lives under /apy.
// The protocol and the functions of the service are Core_ApertiumService's.

// Languages of the public server's pairs (Norwegian is Bokmal). A pair is
// between two of them, not every two: the server answers a missing pair with
// HTTP 400.
var Apertium_Languages = [2, 5, 7, 8, 9, 10, 15, 16, 17, 21, 22, 27, 29, 31, 38, 40, 41, 44, 46, 50, 52, 55, 56, 58];

Core_ApertiumService({
    id: 12,
    name: "Apertium",
    host: "https://apertium.org",
    pathPrefix: "/apy",
    languages: Apertium_Languages,
    codeOverrides: { 41: "nob" },
    aliases: { "nno": 41, "nor": 41 },
    info: "Rule-based translation by the public Apertium server, between closely related languages. " +
        "<a href=\"https://www.apertium.org\">www.apertium.org</a>"
});
