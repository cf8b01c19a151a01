/*
 * Keeps the per-class spelling languages in the SPELL_LANG section and hands them to the spelling
 * engine singleton. StoreSpellClassChoice changes one key, then rebuilds the whole map from the
 * settings into the engine, so after each store the engine's map matches the settings.
 * BindSpelling gives the engine its word file and the first map.
 */
#include "app/SpellSettings.h"

#include "app/Env.h"
#include "app/IniStore.h"
#include "document/SpellCheck.h"

QHash<QString, QString> SpellClassChoices(const TIniStore& ini) {
    QHash<QString, QString> choices;
    const QString section = QLatin1String(kSpellLangSection);
    for (const QString& key : ini.Keys(section)) {
        const QString lang = ini.ReadString(section, key, QString()).trimmed();
        // Keys are trimmed and capitalised, so " ko" and "KO" name one class; a key or language
        // that is blank after trimming is skipped.
        if (!key.trimmed().isEmpty() && !lang.isEmpty()) choices.insert(key.trimmed().toUpper(), lang);
    }
    return choices;
}

void StoreSpellClassChoice(TIniStore& ini, const QString& className, const QString& lang) {
    const QString section = QLatin1String(kSpellLangSection);
    const QString key = className.trimmed().toUpper();
    if (key.isEmpty()) return;
    if (lang.trimmed().isEmpty()) {
        if (ini.ValueExists(section, key)) ini.DeleteKey(section, key);
    } else if (ini.ReadString(section, key, QString()) != lang.trimmed()) {
        ini.WriteString(section, key, lang.trimmed());
    }
    TSpellCheck::Instance().SetClassChoices(SpellClassChoices(ini));
}

void BindSpelling(const TMyEnv& env) {
    TSpellCheck& engine = TSpellCheck::Instance();
    engine.SetUserWordFile(env.MyAppPath + QLatin1String(kSpellWordFileName));
    if (env.IniFile) engine.SetClassChoices(SpellClassChoices(*env.IniFile));
}
