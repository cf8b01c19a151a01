// Where the spelling engine's settings live: the user's word file in the settings folder, and the language
// chosen per class in the settings section SPELL_LANG (key: the class name, value: a language code such as
// "ko_KR" or the name of an installed dictionary).
#pragma once

#include <QHash>
#include <QString>

class TIniStore;
class TMyEnv;

inline constexpr char kSpellLangSection[] = "SPELL_LANG";
inline constexpr char kSpellWordFileName[] = "spelling-words.txt";

// The classes' chosen languages as the settings hold them (class names in capitals).
QHash<QString, QString> SpellClassChoices(const TIniStore& ini);
// Stores a class's choice; an empty language takes the choice away (the style sheet or the name decides again).
// The engine learns it at once.
void StoreSpellClassChoice(TIniStore& ini, const QString& className, const QString& lang);
// Hands the settings to the engine: the word file and the choices. Called once the settings are read.
void BindSpelling(const TMyEnv& env);
