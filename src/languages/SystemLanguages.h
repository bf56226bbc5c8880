#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace languages {

// The language for a Windows language identifier (its low 16 bits); English
// for anything not in the table.
int LanguageFromWindowsId(uint32_t id);

// The language of the system's default interface language.
int SystemLanguage();

// The automatic pair chosen from the system's interface language and the
// languages of the installed keyboard layouts (in the system's order,
// duplicates allowed; an empty list when it could not be obtained).
void ChooseLanguagePair(int systemLanguage, const std::vector<int>& layoutLanguages, int& first, int& second);
// The same, asking the system.
void DefaultLanguagePair(int& first, int& second);

} // namespace languages
